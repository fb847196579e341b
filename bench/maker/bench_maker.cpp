// The course maker's sound rules on synthesized recordings: kana words spoken by espeak-ng with
// pauses of 0.2 to 1.5 s and white noise, as 44.1 kHz stereo MP3s at 128 kbit/s (lame).
//   (a) decoding a recording of MINUTES (default 60) to 16 kHz mono and placing its word list in it,
//       in a process of its own: seconds of wall and processor time, times real time, how long
//       until the first samples could be drawn (the first progress call), the finding alone, and
//       the process's peak memory (and the peak after decoding); against FFmpeg's own decoding of the
//       same file (`ffmpeg -i FILE -f null -`, where the ffmpeg program is installed); best of three;
//       and whether decoding it in parts on several threads gives the samples of one pass
//   (b) the marks at three noise levels: the share of words clipped whole and clean (starting at
//       most 10 ms after the word's own onset and ending at most 10 ms before its end, holding none
//       of the neighbours, at most 200 ms of silence on either side), the number of stretches found
//       without a count, and the median and 95th percentile of how far a clip's start lies before
//       the onset and its end after the word's end, in ms
// Usage: bench_maker [MINUTES]   (the accuracy recordings are 10 minutes long)
//        bench_maker --measure FILE WORDS [PARTS]   (one run of (a), as the child process; PARTS 1
//                                                    decodes in one pass, 0 or none as decodeAudio does)
//        bench_maker --make FILE   (makes the 60-minute recording of (a) at FILE and prints its word count)
#include "core/maker/audiodecoderparts.h"
#include "core/maker/wordaligner.h"
#include "speechrecording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace wf;
using namespace wf::testing;

namespace {

constexpr int kAnalysisRate = 16000;

struct Recording
{
    QString mp3;
    SpeechMix mix;
};

bool makeRecording(WordVoice &voice, const QTemporaryDir &dir, double minutes, double noiseDb, unsigned seed, Recording *out)
{
    const QStringList kana = kanaWords();
    QStringList words;
    std::vector<double> pauses;
    double seconds = 0;
    for (int i = 0; seconds < minutes * 60; ++i) {
        words << kana[i % kana.size()];
        const double pause = randomPauses(1, seed * 100003u + unsigned(i)).front();
        pauses.push_back(pause);
        seconds += pause + 0.45; // about a word's length
    }
    QString error;
    const QString name = QStringLiteral("words%1").arg(seed);
    const QString wave = dir.filePath(name + QStringLiteral(".wav"));
    const QString stereo = dir.filePath(name + QStringLiteral("-44k.wav"));
    out->mp3 = dir.filePath(name + QStringLiteral(".mp3"));
    if (!mixSpeech(voice, words, pauses, 0.8, noiseDb, seed, &out->mix, &error)
        || !writeWave(wave, out->mix.pcm.samples, out->mix.pcm.rate, &error)
        || !runTool(QStringLiteral("sox"), {wave, QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"), stereo}, &error)
        || !runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), stereo, out->mp3}, &error)) {
        std::fprintf(stderr, "cannot make the recording: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The peak resident size of this process's own memory in kB (VmHWM; getrusage would also count
// what the parent held before the exec).
long peakMemoryKb()
{
    long peakKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    return peakKb;
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// One decode and placement of `words` kana words (as the maker does for a list), printed as
// "wall cpu first find seconds peak-kB".
int measure(const QString &mp3, int words, int parts)
{
    Pcm pcm;
    QString error;
    QElapsedTimer wall;
    double first = -1;
    const std::clock_t cpu0 = std::clock();
    wall.start();
    if (!decodeAudioInParts(mp3, kAnalysisRate, parts, &pcm, [&](double, std::size_t) {
            if (first < 0)
                first = wall.nsecsElapsed() / 1e9;
            return true;
        }, &error)) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return 1;
    }
    const double decoded = wall.nsecsElapsed() / 1e9;
    const long decodePeakKb = peakMemoryKb();
    const QStringList kana = kanaWords();
    std::vector<double> morae;
    for (int i = 0; i < words; ++i)
        morae.push_back(moraCount(kana[i % kana.size()]));
    const WordPlacement placed = placeWords(pcm, morae);
    const double total = wall.nsecsElapsed() / 1e9;
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const long peakKb = peakMemoryKb();
    std::printf("%.3f %.3f %.3f %.3f %.3f %ld %d %ld\n", total, cpu, first, total - decoded, pcm.seconds(), peakKb,
                int(std::count(placed.doubtful.begin(), placed.doubtful.end(), true)), decodePeakKb);
    return 0;
}

// Decodes the recording in one pass and in parts (as many as decodeAudio chooses) and prints how
// many samples differ.
void compareParts(const QString &mp3)
{
    Pcm one, parted;
    QString error;
    if (!decodeAudioInParts(mp3, kAnalysisRate, 1, &one, {}, &error) || !decodeAudioInParts(mp3, kAnalysisRate, 0, &parted, {}, &error)) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return;
    }
    std::size_t differ = std::max(one.samples.size(), parted.samples.size()) - std::min(one.samples.size(), parted.samples.size());
    for (std::size_t i = 0; i < std::min(one.samples.size(), parted.samples.size()); ++i)
        differ += one.samples[i] != parted.samples[i];
    std::printf("    decoded in parts against one pass: %zu of %zu samples differ\n", differ, one.samples.size());
}

void speed(const Recording &r, const char *self)
{
    double bestWall = 1e9, bestCpu = 1e9, bestFirst = 1e9, bestFind = 1e9, seconds = 0;
    long peak = 0, decodePeak = 0;
    int doubtful = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--measure"), r.mp3, QString::number(r.mix.truth.size())});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the measuring run failed: %s\n", child.readAllStandardError().constData());
            return;
        }
        const QStringList f = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char(' '));
        if (f.size() < 8)
            return;
        bestWall = std::min(bestWall, f[0].toDouble());
        bestCpu = std::min(bestCpu, f[1].toDouble());
        bestFirst = std::min(bestFirst, f[2].toDouble());
        bestFind = std::min(bestFind, f[3].toDouble());
        seconds = f[4].toDouble();
        peak = std::max(peak, f[5].toLong());
        doubtful = f[6].toInt();
        decodePeak = std::max(decodePeak, f[7].trimmed().toLong());
    }
    std::printf("(a) %.1f min MP3, 128 kbit/s, %zu words: decode + place %.3f s wall, %.3f s processor (%.0fx real time), "
                "placing alone %.3f s, first samples after %.3f s, peak memory %.0f MB (%.0f MB after decoding), %d rows doubtful\n",
                seconds / 60, r.mix.truth.size(), bestWall, bestCpu, seconds / bestWall, bestFind, bestFirst, peak / 1024.0,
                decodePeak / 1024.0, doubtful);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("    (ffmpeg is not installed: no comparison)\n");
        return;
    }
    double bestFfmpeg = 1e9;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        QElapsedTimer wall;
        wall.start();
        p.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-i"), r.mp3,
                         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return;
        bestFfmpeg = std::min(bestFfmpeg, wall.nsecsElapsed() / 1e9);
    }
    std::printf("    ffmpeg -i FILE -f null -: %.3f s wall; the maker takes %.2fx as long\n", bestFfmpeg, bestWall / bestFfmpeg);
}

void accuracy(const Recording &r, double noiseDb)
{
    Pcm pcm;
    QString error;
    if (!decodeAudio(r.mp3, kAnalysisRate, &pcm, {}, &error)) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
        return;
    }
    const std::vector<Mark> &truth = r.mix.truth;
    const QStringList kana = kanaWords();
    std::vector<double> morae;
    for (std::size_t i = 0; i < truth.size(); ++i)
        morae.push_back(moraCount(kana[qsizetype(i) % kana.size()]));
    const std::vector<Mark> clips = placeWords(pcm, morae).marks;
    const std::size_t free = placeWords(pcm, {}).marks.size();
    std::vector<double> before, after;
    int good = 0;
    for (std::size_t i = 0; i < clips.size() && i < truth.size(); ++i) {
        const ClipJudgement j = judgeClip(clips[i], truth[i], i > 0 ? &truth[i - 1] : nullptr,
                                          i + 1 < truth.size() ? &truth[i + 1] : nullptr);
        good += j.good();
        before.push_back(-j.startMs);
        after.push_back(j.endMs);
    }
    std::printf("(b) noise %3.0f dBFS: %zu words, %zu clips, %zu found without a count; whole and clean %.1f %%; "
                "start before the onset median %.0f ms, p95 %.0f ms (least %.0f); end after the end median %.0f ms, "
                "p95 %.0f ms (least %.0f)\n",
                noiseDb, truth.size(), clips.size(), free, 100.0 * good / double(truth.size()), quantile(before, 0.5),
                quantile(before, 0.95), quantile(before, 0), quantile(after, 0.5), quantile(after, 0.95), quantile(after, 0));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--measure")
        return measure(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), argc >= 5 ? QByteArray(argv[4]).toInt() : 0);
    QTemporaryDir dir;
    WordVoice voice;
    if (argc >= 3 && QByteArray(argv[1]) == "--make") { // the recording of (a) kept, for timing runs from outside
        Recording r;
        if (!makeRecording(voice, dir, 60, -35, 2, &r) || !QFile::rename(r.mp3, QString::fromLocal8Bit(argv[2])))
            return 1;
        std::printf("%zu words\n", r.mix.truth.size());
        return 0;
    }
    const double minutes = argc > 1 ? std::max(0.5, QString::fromLocal8Bit(argv[1]).toDouble()) : 60;
    {
        Recording r;
        if (!makeRecording(voice, dir, minutes, -35, 2, &r))
            return 1;
        speed(r, argv[0]);
        compareParts(r.mp3);
        QFile::remove(r.mp3);
    }
    const double levels[] = {-40, -35, -30};
    for (int i = 0; i < 3; ++i) {
        Recording r;
        if (!makeRecording(voice, dir, 10, levels[i], unsigned(i + 1), &r))
            return 1;
        accuracy(r, levels[i]);
    }
    return 0;
}
