/*
 * Reads and writes single entries of a text file made of [section] headers and key=value lines,
 * encoded in code page 936. Each call parses the whole file afresh with the same line, header and
 * entry helpers, so an edit made elsewhere is seen by the next call. A write changes or adds one
 * entry, keeps the other lines as they were and replaces the file as a whole. Reads and writes
 * share the path and m_problem, which each of them clears first, so a message must be fetched
 * before the next call. The stored course is a small group of such entries.
 */
#include "core/settingsfile.h"
#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace wf {
namespace {

// Counts bytes of the encoded value, not characters. It is applied when reading; write() does not
// use it.
constexpr int MaxValueBytes = 255;

struct Line
{
    QByteArray text;   // without the line end
    QByteArray ending; // "\r\n", "\n" or empty for a last line without newline
};

// Joining text and ending of the lines in order gives the input back exactly, which write() relies
// on. "a\r\nb" gives "a" with "\r\n" and "b" with an empty ending; empty data gives no lines, and
// a final newline starts no further line.
QList<Line> splitLines(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        Line line;
        if (nl < 0) {
            line.text = data.mid(start);
            start = data.size();
        } else {
            line.text = data.mid(start, nl - start);
            line.ending = "\n";
            start = nl + 1;
        }
        // With the '\r' moved into the ending, write() can replace an entry's text and still keep
        // its line end.
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.ending.prepend('\r');
        }
        lines.append(line);
    }
    return lines;
}

// Names are compared as bytes, ASCII letters without regard to case.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Takes what stands before the first ']' and ignores the rest, so "[ a ] x" gives "a". A '[' that
// is never closed is no header and leaves the current section in force.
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

// Splits at the first '=', so a value may hold more of them: "k = a=b" gives "k" and "a=b". Blanks
// around key and value are lost.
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

QString SettingsFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    m_problem.clear();
    QFile file(m_path);
    // A file that cannot be opened counts as one without the entry: the default comes back and no
    // problem is noted.
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    const QByteArray wantedSection = toCp936(section);
    const QByteArray wantedKey = toCp936(key);
    bool inSection = false;
    for (const Line &line : splitLines(file.readAll())) {
        QByteArray name, k, v;
        if (sectionName(line.text, &name)) {
            // A repeated header of the same name switches the section on again; the first matching
            // entry found ends the search.
            inSection = sameName(name, wantedSection);
            continue;
        }
        if (!inSection || !entry(line.text, &k, &v) || !sameName(k, wantedKey))
            continue;
        bool ok = false;
        const QString value = fromCp936(cutCp936(v, MaxValueBytes), &ok);
        if (!ok) {
            m_problem = QStringLiteral("设置文件 %1 中 [%2] %3 的内容不是有效的 GBK 文字，已使用默认值。")
                            .arg(QDir::toNativeSeparators(m_path), section, key);
            return defaultValue;
        }
        return value;
    }
    return defaultValue;
}

// Tries three places in turn: the existing entry's line, the end of the existing section, a new
// section at the end of the file.
bool SettingsFile::write(const QString &section, const QString &key, const QString &value)
{
    m_problem.clear();
    bool ok = false;
    const QByteArray encodedValue = toCp936(value, &ok);
    // A line break would end the entry early and turn the rest of the value into a line of its
    // own, so it is refused before the file is touched.
    if (!ok || encodedValue.contains('\n') || encodedValue.contains('\r')) {
        m_problem = QStringLiteral("“%1”无法保存到设置文件（含有 GBK 不能表示的字符或换行）。").arg(value);
        return false;
    }
    QByteArray data;
    QFile in(m_path);
    if (in.exists()) {
        // A missing file is simply an empty start, but one that exists and cannot be read must
        // stop the write: going on with empty data would replace all its other entries.
        if (!in.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("无法读取设置文件 %1：%2").arg(QDir::toNativeSeparators(m_path), in.errorString());
            return false;
        }
        data = in.readAll();
        in.close();
    }
    QList<Line> lines = splitLines(data);
    // Added lines follow the first line of the file. An empty file, or a single line without
    // newline, gets "\r\n".
    const QByteArray eol = (lines.isEmpty() || lines.first().ending != "\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray wantedSection = toCp936(section);
    const QByteArray wantedKey = toCp936(key);
    const QByteArray newLine = wantedKey + '=' + encodedValue;

    qsizetype sectionAt = -1; // index of the section's header line
    // Starts at the header, so an empty section works too. With the header at 3, entries at 4 and
    // 5 and a blank line at 6, it ends as 5 and the new entry goes in at 6, before the blank line.
    qsizetype lastOfSection = -1; // last non-empty line of the section
    qsizetype entryAt = -1;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray name, k, v;
        if (sectionName(lines[i].text, &name)) {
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
        // The ending stays, but the key takes the caller's spelling and blanks around '=' go.
        lines[entryAt].text = newLine;
    } else if (sectionAt >= 0) {
        lines.insert(lastOfSection + 1, Line{newLine, eol});
    } else {
        lines.append(Line{'[' + wantedSection + ']', eol});
        lines.append(Line{newLine, eol});
    }
    // A last line without newline gets one only when something now follows it.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].ending.isEmpty())
            lines[i].ending = eol;
    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.ending;

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile save(m_path);
    // The order of the tests matters: commit() puts the new content in place and is reached only
    // after every byte was accepted. Until then the old file stands.
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit()) {
        m_problem = QStringLiteral("无法保存设置文件 %1：%2").arg(QDir::toNativeSeparators(m_path), save.errorString());
        return false;
    }
    return true;
}

// Each entry falls back by itself, so a file holding one of the two gives a stored value beside a
// default.
StoredCourse StoredCourse::read(const SettingsFile &settings)
{
    StoredCourse c;
    c.key = settings.read(QString::fromLatin1(SettingsFile::StudySection),
                          QString::fromLatin1(SettingsFile::CourseKeyEntry), QStringLiteral("dext1"));
    c.name = settings.read(QString::fromLatin1(SettingsFile::SettingSection),
                           QString::fromLatin1(SettingsFile::CourseNameEntry), QStringLiteral("1"));
    return c;
}

// Each entry is a separate rewrite of the file, and a failed one does not stop the next, so a
// false result may leave some of them stored.
bool storeCourse(SettingsFile &settings, const QString &key, const QString &number, const QString &name,
                 QString *problem)
{
    const QString study = QString::fromLatin1(SettingsFile::StudySection);
    const QString setting = QString::fromLatin1(SettingsFile::SettingSection);
    QStringList problems;
    if (!settings.write(study, QString::fromLatin1(SettingsFile::CourseKeyEntry), key))
        problems << settings.lastProblem();
    if (!settings.write(setting, QString::fromLatin1(SettingsFile::CourseNumberEntry), number))
        problems << settings.lastProblem();
    if (!settings.write(setting, QString::fromLatin1(SettingsFile::CourseNameEntry), name))
        problems << settings.lastProblem();
    // One cause can fail all three writes with the same message, which is then said once.
    problems.removeDuplicates();
    if (problem)
        *problem = problems.join(QLatin1Char(' '));
    return problems.isEmpty();
}

} // namespace wf
