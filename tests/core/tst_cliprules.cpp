// The clip rules on the fake player: what playClip asks of a player, when the end poll stops a
// clip, which effects sound.
#include "core/media/clip.h"
#include "core/media/clippoll.h"
#include "core/base/datatree.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;

// Each test makes its own FakePlayer, which logs the calls it gets as text and moves to the
// positions the test sets. No clock or sound device takes part, so the end of a clip depends on
// the ticks the test makes itself.
class ClipRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void clipPlaysFromItsStartMark();
    void pollStopsAtTheEndMark_data();
    void pollStopsAtTheEndMark();
    void endMarkZeroStopsOnTheFirstPoll();
    void newClipReplacesThePlayingOne();
    void marksPlayAsStored_data();
    void marksPlayAsStored();
    void recordingOfAnotherFormatIsFound();
    void recordingNameLeavingTheMusicFolderIsNotOpened_data();
    void recordingNameLeavingTheMusicFolderIsNotOpened();
    void effectsFollowTheProgramsCodesAndTheSwitch_data();
    void effectsFollowTheProgramsCodesAndTheSwitch();

private:
    // The folder need not exist: the fake player just logs the path, and with no recording found
    // DataTree names the .mp3, as the test on a temporary folder shows.
    const DataTree m_tree{QStringLiteral("/data")};
};

void ClipRulesTest::clipPlaysFromItsStartMark()
{
    FakePlayer player;
    // The last argument adds a pause between opening and seeking. The list is compared whole, so
    // the order counts too: both marks must be set before the player starts.
    playClip(player, m_tree, QStringLiteral("lesson1"), 3, 5, true);
    QCOMPARE(player.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("open /data/music/lesson1.mp3"),
                                        QStringLiteral("pause"), QStringLiteral("seek 3"), QStringLiteral("end 5"),
                                        QStringLiteral("play")}));
    QCOMPARE(player.position(), 3.0);
    QVERIFY(player.isPlaying());

    // Cleared so that the second list holds the calls of the second clip alone; it still begins
    // with a stop.
    player.calls.clear();
    playClip(player, m_tree, QStringLiteral("lesson1"), 3, 5, false); // the exercises do not pause
    QCOMPARE(player.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("open /data/music/lesson1.mp3"),
                                        QStringLiteral("seek 3"), QStringLiteral("end 5"), QStringLiteral("play")}));
}

void ClipRulesTest::pollStopsAtTheEndMark_data()
{
    // The stopping tick is an index into the positions. In the first row 5 stands at index 3, so
    // the 5.02 after it is not reached.
    QTest::addColumn<QList<double>>("positions"); // one per tick
    QTest::addColumn<int>("stoppingTick");        // -1: never
    QTest::newRow("reaches 5 exactly") << QList<double>{3, 4, 4.99, 5, 5.02} << 3;
    // The position goes from 4.98 to 5.013 without being 5 at any tick, so the poll must stop at
    // or past the mark, not on equality.
    QTest::newRow("passes 5 between ticks") << QList<double>{3.5, 4.98, 5.013} << 2;
    QTest::newRow("4.99 does not stop") << QList<double>{3, 4.5, 4.99} << -1;
}

void ClipRulesTest::pollStopsAtTheEndMark()
{
    QFETCH(QList<double>, positions);
    QFETCH(int, stoppingTick);
    FakePlayer player;
    ClipPoll poll(player);
    playClip(player, m_tree, QStringLiteral("lesson1"), 3, 5, true);
    poll.start(5);
    for (int tick = 0; tick < positions.size(); ++tick) {
        player.setPositionFromTest(positions[tick]);
        const bool ended = poll.tick();
        // In the row with -1 no tick equals the stopping tick, so each tick must return false.
        QCOMPARE(ended, tick == stoppingTick);
        // The second condition is needed for -1, since every tick index is at least -1 and the
        // loop would otherwise expect a stop at once.
        if (tick >= stoppingTick && stoppingTick >= 0) {
            QVERIFY(!poll.isOn());
            QVERIFY(!player.isPlaying());
            break;
        }
        // Before the mark both must still be on: a poll that stopped the player early without
        // saying so would fail here.
        QVERIFY(poll.isOn());
        QVERIFY(player.isPlaying());
    }
}

void ClipRulesTest::endMarkZeroStopsOnTheFirstPoll()
{
    FakePlayer player;
    ClipPoll poll(player);
    // Start and end are both 0, so the position has reached the mark before anything plays. Zero
    // is an ordinary end mark here and does not mean "no end".
    playClip(player, m_tree, QStringLiteral("lesson1"), 0, 0, false);
    poll.start(0);
    QVERIFY(poll.tick());
    QVERIFY(!player.isPlaying());
    QVERIFY(!poll.tick()); // off now: nothing more happens
}

void ClipRulesTest::newClipReplacesThePlayingOne()
{
    FakePlayer player;
    ClipPoll poll(player);
    playClip(player, m_tree, QStringLiteral("lesson1"), 3, 5, true);
    poll.start(5);
    player.setPositionFromTest(4);
    // At 4 s the first clip is still running, so the second one really does interrupt it.
    QVERIFY(!poll.tick());

    player.calls.clear();
    playClip(player, m_tree, QStringLiteral("lesson2"), 10, 12, true);
    // Starting the poll again without stopping it must replace the old mark of 5 with 12.
    poll.start(12);
    QCOMPARE(player.calls.first(), QStringLiteral("stop")); // the first clip stops at once
    QCOMPARE(player.openedPath(), QStringLiteral("/data/music/lesson2.mp3"));
    QCOMPARE(player.position(), 10.0);
    QVERIFY(!poll.tick()); // 10 is past the old end mark but not the new one
    player.setPositionFromTest(12);
    QVERIFY(poll.tick());
}

void ClipRulesTest::marksPlayAsStored_data()
{
    // Marks are stored as text. The expected calls show the number read from it, so "2.040" comes
    // back as 2.04.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("whole seconds as ever") << "12" << "14" << QStringList{"seek 12", "end 14"};
    QTest::newRow("halves are kept") << "12.5" << "13.5" << QStringList{"seek 12.5", "end 13.5"};
    QTest::newRow("milliseconds of a made course") << "2.040" << "3.615" << QStringList{"seek 2.04", "end 3.615"};
    QTest::newRow("blanks around") << " 7 " << "8.25 " << QStringList{"seek 7", "end 8.25"};
    QTest::newRow("not a number counts as 0") << "abc" << "" << QStringList{"seek 0", "end 0"};
}

void ClipRulesTest::marksPlayAsStored()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, marks);
    FakePlayer player;
    playClip(player, m_tree, QStringLiteral("lesson1"), markSeconds(start), markSeconds(end), false);
    // Without the pause the calls are stop, open, seek, end and play, so the two from index 2 are
    // the marks. Passing true to playClip would shift them by one.
    QCOMPARE(player.calls.mid(2, 2), marks);
}

// A made course's recording keeps its own format; an .mp3 of the same name comes first.
void ClipRulesTest::recordingOfAnotherFormatIsFound()
{
    // This test needs a real folder, because the answer depends on which files exist.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("music")));
    const DataTree tree(dir.path());
    // Opening for writing is enough to create an empty file; its content plays no part in the
    // choice.
    const auto touch = [&](const QString &name) {
        QFile f(tree.path(QStringLiteral("music/") + name));
        return f.open(QIODevice::WriteOnly);
    };
    // With no file there, the answer is still a path, the one ending in .mp3.
    QCOMPARE(*tree.recording(QStringLiteral("mine")), tree.path(QStringLiteral("music/mine.mp3"))); // none yet
    QVERIFY(touch(QStringLiteral("mine.flac")));
    QCOMPARE(*tree.recording(QStringLiteral("mine")), tree.path(QStringLiteral("music/mine.flac")));
    // The files pile up, so each step adds a stronger rival: .ogg wins over the .flac already
    // there, and .mp3 then wins over both.
    QVERIFY(touch(QStringLiteral("mine.ogg")));
    QCOMPARE(*tree.recording(QStringLiteral("mine")), tree.path(QStringLiteral("music/mine.ogg")));
    QVERIFY(touch(QStringLiteral("mine.mp3")));
    QCOMPARE(*tree.recording(QStringLiteral("mine")), tree.path(QStringLiteral("music/mine.mp3")));
}

void ClipRulesTest::recordingNameLeavingTheMusicFolderIsNotOpened_data()
{
    // A name is joined to the music folder, so separators of either kind, a parent folder and an
    // absolute path must each be refused.
    QTest::addColumn<QString>("sound");
    QTest::newRow("separator") << QStringLiteral("sub/lesson1");
    QTest::newRow("backslash") << QStringLiteral("sub\\lesson1");
    QTest::newRow("parent folder") << QStringLiteral("..");
    QTest::newRow("absolute path") << QStringLiteral("/etc/passwd");
}

void ClipRulesTest::recordingNameLeavingTheMusicFolderIsNotOpened()
{
    QFETCH(QString, sound);
    FakePlayer player;
    ClipPoll poll(player);
    // The spy must be attached before playClip, which reports the bad name while it runs.
    QSignalSpy failed(&player, &Player::problem);
    playClip(player, m_tree, sound, 3, 5, false);
    // Started as a caller would, without knowing that the clip failed; the tick below must then
    // end it although no position near 5 was set.
    poll.start(5);
    QVERIFY(player.openedPath().isEmpty());
    QCOMPARE(failed.count(), 1);
    QVERIFY(!player.isPlaying());
    QVERIFY(poll.tick()); // the clip ends at once
}

void ClipRulesTest::effectsFollowTheProgramsCodesAndTheSwitch_data()
{
    // The trainer and the reader have effect tables of their own: 64 sounds in the trainer and is
    // silent in the reader. A code missing from the table plays nothing and is no error.
    QTest::addColumn<bool>("trainer");
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("played"); // empty: nothing
    QTest::newRow("trainer, 64") << true << true << 64 << QStringLiteral("/data/music/WordRight.wav");
    QTest::newRow("mini reader, 64") << false << true << 64 << QString();
    QTest::newRow("mini reader, 61") << false << true << 61 << QStringLiteral("/data/music/Clique.wav");
    QTest::newRow("trainer, 66") << true << true << 66 << QStringLiteral("/data/music/zhongba.wav");
    QTest::newRow("trainer, unknown 60") << true << true << 60 << QString();
    QTest::newRow("switch off") << true << false << 63 << QString();
}

void ClipRulesTest::effectsFollowTheProgramsCodesAndTheSwitch()
{
    QFETCH(bool, trainer);
    QFETCH(bool, soundOn);
    QFETCH(int, code);
    QFETCH(QString, played);
    // Declared before Effects, which is given a pointer to it, so that it is destroyed after it.
    RecordingEffectOutput output;
    Effects effects(m_tree, trainer ? Effects::trainerEffects() : Effects::readerEffects(), &output);
    effects.setSoundOn(soundOn);
    effects.play(Effect(code)); // also a code that no Effect names
    QCOMPARE(output.played, played.isEmpty() ? QStringList() : QStringList{played});
}

QTEST_GUILESS_MAIN(ClipRulesTest)
#include "tst_cliprules.moc"
