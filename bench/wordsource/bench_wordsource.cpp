// The word and cue file readers of the course maker on hostile files of about 10 MB: each file is
// read in a process of its own, which prints the wall time of the read, its peak memory (VmHWM)
// and how the read ended (the first words of the refusal, or the number of rows).
// Usage: bench_wordsource [megabytes=10]
#include "core/maker/wordsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace wf;

namespace {

// Each case pairs a reader with a recipe for its input, and the program runs in two roles. Without
// special arguments it walks the table, builds one input after another, writes it to a temporary
// folder and starts itself again with the case's index and path. That child looks up the same
// index, runs the reader and prints one tab-separated line, which the parent turns into a table
// row. The index only means the same case on both sides because both run the same executable.
struct Case
{
    const char *name;
    const char *file;
    bool cues; // read as a file with times
    // Run only in the parent, so the memory for building the input does not count towards the
    // child's peak.
    std::function<QByteArray(qsizetype bytes)> make;
};

// `unit` repeated to about `bytes`.
QByteArray fill(const QByteArray &unit, qsizetype bytes)
{
    // Rounds down to whole units, so a multi-byte character is never cut: 10,485,760 bytes of a
    // 3-byte kanji give 3,495,253 copies, 10,485,759 bytes. A size below one unit still gives one
    // copy. The unit must not be empty, as its size is the divisor.
    return unit.repeated(int(std::max<qsizetype>(1, bytes / unit.size())));
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"word list: one line of kanji", "line.txt", false, [](qsizetype n) { return fill("語", n); }},
        {"word list: one line of 3 huge TSV fields", "fields.tsv", false,
         [](qsizetype n) { return fill("語", n / 3) + '\t' + fill("ご", n / 3) + '\t' + fill("词", n / 3); }},
        {"CSV: a quote opened on line 2, never closed", "quote.csv", false,
         [](qsizetype n) { return QByteArray("私,わたし,我\n山,やま,\"山\n") + fill("川,かわ,河\n", n); }},
        {"word list: lone CR line ends, 1 word a line", "cr.txt", false, [](qsizetype n) { return fill("学生\r", n); }},
        {"word list: blank lines only", "blank.txt", false, [](qsizetype n) { return fill("\n", n); }},
        {"word list: a one-letter word a line", "short.txt", false, [](qsizetype n) { return fill("a\n", n); }},
        {"CSV: a comma a line", "commas.csv", false, [](qsizetype n) { return fill(",\n", n); }},
        {"SubRip: blank lines only", "blank.srt", true, [](qsizetype n) { return fill("\n", n); }},
        {"SubRip: a cue of one letter every 2 lines, no times", "notimes.srt", true, [](qsizetype n) { return fill("a\n\n", n); }},
        {"SubRip: cues without blank lines, all at one time", "same.srt", true,
         [](qsizetype n) { return fill("00:00:02,500 --> 00:00:03,000\n本\n", n); }},
        {"WebVTT: NOTE blocks with one letter", "notes.vtt", true,
         [](qsizetype n) { return QByteArray("WEBVTT\n\n") + fill("NOTE\na\n\n", n); }},
        {"SubRip: one text line of opening tags", "tags.srt", true,
         [](qsizetype n) { return QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + fill("<i {\\a ", n); }},
        {"SubRip: one text line of blanks before a bar", "bars.srt", true,
         [](qsizetype n) { return QByteArray("1\n00:00:01,000 --> 00:00:02,000\n私") + fill(" ", n) + "| x\n"; }},
        {"SubRip: one times line of 10 MB", "times.srt", true,
         [](qsizetype n) { return QByteArray("1\n00:00:01,000 --> ") + fill("x", n) + "\n私\n"; }},
        {"LRC: one line of stamps, then a text", "stamps.lrc", true,
         [](qsizetype n) {
             QByteArray out;
             // i counts hundredths of a second, so every stamp differs and they ascend: i = 6150
             // gives 6150 / 6000 = 1, 61 % 60 = 01 and 6150 % 100 = 50, that is [1:01.50]. Stamps
             // fill half of the size and the text the other half; at 10 MB that is about 530,000
             // stamps before one text.
             for (int i = 0; out.size() < n / 2; ++i)
                 out += QStringLiteral("[%1:%2.%3]")
                            .arg(i / 6000)
                            .arg(i / 100 % 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 100, 2, 10, QLatin1Char('0'))
                            .toLatin1();
             return out + fill("私", n / 2);
         }},
        {"LRC: one line of [ti:] tags", "tags.lrc", true, [](qsizetype n) { return fill("[ti:x]", n); }},
        {"Audacity labels: one 10 MB text", "labels.txt", true,
         [](qsizetype n) { return QByteArray("1.0\t2.0\t") + fill("私", n) + '\n'; }},
        {"KVTML: elements nested 10 MB deep", "deep.kvtml", false,
         [](qsizetype n) { return QByteArray("<kvtml version=\"2.0\">") + fill("<a>", n); }},
        {"KVTML: elements nested 10 MB deep in a text", "deeptext.kvtml", false,
         [](qsizetype n) {
             return QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>ja</locale></identifier>"
                               "</identifiers><entries><entry id=\"0\"><translation id=\"0\"><text>")
                 + fill("<a>", n);
         }},
        {"KVTML: one 10 MB text", "big.kvtml", false,
         [](qsizetype n) {
             return QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>ja</locale></identifier>"
                               "</identifiers><entries><entry id=\"0\"><translation id=\"0\"><text>")
                 + fill("語", n) + "</text></translation></entry></entries></kvtml>";
         }},
    };
    return all;
}

// Peak resident memory of the calling process so far, or -1 where /proc has no such figure. The
// kernel keeps it as a high-water mark, so reading several files in one process would show the
// largest peak for all the later ones.
qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// In the child: read one file, print "seconds TAB peak-KB TAB outcome".
int readOne(int index, const QString &path)
{
    // at() throws on an index outside the table instead of reading past it.
    const Case &c = cases().at(size_t(index));
    std::vector<DraftRow> rows;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool ok = c.cues ? readCueFile(path, &rows, &error) : readWordList(path, &rows, &error);
    // Taken before the outcome is formatted and /proc is read, so neither counts as reading time.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QString outcome = ok ? QStringLiteral("%1 rows").arg(rows.size()) : error.left(60);
    std::printf("%.3f\t%lld\t%s\n", seconds, peakKilobytes(), qPrintable(outcome));
    // A refused file is a result like any other, so it also ends with 0.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Four arguments counting the program's own name: --read, the index and the path.
    if (args.size() == 4 && args[1] == QLatin1String("--read"))
        return readOne(args[2].toInt(), args[3]);
    // Text that is not a number gives 0, and fill() then makes one unit per call.
    const double megabytes = args.size() > 1 ? args[1].toDouble() : 10.0;
    const qsizetype bytes = qsizetype(megabytes * 1024 * 1024);

    // Removed with its contents when main returns; until then every input written stays on disk.
    QTemporaryDir dir;
    std::printf("the maker's file readers on hostile files of %.0f MB (each read in a process of its own)\n", megabytes);
    std::printf("%-48s %8s %10s %10s  %s\n", "file", "MB", "seconds", "peak MB", "outcome");
    for (size_t i = 0; i < cases().size(); ++i) {
        const Case &c = cases()[i];
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        const QByteArray content = c.make(bytes);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        // Writes out what QFile still buffers, so that the child finds the whole file.
        f.close();
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--read"), QString::number(i), path});
        // The limit is in milliseconds, 10 minutes per file.
        if (!child.waitForFinished(600000)) {
            child.kill();
            // Waits for the killed child to end before its QProcess is destroyed; the remaining
            // cases still run.
            child.waitForFinished();
            std::printf("%-48s %8.1f %10s\n", c.name, double(content.size()) / 1048576.0, "> 600");
            continue;
        }
        // value() gives an empty string for a missing field, so a child that ended without
        // printing leaves a row with blanks and a peak of 0.0.
        const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
        std::printf("%-48s %8.1f %10s %10.1f  %s\n", c.name, double(content.size()) / 1048576.0,
                    qPrintable(figures.value(0)), figures.value(1).toDouble() / 1024.0, qPrintable(figures.value(2)));
    }
    return 0;
}
