#include "core/maker/sourcetext.h"
#include "core/base/codepage.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"
#include "core/maker/rowtext.h"
#include "core/maker/wordsource.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace wf::wordfile {
namespace {

bool looksBinary(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return true;
    int controls = 0;
    for (char c : bytes) {
        const auto u = quint8(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            ++controls;
    }
    return controls > 0 && controls * 100 > bytes.size(); // a few stray controls are no proof
}

// Every line end as LF: CRLF (Windows) and a lone CR (old Mac editors) too.
void unifyLineEnds(QString *text)
{
    if (!text->contains(QLatin1Char('\r')))
        return;
    text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// At most MaxWordFileLines lines: each line read costs memory of its own, blank or not.
bool withinLines(const QString &path, const QString &text, QString *error)
{
    const qsizetype lines = text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    if (lines <= MaxWordFileLines)
        return true;
    return fail(error, QStringLiteral("%1 的行数太多（超过 %2 行），不是单词表或字幕文件。")
                           .arg(shownName(path)).arg(MaxWordFileLines));
}

} // namespace

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString atLine(const QString &path, int line)
{
    return QStringLiteral("%1 第 %2 行：").arg(shownName(path)).arg(line);
}

// The file's text: UTF-8 (a BOM is dropped) when it is valid UTF-8, else GBK; UTF-16 with a BOM.
bool readText(const QString &path, QString *text, QString *error)
{
    QFile file;
    if (!openRegularFile(path, &file, error))
        return false;
    if (file.size() > MaxWordFileBytes)
        return fail(error, QStringLiteral("%1 太大（超过 %2 MB），不是单词表或字幕文件。")
                               .arg(shownName(path)).arg(MaxWordFileBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(error, QStringLiteral("无法读取 %1：%2").arg(shownName(path), file.errorString()));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        *text = utf16.decode(bytes.mid(2));
        if (utf16.hasError() || text->contains(QChar(0)))
            return fail(error, QStringLiteral("%1 不是文本文件。").arg(shownName(path)));
        unifyLineEnds(text);
        return withinLines(path, *text, error);
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (looksBinary(bytes))
        return fail(error, QStringLiteral("%1 不是文本文件（含有二进制数据）。").arg(shownName(path)));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *text = utf8.decode(bytes);
    if (utf8.hasError()) {
        bool ok = false;
        *text = fromCp936(bytes, &ok);
        if (!ok)
            return fail(error, QStringLiteral("%1 既不是 UTF-8 也不是 GBK 文本，无法读取。").arg(shownName(path)));
    }
    unifyLineEnds(text);
    return withinLines(path, *text, error);
}

// The lines of a text whose line ends readText made LF.
QStringList splitLines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

// A piece of the file's text as a message quotes it: plain, and no longer than a message line holds.
QString quoted(const QString &text)
{
    constexpr qsizetype Shown = 24;
    QString p = plain(text.left(Shown * 4));
    if (p.size() <= Shown && text.size() <= Shown * 4)
        return p;
    p.truncate(p.size() > Shown && p[Shown - 1].isHighSurrogate() ? Shown - 1 : std::min(p.size(), Shown));
    return p + QStringLiteral("…");
}

// Characters as a reader counts them (a pair of surrogates is one).
qsizetype characters(const QString &text)
{
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// A row's Japanese, reading and meaning within MaxFieldChars; else false, naming the line.
bool withinLengths(const QString &path, int line, const DraftRow &row, QString *error)
{
    const std::pair<const QString *, QString> fields[] = {
        {&row.jp, QStringLiteral("日文")}, {&row.fy, QStringLiteral("读音")}, {&row.cn, QStringLiteral("中文意思")}};
    for (const auto &[text, name] : fields) {
        const qsizetype n = characters(*text);
        if (n > MaxFieldChars)
            return fail(error, atLine(path, line)
                                   + QStringLiteral("%1太长（%2 个字符，最多 %3 个）：“%4”。")
                                         .arg(name).arg(n).arg(MaxFieldChars).arg(quoted(*text)));
    }
    return true;
}

bool tooManyRows(const QString &path, QString *error)
{
    return fail(error, QStringLiteral("%1 的条目太多：一门课程最多 %2 个单词。请把它分成几门课程。")
                           .arg(shownName(path)).arg(MaxCourseRows));
}

// Hands the rows read over: none is an error (`none` says so), and so are more than a course takes.
bool handOver(const QString &path, std::vector<DraftRow> &read, const QString &none, std::vector<DraftRow> *rows,
              QString *error)
{
    if (read.empty())
        return fail(error, none.arg(shownName(path)));
    if (read.size() > size_t(MaxCourseRows))
        return tooManyRows(path, error);
    *rows = std::move(read);
    return true;
}

} // namespace wf::wordfile
