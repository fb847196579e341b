/*
 * Looks up and changes single entries of an INI-style file, reading the whole file anew on each
 * call. The bytes are cut into lines that keep their own endings, each line is judged to be a
 * header, an entry or neither, and reading and writing walk that list with the same helpers. The
 * course and program settings are built on these two calls, one entry at a time, and join the
 * problems met into one message.
 */
#include "core/base/settingsfile.h"
#include "core/base/regularfile.h"
#include "core/base/errors.h"
#include "core/base/atomicfile.h"
#include "core/base/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <unistd.h>

namespace wf {
namespace {

// Applies to reading only: write() stores a longer value whole, and a later read gives back just
// its front part.
constexpr int MaxValueBytes = 255;

struct Line
{
    QByteArray text;   // without the line end
    QByteArray ending; // "\r\n", "\n", a lone "\r", or empty for a last line without one
};

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Lines end in LF, CRLF or a lone CR (files saved by old editors). A UTF-8 byte order mark
// before the first line is not part of it: it goes to *bom when that is given.
QList<Line> splitLines(QByteArray data, QByteArray *bom = nullptr)
{
    if (data.startsWith(Utf8Bom)) {
        data.remove(0, Utf8Bom.size());
        if (bom)
            *bom = Utf8Bom;
    }
    QList<Line> lines;
    qsizetype start = 0;
    // For example "a\r\n\nb" gives three lines: "a" with "\r\n", an empty one with "\n", and "b"
    // with no ending. Data that ends in a line end gives no extra empty line, and empty data gives
    // no lines.
    while (start < data.size()) {
        qsizetype end = start;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        Line line{data.mid(start, end - start), {}};
        if (end < data.size()) {
            const bool crlf = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n';
            line.ending = crlf ? QByteArray("\r\n") : QByteArray(1, data[end]);
            end += line.ending.size();
        }
        start = end;
        lines.append(line);
    }
    return lines;
}

// Names are compared as bytes, ASCII letters without regard to case.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Text after the closing bracket is ignored, so "[study] x" names "study". A line with '[' but no
// ']' is no header. *name is set only when the result is true.
bool sectionName(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits at the first '=', so "a = b=c" gives the key "a" and the value "b=c", and "k=" is an
// entry with an empty value. A ';' makes a comment only at the start of the line; further on it is
// ordinary text.
bool entry(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';'))
        return false;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

// The first matching entry decides. A section that occurs twice is searched in both places, since
// inSection is set anew at each header.
QString SettingsFile::read(const QString &section, const QString &key, const QString &defaultValue,
                           QString *error) const
{
    QFile file;
    bool missing = false;
    QString reason;
    if (!openRegularFile(m_path, &file, &reason, &missing)) {
        if (!missing)
            fail(error, QStringLiteral("设置文件无法读取（%1），已使用默认值。").arg(reason));
        return defaultValue;
    }
    const QByteArray wantedSection = toCp936(section);
    const QByteArray wantedKey = toCp936(key);
    bool inSection = false;
    for (const Line &line : splitLines(file.readAll())) {
        QByteArray name, k, v;
        if (sectionName(line.text, &name)) {
            inSection = sameName(name, wantedSection);
            continue;
        }
        if (!inSection || !entry(line.text, &k, &v) || !sameName(k, wantedKey))
            continue;
        bool ok = false;
        // Cut first and decoded after, so damaged bytes past the limit do not cost the caller the
        // front part.
        const QString value = fromCp936(cutCp936(v, MaxValueBytes), &ok);
        if (!ok) {
            fail(error, QStringLiteral("设置文件 %1 中 [%2] %3 的内容不是有效的 GBK 文字，已使用默认值。")
                             .arg(QDir::toNativeSeparators(m_path), section, key));
            return defaultValue;
        }
        return value;
    }
    return defaultValue;
}

bool SettingsFile::write(const QString &section, const QString &key, const QString &value, QString *error)
{
    bool ok = false;
    const QByteArray encodedValue = toCp936(value, &ok);
    // A line break in the value would end the entry early, and the rest would be read as a line of
    // its own, even as a section header.
    if (!ok || encodedValue.contains('\n') || encodedValue.contains('\r'))
        return fail(error, QStringLiteral("“%1”无法保存到设置文件（含有 GBK 不能表示的字符或换行）。").arg(value));
    QByteArray data;
    QFile in;
    bool missing = false;
    QString reason;
    if (openRegularFile(m_path, &in, &reason, &missing)) {
        data = in.readAll();
        in.close();
    } else if (!missing) {
        // Going on with empty data would replace an existing file with one that holds just this
        // entry.
        return fail(error, QStringLiteral("设置文件无法读取（%1），未能保存。").arg(reason));
    }
    QByteArray bom;
    QList<Line> lines = splitLines(data, &bom);
    // New lines follow the first line: LF when it ends in LF, otherwise CRLF, which also covers an
    // empty file, a lone CR and a single line without an end.
    const QByteArray eol = (lines.isEmpty() || lines.first().ending != "\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray wantedSection = toCp936(section);
    const QByteArray wantedKey = toCp936(key);
    const QByteArray newLine = wantedKey + '=' + encodedValue;

    qsizetype sectionAt = -1; // index of the section's header line
    // A new entry goes right behind this line, so blank lines before the next header stay where
    // they are. With the lines "[a]", "x=1", "", "[b]" this ends as 1, and a new entry of [a] is
    // inserted at index 2.
    qsizetype lastOfSection = -1; // last non-empty line of the section
    qsizetype entryAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray name, k, v;
        if (sectionName(lines[i].text, &name)) {
            // Only the first section of this name is looked at. An entry added there is still the
            // one read() finds, as it comes before any later section of the same name.
            if (inSection)
                break;
            inSection = sameName(name, wantedSection);
            if (inSection)
                sectionAt = lastOfSection = i;
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].text.trimmed().isEmpty())
            lastOfSection = i;
        if (entry(lines[i].text, &k, &v) && sameName(k, wantedKey)) {
            entryAt = i;
            break;
        }
    }
    if (entryAt >= 0) {
        // The whole text is replaced, so "Key = old" becomes "key=new" in the caller's spelling;
        // the line keeps its ending.
        lines[entryAt].text = newLine;
    } else if (sectionAt >= 0) {
        lines.insert(lastOfSection + 1, Line{newLine, eol});
    } else {
        lines.append(Line{'[' + wantedSection + ']', eol});
        lines.append(Line{newLine, eol});
    }
    // A last line without newline gets one only when something now follows it; a lone CR becomes a
    // whole line end, so that no reader joins it with the line after it.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if ((lines[i].ending.isEmpty() && i + 1 < lines.size()) || lines[i].ending == "\r")
            lines[i].ending = eol;
    QByteArray out = bom;
    for (const Line &line : lines)
        out += line.text + line.ending;

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    reason.clear();
    if (!replaceFileContent(m_path, out, &reason))
        return fail(error, QStringLiteral("设置没有保存。") + reason);
    return true;
}

bool SettingsFile::isWritable() const
{
    // Climbs to the nearest folder that exists, since write() creates the ones below it: if only
    // /a exists of /a/b/c, then /a is tested.
    QDir folder = QFileInfo(m_path).absoluteDir();
    while (!folder.exists() && !folder.isRoot())
        folder.setPath(QFileInfo(folder.absolutePath()).absolutePath());
    return ::access(QFile::encodeName(folder.absolutePath()).constData(), W_OK) == 0;
}

void SettingsFile::removeAbandonedWrites() const
{
    const QFileInfo file(m_path);
    removeAbandonedFiles(file.absolutePath(), {file.fileName() + QStringLiteral(".tmp-*")});
}

StoredCourse StoredCourse::read(const SettingsFile &settings, QString *error)
{
    settings.removeAbandonedWrites();
    StoredCourse c;
    QString keyProblem, nameProblem;
    c.key = settings.read(QString::fromLatin1(SettingsFile::StudySection),
                          QString::fromLatin1(SettingsFile::CourseKeyEntry), QStringLiteral("dext1"), &keyProblem);
    c.name = settings.read(QString::fromLatin1(SettingsFile::SettingSection),
                           QString::fromLatin1(SettingsFile::CourseNameEntry), QStringLiteral("1"), &nameProblem);
    QStringList problems{keyProblem, nameProblem};
    problems.removeAll(QString());
    // A file that cannot be read gives the same text for both entries; it is reported once.
    problems.removeDuplicates();
    if (!problems.isEmpty())
        fail(error, problems.join(QLatin1Char(' ')));
    return c;
}

namespace {

// A missing entry reads as empty text, which toInt refuses, so it comes out unset just like "12a".
// Neither adds a problem; only what read() reports does.
std::optional<int> readNumber(const SettingsFile &settings, const QString &section, const char *key, QStringList *problems)
{
    QString problem;
    const QString text = settings.read(section, QString::fromLatin1(key), QString(), &problem);
    if (!problem.isEmpty())
        problems->append(problem);
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// For example 0 becomes 1 and 40 becomes 16, while unset stays unset.
std::optional<int> setterValue(std::optional<int> value)
{
    return value ? std::optional<int>(std::clamp(*value, 1, 16)) : std::nullopt;
}

} // namespace

ProgramSettings ProgramSettings::read(const SettingsFile &settings, const QString &section, QString *error)
{
    QStringList problems;
    ProgramSettings s;
    const std::optional<int> x = readNumber(settings, section, "x", &problems);
    const std::optional<int> y = readNumber(settings, section, "y", &problems);
    if (x && y)
        s.position = QPoint(*x, *y);
    s.cishu = setterValue(readNumber(settings, section, "cishu", &problems));
    s.miao = setterValue(readNumber(settings, section, "miao", &problems));
    problems.removeDuplicates();
    if (!problems.isEmpty())
        fail(error, problems.join(QLatin1Char(' ')));
    return s;
}

bool ProgramSettings::write(SettingsFile &settings, const QString &section, QString *error) const
{
    // No error text is asked for here: if the file cannot be read, its entries count as unset, and
    // the writes below report the failure.
    const ProgramSettings stored = read(settings, section);
    QList<std::pair<const char *, int>> entries;
    if (position && position != stored.position)
        entries << std::pair{"x", position->x()} << std::pair{"y", position->y()};
    // Both sides are clamped before they are compared: with 40 in the file and 20 here, both are
    // 16 and nothing is written.
    if (cishu && setterValue(cishu) != stored.cishu)
        entries << std::pair{"cishu", *setterValue(cishu)};
    if (miao && setterValue(miao) != stored.miao)
        entries << std::pair{"miao", *setterValue(miao)};
    // Each entry is a write of its own. When one fails, those before it stay written and those
    // after it are not tried.
    for (const auto &[key, value] : entries) {
        if (!settings.write(section, QString::fromLatin1(key), QString::number(value), error))
            return false;
    }
    return true;
}

bool storeCourse(SettingsFile &settings, const QString &key, const QString &number, const QString &name,
                 QString *error)
{
    const QString study = QString::fromLatin1(SettingsFile::StudySection);
    const QString setting = QString::fromLatin1(SettingsFile::SettingSection);
    QStringList problems;
    QString problem;
    // The text is looked at only after a failed write, so words left from an earlier failure are
    // not added again.
    if (!settings.write(study, QString::fromLatin1(SettingsFile::CourseKeyEntry), key, &problem))
        problems << problem;
    if (!settings.write(setting, QString::fromLatin1(SettingsFile::CourseNumberEntry), number, &problem))
        problems << problem;
    if (!settings.write(setting, QString::fromLatin1(SettingsFile::CourseNameEntry), name, &problem))
        problems << problem;
    problems.removeDuplicates();
    if (!problems.isEmpty())
        return fail(error, problems.join(QLatin1Char(' ')));
    return true;
}

} // namespace wf
