#include "core/maker/wordsource.h"
#include "core/base/codepage.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace wf {
namespace {

// ---- reading the file as text ----

QString shownName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString atLine(const QString &path, int line)
{
    return QStringLiteral("%1 第 %2 行：").arg(shownName(path)).arg(line);
}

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

// Plain text of one field: control characters out, blanks around trimmed.
QString plain(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control && c != QChar(0xFEFF))
            out += c;
    }
    return out.trimmed();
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

bool hasKana(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3041 && u <= 0x309F) || (u >= 0x30A1 && u <= 0x30FA))
            return true;
    }
    return false;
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

// ---- times ----

double toMillis(double seconds)
{
    return std::round(seconds * 1000.0) / 1000.0;
}

// [hh:]mm:ss[.,]fff as in SubRip and WebVTT.
std::optional<double> clockTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(?:(\\d{1,3}):)?(\\d{1,2}):(\\d{1,2})(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
    const int min = m.captured(2).toInt(), s = m.captured(3).toInt();
    if (min >= 60 || s >= 60)
        return std::nullopt;
    const QString frac = m.captured(4);
    const double fraction = frac.isEmpty() ? 0.0 : frac.toDouble() / std::pow(10.0, frac.size());
    return toMillis(h * 3600.0 + min * 60.0 + s + fraction);
}

// Seconds as a decimal number (an Audacity label), with a point or a comma.
std::optional<double> decimalSeconds(QString text)
{
    static const QRegularExpression re(QStringLiteral("^\\d+(?:[.,]\\d+)?$"));
    text = text.trimmed();
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return toMillis(text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
}

struct Cue
{
    int line = 0; // where the cue's times stand, 1-based
    double start = 0, end = 0;
    DraftRow row; // its text split (once, however many times an LRC line stamps it)
};

bool hasText(const DraftRow &row)
{
    return !row.jp.isEmpty() || !row.fy.isEmpty() || !row.cn.isEmpty();
}

// The latest time a cue may have (999 hours, as far as SubRip's clock goes).
constexpr double MaxCueSeconds = 999 * 3600.0;

// Makes the rows of the cues with text, in time order: every end after its start; two consecutive
// cues overlapping by up to MaxCueOverlapSeconds meet at the overlap's midpoint, a larger overlap,
// a cue inside another and two cues starting together are refused naming both lines. Times are
// worked in whole milliseconds, so a cue's own marks stay as the file gives them.
bool cuesToRows(const QString &path, const std::vector<Cue> &cues, std::vector<DraftRow> *rows, QString *error)
{
    struct Timed
    {
        int line;
        qint64 start, end; // ms
        DraftRow row;
    };
    std::vector<Timed> timed;
    for (const Cue &cue : cues) {
        if (!(cue.start >= 0 && cue.end <= MaxCueSeconds))
            return fail(error, atLine(path, cue.line) + QStringLiteral("时间超出了范围（最多 999 小时）。"));
        if (cue.end <= cue.start)
            return fail(error, atLine(path, cue.line) + QStringLiteral("结束时间不晚于开始时间。"));
        if (!hasText(cue.row))
            continue; // no row, and nothing to overlap
        if (!withinLengths(path, cue.line, cue.row, error))
            return false;
        timed.push_back({cue.line, std::llround(cue.start * 1000.0), std::llround(cue.end * 1000.0), cue.row});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) { return a.start < b.start; });
    constexpr qint64 MaxOverlap = qint64(MaxCueOverlapSeconds * 1000);
    for (size_t k = 1; k < timed.size(); ++k) {
        Timed &before = timed[k - 1], &cue = timed[k];
        const qint64 overlap = before.end - cue.start;
        if (overlap <= 0)
            continue;
        if (overlap > MaxOverlap || cue.end <= before.end || cue.start == before.start)
            return fail(error, atLine(path, cue.line)
                                   + QStringLiteral("这一条与第 %1 行的那一条时间重叠 %2 秒（相邻两条最多可重叠 %3 秒）。")
                                         .arg(before.line)
                                         .arg(double(std::min(overlap, cue.end - cue.start)) / 1000.0, 0, 'f', 3)
                                         .arg(MaxCueOverlapSeconds, 0, 'f', 1));
        before.end = cue.start = (before.end + cue.start) / 2;
    }
    std::vector<DraftRow> out;
    out.reserve(timed.size());
    for (Timed &t : timed) {
        t.row.start = double(t.start) / 1000.0;
        t.row.end = double(t.end) / 1000.0;
        out.push_back(std::move(t.row));
    }
    return handOver(path, out, QStringLiteral("%1 中没有带文字的条目。"), rows, error);
}

// Formatting of SubRip and WebVTT cue text that is not text: tags (<i>, <c.name>, <v Name>, <ruby>,
// inline times), and SubRip's {\an8} placing. What remains is taken as plain text.
QString cueLineText(QString line, bool vtt)
{
    // No class below reaches past the next opening mark, so a long line without closing marks
    // costs one pass, not one pass for each opening mark.
    static const QRegularExpression tags(QStringLiteral("</?(?:[A-Za-z]+(?:[.\\s][^<>]*)?|\\d[\\d:.]*)>"));
    static const QRegularExpression placing(QStringLiteral("\\{\\\\[^{}]*\\}"));
    line.remove(tags);
    line.remove(placing);
    if (vtt)
        line.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
            .replace(QStringLiteral("&lrm;"), QString())
            .replace(QStringLiteral("&rlm;"), QString())
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return line;
}

// The start and end of a times line ("00:00:01,000 --> 00:00:02,500" and cue settings after it).
std::optional<std::pair<double, double>> timesOf(const QString &line)
{
    static const QRegularExpression arrow(QStringLiteral("^\\s*(\\S+)\\s+-->\\s+(\\S+)(?:\\s.*)?$"));
    if (!line.contains(QLatin1String("-->")))
        return std::nullopt;
    const QRegularExpressionMatch m = arrow.match(line);
    const std::optional<double> start = m.hasMatch() ? clockTime(m.captured(1)) : std::nullopt;
    const std::optional<double> stop = m.hasMatch() ? clockTime(m.captured(2)) : std::nullopt;
    if (!start || !stop)
        return std::nullopt;
    return std::pair{*start, *stop};
}

bool isIndexLine(const QString &line)
{
    const QString t = line.trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// SubRip and WebVTT: blocks parted by blank lines; a block's times line holds "-->", an optional
// identifier (SubRip's index) may stand before it, the text follows. WebVTT's header, NOTE, STYLE
// and REGION blocks and the cue settings after the end time are skipped.
bool readTimedBlocks(const QString &path, const QStringList &lines, bool vtt, std::vector<Cue> *cues, QString *error)
{
    int i = 0;
    if (vtt && lines.value(0).startsWith(QLatin1String("WEBVTT"))) { // the header block
        while (i < lines.size() && !lines[i].trimmed().isEmpty())
            ++i;
    }
    // A line of times (with an index line before it) starts the next cue even where no blank line
    // parts it from the text before, as players read such files; it is never taken as text.
    const auto nextCueAt = [&](int k) {
        return timesOf(lines[k]).has_value() || (isIndexLine(lines[k]) && k + 1 < lines.size() && timesOf(lines[k + 1]));
    };
    while (i < lines.size()) {
        while (i < lines.size() && lines[i].trimmed().isEmpty())
            ++i;
        if (i >= lines.size())
            break;
        // Every line is looked at once or twice: a cue's text ends at a blank line or where the
        // next cue starts, and the next cue's reading starts there.
        const auto blank = [&](int k) { return k >= lines.size() || lines[k].trimmed().isEmpty(); };
        const int blockStart = i;
        const QString first = lines[blockStart].trimmed();
        if (vtt && (first.startsWith(QLatin1String("NOTE")) || first == QLatin1String("STYLE")
                    || first == QLatin1String("REGION"))) {
            while (!blank(i))
                ++i;
            continue;
        }
        int timesLine = blockStart;
        if (!lines[timesLine].contains(QLatin1String("-->")) && !blank(timesLine + 1)
            && lines[timesLine + 1].contains(QLatin1String("-->")))
            ++timesLine; // an identifier or index before the times
        if (!lines[timesLine].contains(QLatin1String("-->")))
            return fail(error, atLine(path, blockStart + 1) + QStringLiteral("这里应是时间（如 00:00:01,000 --> 00:00:02,500）。"));
        const std::optional<std::pair<double, double>> times = timesOf(lines[timesLine]);
        if (!times)
            return fail(error, atLine(path, timesLine + 1)
                                   + QStringLiteral("时间“%1”无法读取。").arg(quoted(lines[timesLine])));
        Cue cue;
        cue.line = timesLine + 1;
        cue.start = times->first;
        cue.end = times->second;
        QStringList text;
        int k = timesLine + 1;
        for (; !blank(k) && !nextCueAt(k); ++k)
            text << cueLineText(lines[k], vtt);
        cue.row = splitCueText(text);
        cues->push_back(cue);
        i = k;
    }
    return true;
}

// LRC: "[mm:ss.xx]text", several stamps on a line give the text at each time; [offset:ms] moves every
// stamp earlier by that many milliseconds (later when negative); other tags ([ti:], [ar:] ...) are
// skipped and <mm:ss.xx> word stamps inside a text are dropped. A line ends where the next one
// starts; a stamp without text only ends the line before it. The last line ends at [length:] or
// the recording's end when known, else LrcLastLineSeconds after its start.
bool readLrc(const QString &path, const QStringList &lines, double recordingSeconds, std::vector<Cue> *cues, QString *error)
{
    static const QRegularExpression stamp(QStringLiteral("^(\\d{1,3}):(\\d{1,2})(?:[.:](\\d{1,3}))?$"));
    static const QRegularExpression wordStamps(QStringLiteral("<\\d{1,3}:\\d{1,2}(?:[.:]\\d{1,3})?>"));
    struct Stamped
    {
        double at;
        int line;
        DraftRow row;
    };
    std::vector<Stamped> stamped;
    double offset = 0, length = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        std::vector<double> times;
        // The tags "[...]" at the line's start, found by hand: the line is neither copied nor
        // checked again for each of them, so a line of many tags costs one pass.
        qsizetype at = 0, close = 0;
        while (at < line.size() && line[at] == QLatin1Char('[') && (close = line.indexOf(QLatin1Char(']'), at + 1)) > 0) {
            const QString inside = line.mid(at + 1, close - at - 1).trimmed();
            const QRegularExpressionMatch t = stamp.match(inside);
            if (t.hasMatch()) {
                const QString frac = t.captured(3);
                if (t.captured(2).toInt() >= 60)
                    return fail(error, atLine(path, n + 1) + QStringLiteral("时间“[%1]”无法读取。").arg(quoted(inside)));
                times.push_back(t.captured(1).toInt() * 60.0 + t.captured(2).toInt()
                                + (frac.isEmpty() ? 0.0 : frac.toDouble() / std::pow(10.0, frac.size())));
            } else if (inside.startsWith(QLatin1String("offset:"), Qt::CaseInsensitive)) {
                bool ok = false;
                offset = inside.mid(7).trimmed().toDouble(&ok) / 1000.0;
                if (!ok || !(std::abs(offset) <= MaxCueSeconds))
                    return fail(error, atLine(path, n + 1) + QStringLiteral("偏移“%1”无法读取。").arg(quoted(inside)));
            } else if (inside.startsWith(QLatin1String("length:"), Qt::CaseInsensitive)) {
                length = clockTime(inside.mid(7)).value_or(0.0);
            } else if (!inside.contains(QLatin1Char(':')) || times.size() > 0
                       || inside.front().isDigit()) {
                return fail(error, atLine(path, n + 1) + QStringLiteral("时间“[%1]”无法读取。").arg(quoted(inside)));
            }
            at = close + 1;
        }
        QString rest = line.mid(at);
        if (times.empty()) {
            if (!rest.isEmpty())
                return fail(error, atLine(path, n + 1) + QStringLiteral("这一行没有时间（如 [00:01.50]）。"));
            continue;
        }
        rest.remove(wordStamps);
        const DraftRow row = splitCueText({rest});
        if (!withinLengths(path, n + 1, row, error)) // before its stamps make many rows of it
            return false;
        for (double t : times)
            stamped.push_back({t, n + 1, row});
    }
    std::stable_sort(stamped.begin(), stamped.end(), [](const Stamped &a, const Stamped &b) { return a.at < b.at; });
    for (size_t k = 0; k < stamped.size(); ++k) {
        const Stamped &s = stamped[k];
        if (k + 1 < stamped.size() && stamped[k + 1].at == s.at && hasText(s.row))
            return fail(error, atLine(path, stamped[k + 1].line)
                                   + QStringLiteral("这一行与第 %1 行的时间相同。").arg(s.line));
        if (!hasText(s.row))
            continue;
        Cue cue;
        cue.line = s.line;
        cue.start = toMillis(std::max(0.0, s.at - offset));
        const double lastEnd = length > 0 ? length : recordingSeconds;
        cue.end = k + 1 < stamped.size() ? toMillis(std::max(0.0, stamped[k + 1].at - offset))
                : lastEnd > cue.start    ? toMillis(lastEnd)
                                         : toMillis(cue.start + LrcLastLineSeconds);
        cue.row = s.row;
        cues->push_back(cue);
    }
    return true;
}

// Audacity's label track: "start TAB end TAB text", seconds with a decimal point; the lines of
// spectral selections ("\ TAB low TAB high") are skipped.
bool readLabels(const QString &path, const QStringList &lines, std::vector<Cue> *cues, QString *error)
{
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('\\')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        const std::optional<double> start = decimalSeconds(fields.value(0));
        const std::optional<double> end = fields.size() >= 2 ? decimalSeconds(fields[1]) : std::nullopt;
        if (!start || !end)
            return fail(error, atLine(path, n + 1)
                                   + QStringLiteral("应为“开始 TAB 结束 TAB 文字”，时间无法读取：%1").arg(quoted(line)));
        Cue cue;
        cue.line = n + 1;
        cue.start = *start;
        cue.end = *end;
        cue.row = splitCueText({fields.mid(2).join(QLatin1Char('\t'))});
        cues->push_back(cue);
    }
    return true;
}

enum class CueFormat { SubRip, WebVtt, Lrc, Labels, Unknown };

CueFormat cueFormat(const QString &path, const QStringList &lines)
{
    static const QRegularExpression labelLine(QStringLiteral("^\\d+(?:[.,]\\d+)?\\t\\d+(?:[.,]\\d+)?(?:\\t|$)"));
    static const QRegularExpression lrcLine(QStringLiteral("^\\s*\\[(?:\\d{1,3}:\\d|offset:|ti:|ar:|al:|by:|length:)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString first;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) {
            first = l;
            break;
        }
    if (first.startsWith(QLatin1String("WEBVTT")))
        return CueFormat::WebVtt;
    if (labelLine.match(first).hasMatch())
        return CueFormat::Labels;
    if (lrcLine.match(first).hasMatch())
        return CueFormat::Lrc;
    for (const QString &l : lines)
        if (l.contains(QLatin1String("-->")))
            return suffix == QLatin1String("vtt") ? CueFormat::WebVtt : CueFormat::SubRip;
    if (suffix == QLatin1String("srt"))
        return CueFormat::SubRip;
    if (suffix == QLatin1String("lrc"))
        return CueFormat::Lrc;
    return CueFormat::Unknown;
}

// ---- word lists ----

// Fields of comma-separated text, quotes as in RFC 4180 (a quoted field may hold commas, doubled
// quotes and line breaks), handed to `take` record by record with the lines it starts and ends on, until
// `take` returns false. A quote still open at the end of the text sets *openQuote to the line it
// was opened on (its record is not handed over); else *openQuote is 0.
void parseCsv(const QString &text, QChar separator, int *openQuote,
              const std::function<bool(int line, int lastLine, const QStringList &fields)> &take)
{
    QStringList fields;
    QString field;
    bool quoted = false, fieldStarted = false;
    int line = 1, recordLine = 1;
    *openQuote = 0;
    const auto endRecord = [&] {
        fields << field;
        const bool more = take(recordLine, line - 1, fields);
        fields.clear();
        field.clear();
        fieldStarted = false;
        recordLine = line;
        return more;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            *openQuote = line;
        } else if (c == separator) {
            fields << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\n')) {
            ++line;
            if (!endRecord())
                return;
        } else {
            field += c;
            if (!c.isSpace())
                fieldStarted = true;
        }
    }
    if (quoted)
        return; // *openQuote says where
    *openQuote = 0;
    ++line; // as after a line end: the record ends on the last line
    if (!field.isEmpty() || !fields.isEmpty())
        endRecord();
}

bool isHeader(const QString &firstField)
{
    static const QStringList names = {QStringLiteral("jp"),     QStringLiteral("japanese"), QStringLiteral("日文"),
                                      QStringLiteral("日语"),   QStringLiteral("日本語"),   QStringLiteral("单词"),
                                      QStringLiteral("word"),   QStringLiteral("expression"), QStringLiteral("日语单词")};
    return names.contains(firstField.trimmed().toLower());
}

// The fields of one line of cue text: parted by tabs, and by a bar (| or ｜) with blanks on both
// sides; in one pass, however long the line (the blanks are trimmed with the fields).
QStringList splitFields(const QString &line)
{
    QStringList fields;
    qsizetype from = 0;
    const auto blankAt = [&](qsizetype i) {
        return i >= from && i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QChar(0x3000));
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\t')
            || ((c == QLatin1Char('|') || c == QChar(0xFF5C)) && blankAt(i - 1) && blankAt(i + 1))) {
            fields << line.mid(from, i - from);
            from = i + 1;
        }
    }
    fields << line.mid(from);
    return fields;
}

DraftRow rowFromFields(const QStringList &fields)
{
    DraftRow row;
    row.jp = plain(fields.value(0));
    if (fields.size() >= 3) {
        row.fy = plainReading(fields[1]);
        row.cn = plain(fields[2]);
    } else if (fields.size() == 2) {
        const QString second = plain(fields[1]);
        if (isKanaOnly(plainReading(second)))
            row.fy = plainReading(second);
        else
            row.cn = second;
    }
    return row;
}

// TSV, CSV or one word a line, read record by record: a refusal ends the reading at once, and no
// more than a course takes is ever held.
bool readDelimited(const QString &path, const QString &text, std::vector<DraftRow> *rows, QString *error)
{
    const bool tabs = text.contains(QLatin1Char('\t'));
    bool commas = QFileInfo(path).suffix().toLower() == QLatin1String("csv");
    if (!tabs && !commas) { // a list whose every line has a comma is comma-separated too
        qsizetype withComma = 0, nonBlank = 0;
        for (const QStringView l : qTokenize(text, QLatin1Char('\n'))) {
            if (l.trimmed().isEmpty())
                continue;
            ++nonBlank;
            withComma += l.contains(QLatin1Char(',')) ? 1 : 0;
        }
        commas = nonBlank > 0 && withComma == nonBlank;
    }
    std::vector<DraftRow> out;
    bool first = true, refused = false;
    const auto take = [&](int line, int lastLine, const QStringList &fields) {
        const QString joined = fields.join(QString()).trimmed();
        if (joined.isEmpty() || joined.startsWith(QLatin1Char('#')))
            return true;
        if (first && isHeader(fields.value(0))) {
            first = false;
            return true;
        }
        first = false;
        DraftRow row = rowFromFields(fields);
        if (row.jp.isEmpty()) {
            refused = !fail(error, atLine(path, line) + QStringLiteral("没有日文（第一列）。"));
        } else if (!withinLengths(path, line, row, error)) {
            refused = true;
            if (lastLine > line) // quoted line breaks: most likely a quote that closes far too late
                *error += QStringLiteral("这一项从第 %1 行的引号一直到第 %2 行才结束，是不是少了一个引号？").arg(line).arg(lastLine);
        } else if (out.size() >= size_t(MaxCourseRows)) {
            refused = !tooManyRows(path, error);
        } else {
            out.push_back(std::move(row));
        }
        return !refused;
    };
    if (tabs || commas) {
        int openQuote = 0;
        parseCsv(text, tabs ? QLatin1Char('\t') : QLatin1Char(','), &openQuote, take);
        if (!refused && openQuote > 0)
            return fail(error, atLine(path, openQuote)
                                   + QStringLiteral("这里的引号（\"）没有结束，它后面的内容都成了这一格。请补上结束的引号，或删去这个引号。"));
    } else {
        int line = 0;
        for (const QStringView l : qTokenize(text, QLatin1Char('\n')))
            if (++line; !take(line, line, QStringList{l.toString()}))
                break;
    }
    if (refused)
        return false;
    return handOver(path, out, QStringLiteral("%1 中没有单词。"), rows, error);
}

// KVTML 2: <kvtml version="2.0"><identifiers><identifier id=".."><name/><locale/></identifier>...
// <entries><entry><translation id=".."><text/><pronunciation/></translation>...
struct Identifier
{
    QString id, name, locale;
};

bool namesAny(const Identifier &i, const QStringList &words)
{
    const QString both = (i.name + QLatin1Char(' ') + i.locale).toLower();
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return both.contains(w); });
}

constexpr int MaxKvtmlDepth = 64;

// The text of the element just started at `depth`, with that of the elements inside it, up to and
// with its end element. Read in a loop (the reader's own readElementText goes one call deeper for
// each element inside, so a hostile file could overflow the stack); false where the elements go
// past MaxKvtmlDepth levels. A broken file ends it early, as xml.hasError() then says.
bool elementText(QXmlStreamReader &xml, qsizetype depth, QString *text)
{
    qsizetype inner = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth + ++inner >= MaxKvtmlDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return true;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            *text += xml.text();
            break;
        default:
            break;
        }
    }
    return true;
}

bool readKvtml(const QString &path, const QString &text, std::vector<DraftRow> *rows, QString *error)
{
    QXmlStreamReader xml(text);
    std::vector<Identifier> identifiers;
    struct Entry
    {
        int line = 0;
        QMap<QString, QString> text, pronunciation;
    };
    std::vector<Entry> entries;
    QString version;
    QStringList path2; // the open elements
    QString translationId;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tooDeep = [&] {
                return fail(error, atLine(path, int(xml.lineNumber()))
                                       + QStringLiteral("KVTML 文件的元素套了 %1 层以上，不是单词表。").arg(MaxKvtmlDepth));
            };
            if (path2.size() >= MaxKvtmlDepth) // KVTML nests a few levels; each level costs memory
                return tooDeep();
            const QString name = xml.name().toString();
            const QString parent = path2.isEmpty() ? QString() : path2.last();
            if (name == QLatin1String("kvtml"))
                version = xml.attributes().value(QLatin1String("version")).toString();
            else if (name == QLatin1String("identifier") && parent == QLatin1String("identifiers"))
                identifiers.push_back({xml.attributes().value(QLatin1String("id")).toString(), {}, {}});
            else if ((name == QLatin1String("name") || name == QLatin1String("locale"))
                     && parent == QLatin1String("identifier") && !identifiers.empty()) {
                QString value;
                if (!elementText(xml, path2.size(), &value))
                    return tooDeep();
                (name == QLatin1String("name") ? identifiers.back().name : identifiers.back().locale) = plain(value);
                continue; // elementText consumed the end element
            } else if (name == QLatin1String("entry") && parent == QLatin1String("entries")) {
                entries.emplace_back();
                entries.back().line = int(xml.lineNumber());
            } else if (name == QLatin1String("translation") && parent == QLatin1String("entry"))
                translationId = xml.attributes().value(QLatin1String("id")).toString();
            else if ((name == QLatin1String("text") || name == QLatin1String("pronunciation"))
                     && parent == QLatin1String("translation") && !entries.empty()) {
                QString value;
                if (!elementText(xml, path2.size(), &value))
                    return tooDeep();
                (name == QLatin1String("text") ? entries.back().text : entries.back().pronunciation)[translationId] = plain(value);
                continue;
            }
            path2 << name;
        } else if (xml.isEndElement() && !path2.isEmpty()) {
            path2.removeLast();
        }
    }
    if (xml.hasError())
        return fail(error, atLine(path, int(xml.lineNumber())) + QStringLiteral("KVTML 文件有误：%1").arg(xml.errorString()));
    if (!version.startsWith(QLatin1Char('2')))
        return fail(error, QStringLiteral("%1：只能读取 KVTML 2 文件（这个文件的版本是“%2”）。").arg(shownName(path), version));
    if (identifiers.empty())
        return fail(error, QStringLiteral("%1：KVTML 文件中没有语言（identifiers）。").arg(shownName(path)));

    // Japanese: the identifier whose locale or name says so, else the first. Meaning: one that says
    // Chinese, else the first other one. Reading: one more that says kana or reading.
    static const QStringList japanese = {QStringLiteral("ja"), QStringLiteral("japan"), QStringLiteral("日本"),
                                         QStringLiteral("日语"), QStringLiteral("日文")};
    static const QStringList chinese = {QStringLiteral("zh"), QStringLiteral("chinese"), QStringLiteral("中文"),
                                        QStringLiteral("汉语"), QStringLiteral("中国")};
    static const QStringList reading = {QStringLiteral("kana"), QStringLiteral("reading"), QStringLiteral("furigana"),
                                        QStringLiteral("hira"), QStringLiteral("读音"), QStringLiteral("假名"),
                                        QStringLiteral("よみ"), QStringLiteral("読み")};
    const auto find = [&](const QStringList &words, const QStringList &except) -> QString {
        for (const Identifier &i : identifiers)
            if (!except.contains(i.id) && namesAny(i, words) && !namesAny(i, reading))
                return i.id;
        return {};
    };
    QString jpId = find(japanese, {});
    if (jpId.isEmpty())
        jpId = identifiers.front().id;
    QString cnId = find(chinese, {jpId});
    QString fyId;
    for (const Identifier &i : identifiers)
        if (i.id != jpId && i.id != cnId && namesAny(i, reading)) {
            fyId = i.id;
            break;
        }
    if (cnId.isEmpty())
        for (const Identifier &i : identifiers)
            if (i.id != jpId && i.id != fyId) {
                cnId = i.id;
                break;
            }

    std::vector<DraftRow> out;
    for (const Entry &e : entries) {
        DraftRow row;
        row.jp = e.text.value(jpId);
        row.fy = plainReading(!fyId.isEmpty() && !e.text.value(fyId).isEmpty() ? e.text.value(fyId)
                                                                              : e.pronunciation.value(jpId));
        row.cn = cnId.isEmpty() ? QString() : e.text.value(cnId);
        if (row.jp.isEmpty())
            continue;
        if (!withinLengths(path, e.line, row, error))
            return false;
        out.push_back(row);
    }
    return handOver(path, out, QStringLiteral("%1 中没有单词。"), rows, error);
}

} // namespace

bool isKanaOnly(const QString &text)
{
    bool kana = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3041 && u <= 0x309F) || (u >= 0x30A1 && u <= 0x30FA))
            kana = true;
        else if (!(u == 0x30FC || u == 0x30FB || c.isSpace() || c.isPunct() || (u >= 0x3000 && u <= 0x303F)))
            return false;
    }
    return kana;
}

QString plainReading(const QString &reading)
{
    static const QStringList pairs = {QStringLiteral("【】"), QStringLiteral("（）"), QStringLiteral("()"),
                                      QStringLiteral("[]"), QStringLiteral("「」")};
    QString r = plain(reading);
    for (const QString &p : pairs)
        if (r.size() >= 2 && r.front() == p[0] && r.back() == p[1])
            return r.mid(1, r.size() - 2).trimmed();
    return r;
}

DraftRow splitCueText(const QStringList &lines)
{
    QStringList kept;
    for (const QString &l : lines)
        if (!plain(l).isEmpty())
            kept << l;
    if (kept.isEmpty())
        return {};
    if (kept.size() == 1)
        return rowFromFields(splitFields(kept.first()));
    DraftRow row;
    row.jp = plain(kept.first());
    for (qsizetype i = 1; i < kept.size(); ++i) {
        const QString line = plain(kept[i]);
        if (row.fy.isEmpty() && row.cn.isEmpty() && isKanaOnly(plainReading(line)))
            row.fy = plainReading(line);
        else if (row.fy.isEmpty() && row.cn.isEmpty() && hasKana(line))
            row.jp += QLatin1Char(' ') + line;
        else
            row.cn += (row.cn.isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
    return row;
}

bool readCueFile(const QString &path, std::vector<DraftRow> *rows, QString *error, double recordingSeconds)
{
    QString text;
    if (!readText(path, &text, error))
        return false;
    const QStringList lines = splitLines(text);
    std::vector<Cue> cues;
    bool ok = false;
    switch (cueFormat(path, lines)) {
    case CueFormat::SubRip: ok = readTimedBlocks(path, lines, false, &cues, error); break;
    case CueFormat::WebVtt: ok = readTimedBlocks(path, lines, true, &cues, error); break;
    case CueFormat::Lrc: ok = readLrc(path, lines, recordingSeconds, &cues, error); break;
    case CueFormat::Labels: ok = readLabels(path, lines, &cues, error); break;
    case CueFormat::Unknown:
        return fail(error, QStringLiteral("%1 不是可读的带时间的文件（SubRip .srt、WebVTT .vtt、LRC 或 Audacity 标签）。")
                               .arg(shownName(path)));
    }
    return ok && cuesToRows(path, cues, rows, error);
}

bool readWordList(const QString &path, std::vector<DraftRow> *rows, QString *error)
{
    QString text;
    if (!readText(path, &text, error))
        return false;
    const QString start = text.left(512).trimmed();
    if (start.startsWith(QLatin1String("<?xml")) || start.startsWith(QLatin1String("<kvtml"))
        || start.startsWith(QLatin1String("<!DOCTYPE kvtml")))
        return readKvtml(path, text, rows, error);
    return readDelimited(path, text, rows, error);
}

} // namespace wf
