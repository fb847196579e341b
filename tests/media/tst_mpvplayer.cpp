// The libmpv player and effect output on real MP3 files made at test time. "pcm" runs write what
// is heard to a raw file (faster than real time), "null" runs play silently in real time.
#include "core/media/clip.h"
#include "core/media/clippoll.h"
#include "core/base/datatree.h"
#include "core/media/effects.h"
#include "core/media/mpveffects.h"
#include "core/media/mpvhandle.h"
#include "core/media/mpvlibrary.h"
#include "core/media/mpvplayer.h"
#include "tonefile.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>
#include <memory>

using namespace wf;

namespace {

constexpr int kSeconds = 10; // length of the generated recordings
constexpr int kWait = 20000; // ms; generous, only to end a broken run
constexpr int kLongSeconds = 30; // a recording far longer than any wait of the tests

MpvOptions pcmTo(const QString &file)
{
    MpvOptions options;
    options.audioOutput = QStringLiteral("pcm");
    options.pcmFile = file;
    options.extra = {{"audio-format", "s16"}, {"audio-channels", "mono"}, {"audio-samplerate", "44100"}};
    return options;
}

MpvOptions silent()
{
    MpvOptions options;
    options.audioOutput = QStringLiteral("null");
    return options;
}

// Lets the poll tick (with events in between) until it finds the end of the clip.
bool pollUntilEnd(ClipPoll &poll)
{
    const QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        if (poll.tick())
            return true;
        QTest::qWait(5);
    }
    return false;
}

} // namespace

class MpvPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heldStartsWaitForTheirRelease(); // first: libmpv must not have been opened before it
    void heardIsExactlyBetweenTheMarks_data();
    void heardIsExactlyBetweenTheMarks();
    void pollSeesTheEnd_data();
    void pollSeesTheEnd();
    void unplayableClipEndsAndSaysWhy_data();
    void unplayableClipEndsAndSaysWhy();
    void effectsSoundAndMissingFilesStaySilent();
    void destroyedAtOnceWithSoundQueued_data();
    void destroyedAtOnceWithSoundQueued();

private:
    QTemporaryDir m_dir;
    DataTree m_tree;
};

void MpvPlayerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("music")));
    m_tree = DataTree(m_dir.path());
    const QString music = m_tree.path(QStringLiteral("music"));
    for (const bool vbr : {false, true}) {
        QString error;
        QVERIFY2(!tone::makeMp3(music, vbr ? QStringLiteral("vbr") : QStringLiteral("cbr"), kSeconds, vbr, &error).isEmpty(),
                 qPrintable(error));
    }
    QFile garbage(m_tree.recording(QStringLiteral("garbage")).value());
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("this is not a recording\n").repeated(200));
    garbage.close();
    QVERIFY(tone::writeWave(m_tree.effectFile(QStringLiteral("Clique.wav")), 1));
    {
        QString error;
        QVERIFY2(!tone::makeMp3(music, QStringLiteral("long"), kLongSeconds, false, &error).isEmpty(), qPrintable(error));
        QVERIFY(tone::writeWave(m_tree.effectFile(QStringLiteral("long.wav")), kLongSeconds));
    }
    // A few megabytes of random bytes: libmpv loads the file but finds nothing to play in it.
    QFile random(m_tree.recording(QStringLiteral("random")).value());
    QVERIFY(random.open(QIODevice::WriteOnly));
    QRandomGenerator generator(7);
    QByteArray bytes(4 << 20, Qt::Uninitialized);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    random.write(bytes);
    random.close();
    // In place of a recording, things libmpv must never be given: its reader would block on a FIFO.
    QCOMPARE(::mkfifo(QFile::encodeName(m_tree.recording(QStringLiteral("fifo")).value()).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(m_tree.recording(QStringLiteral("folder")).value()));
}

// A program holds the sound handles' starts until its first window is painted: a clip and an effect
// asked for meanwhile do not even open libmpv; they sound once the starts are released, and a handle
// destroyed while it waits is simply forgotten.
void MpvPlayerTest::heldStartsWaitForTheirRelease()
{
    QVERIFY(!MpvLibrary::isReady());
    MpvHandle::holdStarts();
    MpvPlayer player(silent());
    QSignalSpy started(&player, &MpvPlayer::clipStarted);
    const QString pcm = m_dir.filePath(QStringLiteral("held.pcm"));
    MpvEffectOutput output(pcmTo(pcm));
    {
        MpvPlayer gone(silent());
        playClip(gone, m_tree, QStringLiteral("cbr"), 0, 1, false);
    }
    playClip(player, m_tree, QStringLiteral("cbr"), 1, 2, false);
    output.playFile(m_tree.effectFile(QStringLiteral("Clique.wav")));
    QTest::qWait(500);
    QVERIFY(!MpvLibrary::isReady());
    QCOMPARE(started.count(), 0);
    QVERIFY(!QFileInfo::exists(pcm) || QFileInfo(pcm).size() == 0);

    MpvHandle::releaseStarts();
    QVERIFY(started.wait(kWait));
    ClipPoll poll(player);
    poll.start(2);
    QVERIFY(pollUntilEnd(poll));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pcm).size() >= tone::kRate, kWait); // the effect was heard too
}

void MpvPlayerTest::heardIsExactlyBetweenTheMarks_data()
{
    QTest::addColumn<QString>("recording");
    QTest::newRow("constant bit rate") << QStringLiteral("cbr");
    QTest::newRow("variable bit rate") << QStringLiteral("vbr");
}

// The first clip loads the recording; the second one on the same recording seeks in it. Both must
// sound exactly from their start mark to their end mark: no garbage before, nothing after.
void MpvPlayerTest::heardIsExactlyBetweenTheMarks()
{
    QFETCH(QString, recording);
    const QString pcm = m_dir.filePath(recording + QStringLiteral(".pcm"));
    const QList<QPair<int, int>> clips{{2, 4}, {6, 9}, {3, 5}};
    int loads = 0;
    {
        MpvPlayer player(pcmTo(pcm));
        QVERIFY(player.isAvailable());
        ClipPoll poll(player);
        QSignalSpy failed(&player, &Player::problem);
        for (const auto &[start, end] : clips) {
            playClip(player, m_tree, recording, start, end, true);
            poll.start(end);
            QVERIFY(pollUntilEnd(poll));
            QCOMPARE(player.position(), double(end));
        }
        QCOMPARE(failed.count(), 0);
        loads = player.recordingLoads();
    } // closing the player writes out the last samples
    QCOMPARE(loads, 1);

    const QVector<float> heard = tone::readPcm(pcm);
    const QList<tone::Heard> found = tone::heardClips(heard, clips);
    QCOMPARE(found.size(), clips.size());
    qint64 at = 0;
    for (int i = 0; i < clips.size(); ++i) {
        const auto [start, end] = clips[i];
        const QString where = QStringLiteral("clip %1-%2: heard %3-%4, worst 10 ms %5")
                                  .arg(start).arg(end).arg(found[i].start, 0, 'f', 4).arg(found[i].end, 0, 'f', 4)
                                  .arg(found[i].worstWindow, 0, 'f', 3);
        QVERIFY2(std::abs(found[i].start - start) <= 0.005, qPrintable(where));
        QVERIFY2(std::abs(found[i].end - end) <= 0.005, qPrintable(where));
        QVERIFY2(found[i].worstWindow < 0.2, qPrintable(where));
        // Every 10 ms window well inside a second carries that second's tone and little else.
        const qint64 window = tone::kRate / 100;
        for (int second = start; second < end; ++second) {
            const qint64 from = at + qint64(second - start) * tone::kRate;
            for (qint64 p = from + window; p + 2 * window <= from + tone::kRate; p += window) {
                const tone::Dominant d = tone::dominant(heard.constData() + p, int(window));
                QVERIFY2(d.second == second % tone::distinctTones() && d.share > 0.95,
                         qPrintable(where + QStringLiteral(", second %1").arg(second)));
            }
        }
        at += qint64(std::lround((found[i].end - found[i].start) * tone::kRate));
    }
}

void MpvPlayerTest::pollSeesTheEnd_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("end mark inside") << 1 << 2;
    QTest::newRow("end mark beyond the recording") << kSeconds - 1 << kSeconds + 5;
}

// In real time: the poll decides once the player reached the end mark, and the player then counts
// as at that mark.
void MpvPlayerTest::pollSeesTheEnd()
{
    QFETCH(int, start);
    QFETCH(int, end);
    MpvPlayer player(silent());
    ClipPoll poll(player);
    QSignalSpy started(&player, &MpvPlayer::clipStarted);
    QSignalSpy failed(&player, &Player::problem);
    playClip(player, m_tree, QStringLiteral("cbr"), start, end, false);
    poll.start(end);
    QCOMPARE(player.position(), double(start));
    QVERIFY(!poll.tick());
    QVERIFY(pollUntilEnd(poll));
    QVERIFY(!poll.isOn());
    QCOMPARE(started.count(), 1);
    QCOMPARE(failed.count(), 0);
    QVERIFY(player.position() >= end);
}

void MpvPlayerTest::unplayableClipEndsAndSaysWhy_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("saying");
    QTest::newRow("missing file") << QStringLiteral("missing") << 1 << QStringLiteral("找不到录音文件");
    QTest::newRow("not a recording") << QStringLiteral("garbage") << 1 << QStringLiteral("无法");
    QTest::newRow("random bytes") << QStringLiteral("random") << 1 << QStringLiteral("录音无法播放：");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << 1 << QStringLiteral("不是普通文件");
    QTest::newRow("folder") << QStringLiteral("folder") << 1 << QStringLiteral("不是普通文件");
    QTest::newRow("start beyond the end") << QStringLiteral("cbr") << kSeconds + 20 << QStringLiteral("超出");
    QTest::newRow("name leaving the music folder") << QStringLiteral("../cbr") << 1 << QStringLiteral("没有");
}

void MpvPlayerTest::unplayableClipEndsAndSaysWhy()
{
    QFETCH(QString, sound);
    QFETCH(int, start);
    QFETCH(QString, saying);
    MpvPlayer player(silent());
    ClipPoll poll(player);
    QSignalSpy failed(&player, &Player::problem);
    playClip(player, m_tree, sound, start, start + 2, false);
    poll.start(start + 2);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    QVERIFY2(failed.first().first().toString().contains(saying), qPrintable(failed.first().first().toString()));
    QVERIFY(std::isinf(player.position()));
    QVERIFY(poll.tick());

    // The next clip plays normally again.
    playClip(player, m_tree, QStringLiteral("cbr"), 1, 2, false);
    QCOMPARE(player.position(), 1.0);
    poll.start(2);
    QVERIFY(pollUntilEnd(poll));
    QCOMPARE(failed.count(), 1);
}

void MpvPlayerTest::effectsSoundAndMissingFilesStaySilent()
{
    const QString pcm = m_dir.filePath(QStringLiteral("effects.pcm"));
    {
        MpvEffectOutput output(pcmTo(pcm));
        Effects effects(m_tree, Effects::trainerEffects(), &output);
        effects.setSoundOn(true);
        effects.play(Effect::Wrong); // wrong.wav is missing: nothing happens
        QCOMPARE(output.started(), 0);
        effects.play(Effect::Clique);
        QCOMPARE(output.started(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pcm).size() >= tone::kRate, kWait); // half a second written
        // Once it has ended, the next effect sounds as well.
        QTest::qWait(1500);
        effects.play(Effect::Clique);
        QCOMPARE(output.started(), 2);
        QTest::qWait(1500);
    }
    const QVector<float> heard = tone::readPcm(pcm);
    QVERIFY2(heard.size() >= tone::kRate * 3 / 2, qPrintable(QString::number(heard.size()))); // both effects
    QCOMPARE(tone::dominant(heard.constData() + tone::kRate / 4, tone::kRate / 100).second, 0);
}

void MpvPlayerTest::destroyedAtOnceWithSoundQueued_data()
{
    QTest::addColumn<bool>("effect");
    QTest::newRow("clip player") << false;
    QTest::newRow("effect output") << true;
}

// A program ends when its window is gone: a handle being destroyed drops the sound its audio output
// still holds instead of playing it out. The silent output here takes the whole recording at once.
void MpvPlayerTest::destroyedAtOnceWithSoundQueued()
{
    QFETCH(bool, effect);
    MpvOptions options = silent();
    options.extra = {{"ao-null-buffer", mpvNumber(2.0 * kLongSeconds)}};
    QElapsedTimer sinceDestroyed;
    if (effect) {
        auto output = std::make_unique<MpvEffectOutput>(options);
        output->playFile(m_tree.effectFile(QStringLiteral("long.wav")));
        QTest::qWait(1500); // started and queued (no event tells)
        sinceDestroyed.start();
        output.reset();
    } else {
        auto player = std::make_unique<MpvPlayer>(options);
        QSignalSpy started(player.get(), &MpvPlayer::clipStarted);
        playClip(*player, m_tree, QStringLiteral("long"), 0, kLongSeconds, false);
        QVERIFY(started.wait(kWait));
        QTest::qWait(500); // the output fills its buffer
        sinceDestroyed.start();
        player.reset();
    }
    // Played out, it would take most of the recording's length.
    QVERIFY2(sinceDestroyed.elapsed() < kLongSeconds * 1000 / 2, qPrintable(QString::number(sinceDestroyed.elapsed())));
}

QTEST_GUILESS_MAIN(MpvPlayerTest)
#include "tst_mpvplayer.moc"
