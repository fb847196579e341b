// bench_pitch [SPEECH_FOLDER]
//   The pitch tracker on a 10-minute recording on one core (times real time), one similarity
//   figure of two words (ms). With a folder of recordings (*.mp3; names with "listening" are
//   dialogues, the others single words): over all of them the agreement with Praat's
//   To Pitch with its default settings (frames of the same voicing, median error in semitones on
//   frames both call voiced), and how often a word in another voice (3 semitones up or down,
//   10 % slower, made with sox) scores higher against its model than the other words do. Then
//   follow-reading with 跟读录音 in the trainer (offscreen, on a copy of the demo tree): the time
//   from the end of each recording of the learner to its figure on screen (the pitch helper's
//   analysis included), the first take (the helper started and the lesson decoded) and the rest.
#include "benchfigures.h"
#include "core/maker/audiodecoder.h"
#include "core/pitch/pitchtracker.h"
#include "core/pitch/similarity.h"
#include "speechrecording.h"

#include <QApplication>
#include <thread>
#include "core/capture/voiceinput.h"
#include "core/media/clip.h"
#include "support/demotree.h"
#include "support/fakeplayer.h"
#include "support/recordingeffects.h"
#include "trainer/mainwindow.h"
#include "trainer/readingarea.h"
#include "trainer/shadowingpanel.h"
#include "trainer/wordlistmodel.h"
#include "ui/widgets/xpcheckbox.h"
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

using wf::Pcm;

namespace {

Pcm decode(const QString &path)
{
    Pcm pcm;
    QString error;
    if (!wf::decodeAudio(path, 16000, &pcm, {}, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return pcm;
}

// A 10-minute recording: the folder's first words one after another, else words spoken by espeak-ng.
Pcm tenMinutes(const QStringList &files)
{
    Pcm all;
    all.rate = 16000;
    std::vector<Pcm> parts;
    if (!files.isEmpty()) {
        for (const QString &f : files.mid(0, 40))
            parts.push_back(decode(f));
    } else {
        wf::testing::WordVoice voice;
        QString error;
        for (const QString &w : wf::testing::kanaWords()) {
            Pcm p;
            if (voice.speak(w, &p, &error)) {
                Pcm r;
                r.rate = 16000;
                // espeak-ng speaks at 22050 Hz: take every sample nearest the 16 kHz times
                for (double t = 0; t < p.seconds(); t += 1.0 / 16000)
                    r.samples.push_back(p.samples[std::min(p.samples.size() - 1, std::size_t(t * p.rate))]);
                parts.push_back(r);
            }
        }
    }
    for (std::size_t i = 0; all.seconds() < 600 && !parts.empty(); ++i) {
        const Pcm &p = parts[i % parts.size()];
        all.samples.insert(all.samples.end(), p.samples.begin(), p.samples.end());
        all.samples.insert(all.samples.end(), 4000, 0.f);
    }
    all.samples.resize(600 * 16000, 0.f);
    return all;
}

// Praat's To Pitch (0, 75, 600) of `file`: frame times and Hz (0 where undefined).
bool praatPitch(const QString &script, const QString &file, std::vector<std::pair<double, double>> *out)
{
    QProcess p;
    p.start(QStringLiteral("praat"), {QStringLiteral("--run"), script, file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() == 2)
            out->push_back({f[0].toDouble(), f[1].contains("undefined") ? 0.0 : f[1].toDouble()});
    }
    return !out->empty();
}

// A learner who takes the whole recording time to say the clip back (the clip itself).
class SpeakingVoice : public wf::VoiceInput
{
public:
    std::vector<qint16> said;
    bool record(double seconds, int, std::vector<qint16> *out, const std::atomic<bool> &cancelled,
                const std::function<void(float)> &level, QString *) override
    {
        out->assign(std::size_t(seconds * 16000), 0);
        std::copy_n(said.begin(), std::min(out->size(), said.size()), out->begin());
        for (double t = 0; t < seconds && !cancelled; t += 0.05) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            level(0.3f);
        }
        return true;
    }
};

// Follow-reading with shadowing through the main window: `takes` recordings of the first words.
void figureOnScreen(int takes)
{
    wf::testing::DemoTree tree;
    wf::FakePlayer player;
    wf::RecordingEffectOutput sounds;
    if (!tree.ok) {
        std::printf("figure on screen: the demo tree is missing\n");
        return;
    }
    wf::MainWindow main(tree.tree(), player, &sounds);
    main.show();
    main.shadowCheck()->click();
    wf::ShadowingPanel *panel = main.shadowing();
    wf::ReadingLoop &loop = main.readingArea().loop();
    std::vector<double> later;
    double first = -1;
    loop.startReading();
    for (int take = 0; take < takes && loop.curword() <= main.readingArea().words().rowCount(); ++take) {
        // The learner says the clip of the word being read back.
        const wf::WordListModel &words = main.readingArea().words();
        const int row = loop.curword() - 1;
        const Pcm clip = decode(*tree.tree().recording(words.untouched(row, wf::WordListModel::SoundColumn)));
        auto voice = std::make_unique<SpeakingVoice>();
        const double from = wf::markSeconds(words.untouched(row, wf::WordListModel::StartColumn));
        const double to = wf::markSeconds(words.untouched(row, wf::WordListModel::EndColumn));
        for (std::size_t i = std::size_t(from * 16000); i < std::min(clip.samples.size(), std::size_t(to * 16000)); ++i)
            voice->said.push_back(qint16(std::lround(clip.samples[i] * 32767)));
        panel->setVoiceInput(std::move(voice));
        bool shown = false;
        QMetaObject::Connection c = QObject::connect(panel, &wf::ShadowingPanel::figureShown, [&] { shown = true; });
        player.moveToEndMark();
        loop.pollTick(); // the clip ends: the reading holds and the recording starts
        QElapsedTimer guard;
        guard.start();
        while (!shown && guard.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QObject::disconnect(c);
        if (!panel->figure())
            std::printf("take %d: no figure (%s)\n", take + 1, qPrintable(panel->note()));
        (take == 0 ? first : later.emplace_back()) = double(panel->lastFigureMs());
        while (loop.pauseOn()) // the pause, then the next word
            loop.pauseTick();
    }
    std::printf("end of a recording to its figure on screen: first take %.0f ms (the helper starts, the lesson is "
                "decoded while the learner speaks), then median %.0f ms, slowest %.0f ms of %d\n",
                first, wf::bench::median(later), *std::max_element(later.begin(), later.end()), int(later.size()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1);
    QStringList files, everything; // the single words; with the dialogues
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name)) {
            everything << dir.filePath(name);
            if (!name.contains(QStringLiteral("listening")))
                files << dir.filePath(name);
        }
        std::printf("%lld recordings in %s, %lld of single words\n", (long long)everything.size(), qPrintable(folder), (long long)files.size());
    }

    const Pcm recording = tenMinutes(files);
    std::vector<double> speeds;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::PitchTrack track = wf::trackPitch(recording);
        speeds.push_back(recording.seconds() / (double(timer.nsecsElapsed()) / 1e9));
        if (run == 0)
            std::printf("pitch track of %.0f s: %zu frames\n", recording.seconds(), track.hz.size());
    }
    std::printf("pitch tracker speed: %.0fx real time (median of 3, one core)\n", wf::bench::median(speeds));

    QTemporaryDir dir;
    // One similarity figure: a word against itself in another voice.
    {
        wf::testing::WordVoice voice;
        QString error;
        const QString model = dir.filePath(QStringLiteral("model.wav")), attempt = dir.filePath(QStringLiteral("attempt.wav"));
        wf::testing::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ja"), QStringLiteral("-w"), model, QStringLiteral("ともだち")}, &error);
        wf::testing::runTool(QStringLiteral("sox"), {model, attempt, QStringLiteral("pitch"), QStringLiteral("300"), QStringLiteral("tempo"), QStringLiteral("-s"), QStringLiteral("0.9")}, &error);
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            wf::pitchSimilarity(model, attempt, &error);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("similarity figure of two 1-second words, decoding included: %.1f ms (median of 5)\n", wf::bench::median(ms));
    }
    figureOnScreen(8);
    if (files.isEmpty())
        return 0;

    if (!QStandardPaths::findExecutable(QStringLiteral("praat")).isEmpty()) {
        const QString script = dir.filePath(QStringLiteral("pitch.praat"));
        QFile s(script);
        s.open(QIODevice::WriteOnly);
        s.write("form Pitch\n  sentence file\nendform\nRead from file: file$\nTo Pitch: 0, 75, 600\n"
                "n = Get number of frames\nfor i to n\n  t = Get time from frame number: i\n"
                "  f = Get value in frame: i, \"Hertz\"\n  appendInfoLine: fixed$(t, 4), tab$, f\nendfor\n");
        s.close();
        long long frames = 0, same = 0;
        std::vector<double> errors;
        int compared = 0;
        for (const QString &f : everything) {
            std::vector<std::pair<double, double>> praat;
            if (!praatPitch(script, f, &praat))
                continue;
            ++compared;
            const wf::PitchTrack ours = wf::trackPitch(decode(f));
            const double t0 = praat.front().first, step = praat.size() > 1 ? praat[1].first - t0 : 0.01;
            for (std::size_t i = 0; i < ours.hz.size(); ++i) {
                const long k = std::lround((ours.start + double(i) * wf::PitchTrack::step - t0) / step);
                if (k < 0 || k >= long(praat.size()))
                    continue;
                const double p = praat[std::size_t(k)].second, h = ours.hz[i];
                ++frames;
                same += (p > 0) == (h > 0);
                if (p > 0 && h > 0)
                    errors.push_back(std::fabs(12 * std::log2(h / p)));
            }
        }
        std::printf("against Praat on %d recordings, %lld frames: same voicing on %.1f %%, median error %.3f semitones on %zu frames both call voiced\n",
                    compared, frames, frames ? 100.0 * double(same) / double(frames) : 0.0, wf::bench::median(errors), errors.size());
    } else {
        std::printf("praat is not installed: no agreement figures\n");
    }

    // Another voice of each word against its model, and the other words in that voice.
    const int words = std::min<int>(int(files.size()), 24);
    std::vector<Pcm> models, others;
    QString error;
    for (int i = 0; i < words; ++i) {
        const QString wave = dir.filePath(QStringLiteral("w.wav")), shifted = dir.filePath(QStringLiteral("s.wav"));
        models.push_back(decode(files[i]));
        wf::testing::writeWave(wave, models.back().samples, 16000, &error);
        wf::testing::runTool(QStringLiteral("sox"), {wave, shifted, QStringLiteral("pitch"), i % 2 ? QStringLiteral("300") : QStringLiteral("-300"),
                                                     QStringLiteral("tempo"), QStringLiteral("-s"), QStringLiteral("0.9")}, &error);
        others.push_back(decode(shifted));
    }
    int pairs = 0, won = 0;
    for (int m = 0; m < words; ++m) {
        const int same = wf::pitchSimilarity(models[std::size_t(m)], others[std::size_t(m)]).value_or(0);
        for (int o = 0; o < words; ++o) {
            if (o == m)
                continue;
            ++pairs;
            won += wf::pitchSimilarity(models[std::size_t(m)], others[std::size_t(o)]).value_or(0) < same;
        }
    }
    std::printf("similarity on %d recorded words: the word in another voice scores higher than another word in %.1f %% of %d pairs\n",
                words, pairs ? 100.0 * won / pairs : 0.0, pairs);
    return 0;
}
