// Clip playback on libmpv, on a generated 20-minute recording (constant and variable bit rate),
// 30 clips at random whole-second marks, for a recording that is loaded for each clip ("opened")
// and one that stays loaded ("already open"):
//   (a) start latency: play request until libmpv runs the audio at the start mark (real time)
//   (b) start error: heard start minus start mark, from the written PCM
//   (c) heard overrun: heard end minus end mark, from the written PCM
//   (d) poll overrun: position at the 15 ms poll that saw the end minus the end mark (real time),
//       and the time from libmpv's end of the audio to that poll
// Usage: bench_media [minutes=20] [clips=30]
#include "core/media/clip.h"
#include "core/media/clippoll.h"
#include "core/base/datatree.h"
#include "core/media/mpvplayer.h"
#include "tonefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace wf;

namespace {

struct Clip
{
    int start;
    int end;
};

struct Figures
{
    QList<double> latencyMs, startErrorMs, heardOverrunMs, pollOverrunMs, pollDelayMs;
};

QString stat(QList<double> values, bool absolute = false)
{
    if (values.isEmpty())
        return QStringLiteral("      -         -");
    if (absolute)
        for (double &v : values)
            v = std::abs(v);
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    return QStringLiteral("%1 %2").arg(median, 8, 'f', 2).arg(values.last(), 9, 'f', 2);
}

// Plays the clips one after another, each until the poll sees its end. With `pcmFile` the audio
// goes to that file (faster than real time), else to a silent output in real time.
// `recordings` are used in turn (two copies force a load per clip, one keeps it loaded); the first
// clip only loads and is left out of the figures.
void run(const DataTree &tree, const QStringList &recordings, const QList<Clip> &clips, const QString &pcmFile,
         Figures &figures)
{
    MpvOptions options;
    options.audioOutput = pcmFile.isEmpty() ? QStringLiteral("null") : QStringLiteral("pcm");
    options.pcmFile = pcmFile;
    options.extra = {{"audio-format", "s16"}, {"audio-channels", "mono"}, {"audio-samplerate", "44100"}};
    {
        MpvPlayer player(options);
        ClipPoll poll(player);
        QElapsedTimer sinceRequest, sinceEnd;
        double startedAfter = -1;
        QObject::connect(&player, &MpvPlayer::clipStarted, [&] { startedAfter = sinceRequest.nsecsElapsed() / 1e6; });
        QObject::connect(&player, &MpvPlayer::clipEnded, [&] { sinceEnd.start(); });
        QObject::connect(&player, &Player::problem, [](const QString &why) {
            std::fprintf(stderr, "clip failed: %s\n", qPrintable(why));
        });
        for (int i = 0; i < clips.size(); ++i) {
            startedAfter = -1;
            sinceEnd.invalidate();
            QEventLoop loop;
            QTimer timer;
            timer.setInterval(pcmFile.isEmpty() ? 15 : 1);
            double decidedAt = 0;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (poll.tick()) {
                    decidedAt = player.position();
                    loop.quit();
                }
            });
            sinceRequest.start();
            playClip(player, tree, recordings[i % recordings.size()], clips[i].start, clips[i].end, true);
            poll.start(clips[i].end);
            timer.start();
            loop.exec();
            if (i == 0)
                continue;
            if (pcmFile.isEmpty()) {
                figures.latencyMs << startedAfter;
                figures.pollOverrunMs << (decidedAt - clips[i].end) * 1000;
                if (sinceEnd.isValid())
                    figures.pollDelayMs << sinceEnd.nsecsElapsed() / 1e6;
            }
        }
    } // closing the player writes out the last samples
    if (pcmFile.isEmpty())
        return;
    QList<QPair<int, int>> marks;
    for (const Clip &clip : clips)
        marks << qMakePair(clip.start, clip.end);
    const QList<tone::Heard> heard = tone::heardClips(tone::readPcm(pcmFile), marks);
    for (int i = 1; i < clips.size(); ++i) {
        figures.startErrorMs << (heard[i].start - clips[i].start) * 1000;
        figures.heardOverrunMs << (heard[i].end - clips[i].end) * 1000;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int count = argc > 2 ? std::max(2, atoi(argv[2])) : 30;

    QTemporaryDir dir;
    DataTree tree(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("music"));
    const QString music = tree.path(QStringLiteral("music"));

    QRandomGenerator random(20240611);
    // Clips of 2 or 3 s for the written PCM (its alignment needs a second's border inside the
    // clip); the real-time runs use clips of 1 s to keep the run short.
    QList<Clip> heardClips, timedClips;
    for (int i = 0; i <= count; ++i) {
        int start = random.bounded(minutes * 60 - 4);
        // A clip starting with the tones the previous one would have gone on with cannot be told apart.
        while (!heardClips.isEmpty() && (heardClips.last().end - start) % tone::distinctTones() == 0)
            start = random.bounded(minutes * 60 - 4);
        heardClips << Clip{start, start + 2 + random.bounded(2)};
        timedClips << Clip{start, start + 1};
    }

    std::printf("clip playback on libmpv, %d-minute recording, %d clips; ms, median and maximum\n", minutes, count);
    std::printf("%-10s %-15s %18s %18s %18s %18s %18s\n", "recording", "", "(a) start latency", "(b) |start error|",
                "(c) heard overrun", "(d) poll overrun", "end-to-poll delay");
    for (const bool vbr : {false, true}) {
        const QString name = vbr ? QStringLiteral("vbr") : QStringLiteral("cbr");
        QString error;
        QElapsedTimer making;
        making.start();
        const QString mp3 = tone::makeMp3(music, name, minutes * 60, vbr, &error);
        if (mp3.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile::copy(mp3, QDir(music).filePath(name + QStringLiteral("-copy.mp3")));
        std::fprintf(stderr, "%s recording made in %.1f s\n", qPrintable(name), making.elapsed() / 1000.0);
        for (const bool loaded : {false, true}) {
            const QStringList recordings = loaded ? QStringList{name} : QStringList{name, name + QStringLiteral("-copy")};
            Figures figures;
            const QString pcm = dir.filePath(QStringLiteral("heard.pcm"));
            QFile::remove(pcm);
            run(tree, recordings, heardClips, pcm, figures);
            run(tree, recordings, timedClips, QString(), figures);
            std::printf("%-10s %-15s %18s %18s %18s %18s %18s\n", vbr ? "VBR" : "CBR",
                        loaded ? "already open" : "opened", qPrintable(stat(figures.latencyMs)),
                        qPrintable(stat(figures.startErrorMs, true)), qPrintable(stat(figures.heardOverrunMs)),
                        qPrintable(stat(figures.pollOverrunMs)), qPrintable(stat(figures.pollDelayMs)));
            std::fflush(stdout);
        }
    }
    return 0;
}
