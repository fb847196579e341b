/*
 * Drives a ReadingLoop by hand, with a fake player, an in-memory word list and recorded sound
 * effects, so no real time passes and no audio is needed. A test starts the loop by a click or by
 * follow-reading, moves the fake player's position, and calls pollTick and pauseTick where timers
 * would. While a clip plays the poll is on; at the end mark the pause takes over, and its last
 * tick starts the next play, the next row or nothing. Most results are read from the player's call
 * log, turned into a trace such as "w1 . . w2 . .", where each dot is one pause tick.
 */
#include "core/base/datatree.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "core/exercise/readingloop.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace wf;

namespace {

// A word list in memory: row n plays recording "w<n>" from second n*10 to n*10+2.
class MemoryList : public ReadingList
{
public:
    explicit MemoryList(int rows)
    {
        for (int n = 1; n <= rows; ++n)
            items.append({QStringLiteral("w%1").arg(n), QString::number(n * 10), QString::number(n * 10 + 2)});
    }
    int rowCount() const override { return int(items.size()); }
    // Rows count from 1, so row 1 is items[0]. Row 0 and rowCount() + 1 lie outside the list, and
    // nothing here guards against them: the loop has to check rowCount() before it asks.
    Row row(int n) const override { return items.at(n - 1); }
    void showRow(int n) override { shown = n; }
    QList<Row> items;
    // The row last passed to showRow. Rows start at 1, so 0 can stand for none shown, and tests
    // set it back to 0 to see whether the next command shows a row.
    int shown = 0;
};

// One loop with everything it works on. The members refer to one another: effects holds the
// address of sounds, and loop is given player, effects and list. Members are built in the order of
// their declaration and destroyed in reverse, so loop has to stay declared after the objects it
// uses.
struct Rig
{
    explicit Rig(int rows, ReadingLoop::Style style = ReadingLoop::trainerStyle())
        : list(rows)
        , effects(DataTree(QStringLiteral("/tree")), Effects::trainerEffects(), &sounds)
        , loop(player, DataTree(QStringLiteral("/tree")), &effects, style)
    {
        // Effects are recorded in sounds.played, which the style test compares name by name; the
        // sound is switched on here so that the lists there are not empty for want of it.
        effects.setSoundOn(true);
        loop.setList(&list);
    }

    // Names of the recordings opened since the last call.
    QStringList opened()
    {
        // Goes on from seen, the index of the first call not yet looked at, so each open is
        // reported once. A test that wants only later opens calls this first and drops the result.
        // "open /tree/music/w2.mp3" gives "w2"; a bare "open " is five characters long and gives
        // "-".
        QStringList out;
        for (; seen < player.calls.size(); ++seen)
            if (player.calls.at(seen).startsWith(QLatin1String("open ")))
                out << (player.calls.at(seen).size() > 5 ? QFileInfo(player.calls.at(seen).mid(5)).completeBaseName()
                                                         : QStringLiteral("-")); // no file given
        return out;
    }

    // Lets the loop run by itself: every clip plays to its end mark; each pause tick is a ".".
    QString run(int maxSteps = 500)
    {
        // Begins with the clips opened before the call, so the "w1" opened by startReading is part
        // of the trace unless opened() has already taken it.
        QStringList trace = opened();
        // Ends when neither poll nor pause is on: at rest, after a stop, or during a shadowing
        // hold. maxSteps keeps a loop that never comes to rest from hanging the test; its overlong
        // trace then fails the comparison.
        for (int i = 0; i < maxSteps && (loop.pollOn() || loop.pauseOn()); ++i) {
            if (loop.pollOn()) {
                player.moveToEndMark();
                loop.pollTick();
            } else {
                loop.pauseTick();
                trace << QStringLiteral(".");
            }
            trace << opened();
        }
        return trace.join(QLatin1Char(' '));
    }

    FakePlayer player;
    MemoryList list;
    RecordingEffectOutput sounds;
    Effects effects;
    ReadingLoop loop;
    int seen = 0;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for its
// namesake, which then runs once per row. Each test body builds its own Rig, so no state passes
// from one to the next.
class TestReadingLoop : public QObject
{
    Q_OBJECT
private slots:
    void followReadingReadsEveryRowInTurn_data();
    void followReadingReadsEveryRowInTurn();
    void endPollWaitsForTheEndMark();
    void clickDuringAPauseStartsTheWordAtOnce();
    void settersKeepTheirBounds_data();
    void settersKeepTheirBounds();
    void brokenOffPauseKeepsItsCount();
    void marksPlayAsStored();
    void missingRecordingDoesNotStall();
    void everyStopSwitchesTheEndPollOff_data();
    void everyStopSwitchesTheEndPollOff();
    void stylesDifferWhereTheProgramsDiffer();
    void emptyListReadsNothing();
    void timersFollowTheLoop_data();
    void timersFollowTheLoop();
    void stepsStayInsideTheListWhileStopped_data();
    void stepsStayInsideTheListWhileStopped();
    void shadowingHoldsAfterEveryClip();
};

void TestReadingLoop::followReadingReadsEveryRowInTurn_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cishu");
    QTest::addColumn<int>("miao");
    QTest::addColumn<QString>("trace");
    // A pause takes one tick more than miao: two dots for 1, four dots for 3. The pause also
    // follows the last play of the last row, so a trace ends in dots.
    QTest::newRow("once each, shortest pause") << 3 << 1 << 1 << "w1 . . w2 . . w3 . .";
    QTest::newRow("three plays each") << 2 << 3 << 1 << "w1 . . w1 . . w1 . . w2 . . w2 . . w2 . .";
    QTest::newRow("longer pause") << 2 << 1 << 3 << "w1 . . . . w2 . . . .";
    QTest::newRow("single row") << 1 << 2 << 1 << "w1 . . w1 . .";
}

void TestReadingLoop::followReadingReadsEveryRowInTurn()
{
    QFETCH(int, rows);
    QFETCH(int, cishu);
    QFETCH(int, miao);
    QFETCH(QString, trace);
    Rig rig(rows);
    rig.loop.setCishu(cishu);
    rig.loop.setMiao(miao);
    rig.list.shown = 0;

    rig.loop.startReading();
    QVERIFY(rig.loop.gendu());
    QCOMPARE(rig.list.shown, 1);
    QCOMPARE(rig.run(), trace);

    // At rest on the last row: nothing runs, the last row stays on show, follow-reading stays on.
    QVERIFY(!rig.loop.pollOn());
    QVERIFY(!rig.loop.pauseOn());
    QCOMPARE(rig.loop.curword(), rows);
    QCOMPARE(rig.list.shown, rows);
    QVERIFY(rig.loop.gendu());
    // The play count is back at 1 after the last row, even where cishu was 3, so a finished
    // reading leaves no count behind for the next one.
    QCOMPARE(rig.loop.playedtimes(), 1);

    // Starting again reads from row 1, wherever the reading was.
    rig.loop.startReading();
    QCOMPARE(rig.opened(), QStringList{QStringLiteral("w1")});
}

void TestReadingLoop::endPollWaitsForTheEndMark()
{
    Rig rig(2);
    rig.loop.clickRow(2); // clip 20..22
    rig.player.setPositionFromTest(21.9);
    // 21.9 is short of the mark at 22, so the clip plays on; 22.0 exactly counts as reached. That
    // tick stops the player, switches the poll off and starts the pause together.
    rig.loop.pollTick();
    QVERIFY(rig.loop.pollOn());
    QVERIFY(rig.player.isPlaying());
    rig.player.setPositionFromTest(22.0);
    rig.loop.pollTick();
    QVERIFY(!rig.loop.pollOn());
    QVERIFY(rig.loop.pauseOn());
    QVERIFY(!rig.player.isPlaying());
}

void TestReadingLoop::clickDuringAPauseStartsTheWordAtOnce()
{
    Rig rig(3);
    rig.loop.setCishu(2);
    rig.loop.clickRow(1);
    rig.player.moveToEndMark();
    rig.loop.pollTick();
    rig.loop.pauseTick(); // the pause is half way
    // Drops the "w1" from the first click, so that the check below sees only what the second click
    // opens.
    rig.opened();

    rig.loop.clickRow(3);
    QCOMPARE(rig.opened(), QStringList{QStringLiteral("w3")});
    QCOMPARE(rig.list.shown, 3);
    QVERIFY(rig.loop.pauseOn()); // a click leaves the running pause alone

    // The pause completes while the clicked word plays: the word starts again as its second play.
    rig.loop.pauseTick();
    QCOMPARE(rig.opened(), QStringList{QStringLiteral("w3")});
    QCOMPARE(rig.loop.playedtimes(), 2);
    QVERIFY(!rig.loop.pauseOn());
    // With cishu 2 the second play is the last one. Its pause runs its two ticks and then nothing
    // opens, because a clicked word is repeated but does not lead on to the next row.
    QCOMPARE(rig.run(), QStringLiteral(". ."));
    QCOMPARE(rig.loop.curword(), 3);
    QVERIFY(!rig.loop.gendu());
}

void TestReadingLoop::settersKeepTheirBounds_data()
{
    using Step = ReadingLoop::Step;
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result"); // 0: nothing changes
    QTest::newRow("15 raised") << Step::Up << "15" << 16;
    QTest::newRow("16 not raised") << Step::Up << "16" << 0;
    QTest::newRow("2 lowered") << Step::Down << "2" << 1;
    QTest::newRow("1 not lowered") << Step::Down << "1" << 0;
    QTest::newRow("typed 40 raised") << Step::Up << "40" << 0;
    // Each direction checks only its own bound: 40 may not go up, being past 16, but it may come
    // down to 39, which is still above 16.
    QTest::newRow("typed 40 lowered") << Step::Down << "40" << 39;
    QTest::newRow("not a number") << Step::Up << "x" << 0;
    QTest::newRow("empty box") << Step::Down << "" << 0;
}

void TestReadingLoop::settersKeepTheirBounds()
{
    QFETCH(ReadingLoop::Step, step);
    QFETCH(QString, typed);
    QFETCH(int, result);
    Rig rig(1);
    // Two different values, neither of which is a result in the table. A step counts from the
    // typed text and not from these: "15" raised gives 16 for both. After a refused step they must
    // still be 5 and 7.
    rig.loop.setCishu(5);
    rig.loop.setMiao(7);

    const auto cishu = rig.loop.stepCishu(step, typed);
    const auto miao = rig.loop.stepMiao(step, typed);
    QCOMPARE(cishu.value_or(0), result);
    QCOMPARE(miao.value_or(0), result);
    QCOMPARE(rig.loop.cishu(), result ? result : 5);
    QCOMPARE(rig.loop.miao(), result ? result : 7);
}

void TestReadingLoop::brokenOffPauseKeepsItsCount()
{
    Rig rig(2);
    rig.loop.setMiao(3);
    rig.loop.clickRow(1);
    rig.player.moveToEndMark();
    rig.loop.pollTick();
    rig.loop.pauseTick();
    rig.loop.pauseTick();
    rig.loop.stop();
    // With miao 3 a whole pause is four ticks. Two were counted before the stop, and the stop
    // keeps that count, so two are left for the next pause; finishing that one clears the count,
    // and the pause after it has four again.
    QCOMPARE(rig.loop.pausetick(), 2);
    QVERIFY(!rig.loop.pauseOn());

    // The next pause is shorter by the two ticks counted before; the one after is whole again.
    rig.opened();
    rig.loop.clickRow(2);
    QCOMPARE(rig.run(), QStringLiteral("w2 . ."));
    rig.loop.clickRow(2);
    QCOMPARE(rig.run(), QStringLiteral("w2 . . . ."));
}

// Marks are used as stored: a made course's "12.5" plays from 12.5 s; the poll ends at 13.5 s.
void TestReadingLoop::marksPlayAsStored()
{
    Rig rig(1);
    rig.list.items[0].start = QStringLiteral("12.5");
    rig.list.items[0].end = QStringLiteral("13.500");
    rig.loop.clickRow(1);
    QCOMPARE(rig.loop.clipstart(), 12.5);
    QCOMPARE(rig.loop.clipend(), 13.5);
    // The marks reach the player as numbers, so the stored "13.500" is logged as "end 13.5",
    // without its trailing zeros.
    QVERIFY(rig.player.calls.contains(QStringLiteral("seek 12.5")));
    QVERIFY(rig.player.calls.contains(QStringLiteral("end 13.5")));
}

void TestReadingLoop::missingRecordingDoesNotStall()
{
    Rig rig(3);
    // The two ways a clip can be missing: row 2 names a file that the player fails to open, row 3
    // names no file. Both still get an entry in the call log and a normal pause, so the reading
    // moves on, and each emits problem once.
    rig.player.failOpensOf(QStringLiteral("/tree/music/w2.mp3"));
    rig.list.items[2].sound.clear(); // a row without a recording
    QSignalSpy problems(&rig.loop, &ReadingLoop::problem);

    rig.loop.startReading();
    QCOMPARE(rig.run(), QStringLiteral("w1 . . w2 . . - . ."));
    QCOMPARE(rig.loop.curword(), 3);
    QCOMPARE(problems.size(), 2);
    QVERIFY(problems.at(0).at(0).toString().contains(QLatin1String("w2.mp3")));
    QCOMPARE(problems.at(1).at(0).toString(), QStringLiteral("这个词没有录音。"));
}

void TestReadingLoop::everyStopSwitchesTheEndPollOff_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("listen mode") << 0;
    QTest::newRow("halt") << 1;
    QTest::newRow("new list") << 2;
}

void TestReadingLoop::everyStopSwitchesTheEndPollOff()
{
    QFETCH(int, command);
    Rig rig(3);
    rig.loop.setCishu(2);
    rig.loop.startReading();
    // The spy is made after startReading, so it misses the poll being switched on and counts only
    // what the stop does: one signal, with false.
    QSignalSpy poll(&rig.loop, &ReadingLoop::pollTimerChanged);

    if (command == 0)
        rig.loop.stop();
    else if (command == 1)
        rig.loop.halt();
    else
        rig.loop.restart();
    QVERIFY(!rig.player.isPlaying());
    QVERIFY(!rig.loop.pollOn());
    QVERIFY(!rig.loop.pauseOn());
    QVERIFY(!rig.loop.gendu());
    QCOMPARE(poll.size(), 1);
    QCOMPARE(poll.at(0).at(0).toBool(), false);

    // Another clip on the same player (an exercise) reaching its end starts no reading pause.
    rig.opened();
    // Far past the end mark of w1, so only the poll being off can keep this tick from starting a
    // pause. With cishu 2, a pause started by mistake would lead to a second play.
    rig.player.setPositionFromTest(1000);
    rig.loop.pollTick();
    rig.loop.pauseTick();
    QVERIFY(!rig.loop.pauseOn());
    QVERIFY(rig.opened().isEmpty());
}

void TestReadingLoop::stylesDifferWhereTheProgramsDiffer()
{
    const QString effectDir = QStringLiteral("/tree/music/");
    // Searches backwards for the latest open and tells whether a pause is the very next call. It
    // therefore judges only the last clip started, and gives false if nothing was opened.
    const auto pausesBeforeSeek = [](const QStringList &calls) {
        for (qsizetype i = calls.size() - 1; i >= 0; --i)
            if (calls.at(i).startsWith(QLatin1String("open ")))
                return i + 1 < calls.size() && calls.at(i + 1) == QLatin1String("pause");
        return false;
    };

    Rig trainer(2);
    trainer.loop.startReading();
    QVERIFY(!pausesBeforeSeek(trainer.player.calls)); // only a click pauses in the trainer
    QCOMPARE(trainer.sounds.played, QStringList{effectDir + "click.wav"});
    trainer.loop.clickRow(2);
    QVERIFY(pausesBeforeSeek(trainer.player.calls));

    Rig reader(2, ReadingLoop::readerStyle());
    reader.loop.startReading();
    QVERIFY(pausesBeforeSeek(reader.player.calls));
    QCOMPARE(reader.sounds.played, (QStringList{effectDir + "click.wav", effectDir + "Clique.wav"}));
    reader.player.moveToEndMark();
    reader.loop.pollTick();
    reader.loop.pauseTick();
    // The second tick completes the shortest pause, so row 2 is opened by the loop and not by a
    // command. The reader's style pauses there too.
    reader.loop.pauseTick(); // next row, played by the loop itself
    QVERIFY(pausesBeforeSeek(reader.player.calls));

    reader.sounds.played.clear();
    reader.loop.halt();
    QVERIFY(reader.sounds.played.isEmpty());
}

void TestReadingLoop::emptyListReadsNothing()
{
    Rig rig(0);
    rig.loop.startReading();
    // Row 1 doesn't exist here, and asking MemoryList for it would read outside its items, so the
    // loop has to turn the click down before it fetches the row.
    rig.loop.clickRow(1);
    rig.loop.restart();
    QCOMPARE(rig.run(), QString());
    QVERIFY(!rig.loop.pollOn());
    QVERIFY(!rig.loop.pauseOn());
    QCOMPARE(rig.list.shown, 0);
}

void TestReadingLoop::timersFollowTheLoop_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("trainer") << false;
    QTest::newRow("mini reader") << true;
}

void TestReadingLoop::timersFollowTheLoop()
{
    QFETCH(bool, reader);
    const auto style = reader ? ReadingLoop::readerStyle() : ReadingLoop::trainerStyle();
    Rig rig(2, style);
    auto *timers = new ReadingTimers(rig.loop);
    const QList<QTimer *> both = timers->findChildren<QTimer *>();
    QCOMPARE(both.size(), 2);
    // The two timers carry no names, so they are told apart by their interval: the one with
    // PausePeriodMs is the pause timer. This needs a poll period that differs from PausePeriodMs
    // in both styles.
    QTimer *poll = both.at(0)->interval() == ReadingLoop::PausePeriodMs ? both.at(1) : both.at(0);
    QTimer *pause = poll == both.at(0) ? both.at(1) : both.at(0);
    QCOMPARE(poll->interval(), style.pollPeriodMs);

    rig.loop.clickRow(1);
    QVERIFY(poll->isActive());
    QVERIFY(!pause->isActive());
    rig.player.moveToEndMark();
    // The ticks are called directly and no event loop runs in between, so the timers never fire
    // here; only whether they are active is checked.
    rig.loop.pollTick();
    QVERIFY(!poll->isActive());
    QVERIFY(pause->isActive());
    rig.loop.stop();
    QVERIFY(!poll->isActive());
    QVERIFY(!pause->isActive());
}

void TestReadingLoop::stepsStayInsideTheListWhileStopped_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<int>("shown"); // 0: no row shown, nothing read on release

    QTest::newRow("down") << 4 << 2 << 1 << false << 3;
    QTest::newRow("up") << 4 << 2 << -1 << false << 1;
    // A step past either end stays on the end row, which is shown again and read on release: row 1
    // with step -1 gives 1, not 0.
    QTest::newRow("up on the first row") << 4 << 1 << -1 << false << 1;
    QTest::newRow("down on the last row") << 4 << 4 << 1 << false << 4;
    QTest::newRow("while reading") << 4 << 2 << 1 << true << 0;
    QTest::newRow("empty list") << 0 << 0 << 1 << false << 0;
}

void TestReadingLoop::stepsStayInsideTheListWhileStopped()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(int, step);
    QFETCH(bool, reading);
    QFETCH(int, shown);

    Rig rig(rows, ReadingLoop::readerStyle());
    if (reading)
        rig.loop.startReading();
    rig.opened();
    rig.list.shown = 0;
    rig.loop.stepSelection(selected, step);
    QCOMPARE(rig.list.shown, shown);
    // Moving the selection only shows the row; the recording opens on release. Where no row was
    // shown, the release still passes the selected row, which proves that it is ignored while
    // reading and not just for want of a row.
    rig.loop.stepReleased(shown ? shown : selected);
    QCOMPARE(rig.opened(), shown ? QStringList{QStringLiteral("w%1").arg(shown)} : QStringList());
}

// Starts a QCoreApplication without a GUI, which the QTimers need. The shadowing test is defined
// below this point but runs like the others, because its slot is declared in the class.
QTEST_GUILESS_MAIN(TestReadingLoop)
#include "tst_readingloop.moc"

// With shadowing on, every clip of follow-reading holds the reading until the learner has spoken;
// the pause follows then. A stop or a click ends a hold; switching shadowing off goes on reading.
void TestReadingLoop::shadowingHoldsAfterEveryClip()
{
    Rig rig(2);
    rig.loop.setCishu(2);
    rig.loop.setHoldAfterClip(true);
    QSignalSpy held(&rig.loop, &ReadingLoop::clipHeld);
    QSignalSpy dropped(&rig.loop, &ReadingLoop::holdDropped);
    rig.loop.startReading();
    QString trace = rig.run();
    for (int hold = 0; hold < 4; ++hold) {
        // run() came back because a hold leaves both poll and pause off. Two rows with two plays
        // each make four holds, and each resumeAfterHold lets the pause and the next clip run up
        // to the next hold.
        QVERIFY(rig.loop.holding());
        QVERIFY(!rig.loop.pauseOn() && !rig.loop.pollOn()); // nothing runs while the learner speaks
        trace += QStringLiteral(" | ");
        rig.loop.resumeAfterHold();
        trace += rig.run();
    }
    QCOMPARE(trace, QStringLiteral("w1 | . . w1 | . . w2 | . . w2 | . ."));
    QCOMPARE(held.count(), 4);
    QCOMPARE(dropped.count(), 0);
    rig.loop.resumeAfterHold(); // no hold: nothing happens
    QVERIFY(!rig.loop.pauseOn());

    // A listening click holds nothing; a stop during a hold drops it.
    rig.loop.clickRow(1);
    // The clicked word plays twice with its pauses and the count of holds stays at 4: only
    // follow-reading holds, even though shadowing is still on.
    rig.run();
    QCOMPARE(held.count(), 4);
    rig.loop.startReading();
    rig.run();
    QVERIFY(rig.loop.holding());
    rig.loop.stop();
    QVERIFY(!rig.loop.holding() && !rig.loop.pauseOn());
    QCOMPARE(dropped.count(), 1);

    // Switched off during a hold: the pause runs and the reading goes on without holding.
    rig.opened();
    rig.loop.startReading();
    rig.run();
    QVERIFY(rig.loop.holding());
    rig.loop.setHoldAfterClip(false);
    QVERIFY(rig.loop.pauseOn());
    // The run before the switch has already taken the first "w1", so this trace starts with the
    // pause after it. The three plays left then follow without a hold.
    QCOMPARE(rig.run(), QStringLiteral(". . w1 . . w2 . . w2 . ."));
}
