#include "core/maker/cuefile.h"
#include "core/base/errors.h"
#include "core/maker/rowtext.h"
#include "core/maker/sourcetext.h"
#include "core/maker/wordsource.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace wf {

using namespace wordfile;

namespace {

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

} // namespace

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

} // namespace wf
