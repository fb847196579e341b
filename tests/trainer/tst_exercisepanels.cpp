// The exercise panels and the results window as a learner uses them: real windows offscreen on a
// copy of the demo data tree, driven by mouse clicks and typed keys; the database is checked after
// each step. Set WF_SHOT_DIR to a folder to get pictures of the panels during the runs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <csignal>
#include <sys/resource.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLabel>

#include "core/daily/historywrites.h"
#include "core/history/history.h"
#include "core/db/answerwriter.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "trainer/dictationpanel.h"
#include "trainer/exercisepanel.h"
#include "trainer/exercises.h"
#include "trainer/gamepanel.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "ui/skin/skinform.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "support/demotree.h"
#include "support/shot.h"
#include "support/sqlfile.h"

using namespace wf;
using namespace wf::testing;

namespace {

// A stand-in for the main window: the exercises on a 1024 x 768 window with their panels at their
// place, over a copy of the demo tree, with the fake player and recorded effects.
struct Host
{
    // queued: answers are stored through a writer, as in the main window.
    explicit Host(bool queued = false)
    {
        // The form gives two measures: its size becomes the window's size, and its content place
        // is where the exercise panels are put. Loading it first keeps the geometry here the same
        // as the skin's.
        const SkinForm mainForm = SkinForm::load(QStringLiteral("main"));
        root = dir.path();
        // The copy takes data and pic, no music folder, so a clip such as music/dext1.mp3 is
        // checked as a path on the fake player. ok collects the outcome of the copy and of both
        // open() calls; a failed copy skips the opening, and init() turns a false ok into a failed
        // test.
        ok = copyDemoFolders(root, {"data", "pic"});
        // The tree has to point at the copy before the writer, the effects and the context take
        // it; until this line the member is a default DataTree without the copied folders behind
        // it.
        tree = DataTree(root);
        if (queued) {
            writer = std::make_unique<AnswerWriter>(tree);
            // The writer learns how to do the history writes before either database is given the
            // writer, so no review or run can be queued that it does not know how to store.
            writer->setHistoryKinds(historyWriteKinds(tree.historyDatabase()));
            words.setAnswerWriter(writer.get());
            practice.setAnswerWriter(writer.get());
        }
        effects = std::make_unique<Effects>(tree, Effects::trainerEffects(), &sounds);
        effects->setSoundOn(true);
        ok = ok && words.open(tree.wordDatabase()) && practice.open(tree.practiceDatabase());
        window.resize(mainForm.size());
        TrainerContext ctx;
        ctx.tree = tree;
        ctx.words = &words;
        ctx.practice = &practice;
        // Without queued this is a null pointer. The tests on such a host read the database file
        // right after a click and expect the answer there, while the tests on a queued host wait
        // for the writer to finish.
        ctx.answers = writer.get();
        ctx.player = &player;
        ctx.effects = effects.get();
        ctx.mainWindow = &window;
        // The course is fixed, so every set id in the tests is dext1 followed by the name of the
        // exercise, such as dext1中选日单词 in the practice database or dext1单词 in the word database.
        ctx.courseKey = [] { return QStringLiteral("dext1"); };
        ctx.setTitle = [this](const QString &t) { title = t; };
        // Tips are collected rather than shown. An empty list at the end of a test therefore means
        // that no trouble was reported to the learner, and a size of 1 means that it was said
        // once.
        ctx.showTip = [this](const QString &t) { tips << t; };
        exercises = std::make_unique<Exercises>(ctx, &window, mainForm.place(QStringLiteral("content")));
        window.show();
    }

    QStringList effectFiles() const
    {
        // File names without their folders, in the order played, so that last() is the sound of
        // the latest action.
        QStringList out;
        for (const QString &p : sounds.played)
            out << QFileInfo(p).fileName();
        return out;
    }

    QString stored(const QString &file, const QString &table, const QString &setId, const QString &idd) const
    {
        // The text has the form answer|verdict, such as 您未做此题|? for a row without an answer.
        // value(0) gives an empty string when no row matches, so a wrong set id or idd shows up as
        // a failed comparison and not as an index out of range.
        return storedAnswers(file, table, setId, idd).value(0);
    }
    QStringList distinctAnswers(const QString &file, const QString &table, const QString &setId) const
    {
        // After a reset the 24 rows of a set all hold the same text, so the list shrinks to one
        // entry. A single row left unreset would add a second entry and fail the comparison.
        QStringList all = storedAnswers(file, table, setId);
        all.removeDuplicates();
        return all;
    }

    // The order of these members is the order of building and, backwards, of tearing down. The
    // folder comes first so that it is deleted after everything that works on its files. The
    // sounds outlive the effects that play into them, and the writer outlives the two databases
    // that hold a pointer to it.
    QTemporaryDir dir;
    QString root;
    bool ok = false;
    DataTree tree;
    RecordingEffectOutput sounds;
    std::unique_ptr<Effects> effects;
    FakePlayer player;
    std::unique_ptr<AnswerWriter> writer;
    LessonDb words;
    LessonDb practice;
    QWidget window;
    std::unique_ptr<Exercises> exercises; // goes before the window, as in the main window
    QString title;
    QStringList tips;
};

void click(QWidget *w)
{
    // A control that a learner could not click fails the test here, by its object name. The macro
    // returns from this helper alone, so the calling test goes on with its next line and may
    // report follow-up failures.
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName() + " cannot be clicked"));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Japanese text reaches the box as an input method's commit, as it does from a desktop input method.
void commitText(QWidget *w, const QString &text)
{
    // The event carries a commit text and no composition text, so it also ends a composition that
    // is open in the box. sendEvent() delivers it before returning, and the caller can read the
    // new text at once.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// A key as the window system gives it: through the shortcuts, then to the focused control.
void press(QWidget &window, int key, Qt::KeyboardModifiers modifiers = {})
{
    // The event goes to the window's handle and not to a widget, which is what lets shortcuts see
    // it first. The key is a plain int so that callers can count on from a key, as Qt::Key_1 +
    // target does.
    QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
}

int rightIndex(LessonDb &db)
{
    // The field holds the letter of the right option, so "c" gives 2 and the control is
    // xuantext(2). The answer is for the current row: read it before anything moves to the next
    // question. A letter outside a to d gives -1, which names no control.
    return QStringLiteral("abcd").indexOf(db.field("xuanxiang"));
}

// The review log as "course|word|rating", oldest first.
QStringList reviewRows(const DataTree &tree)
{
    // The history file need not exist before the first review. Taking that as an empty log lets a
    // test compare with QStringList() at any moment of a run.
    if (!QFileInfo::exists(tree.historyDatabase()))
        return {};
    // A row reads like dext1|word|3. The rowid gives the order of writing, which the tests rely on
    // when one word has several ratings.
    return queryColumn(tree.historyDatabase(), "SELECT course || '|' || word || '|' || rating FROM reviews ORDER BY rowid");
}

} // namespace

// Every test function and every data row gets its own Host, and with it a fresh copy of the data,
// so tests may change, lock or delete files without touching each other. Tests that need the
// queued writer replace the host as their first step. The panels' controls are found by their
// object names through part().
class TestExercisePanels : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls this before each test function and again before each data row. A failed
        // check here skips the test function, so the tests may take the host and its open
        // databases for granted.
        host = std::make_unique<Host>();
        QVERIFY2(host->ok, "the demo data tree is missing next to the tests");
        QVERIFY(QTest::qWaitForWindowExposed(&host->window));
    }
    // Runs after a failed test too, so the windows, the databases and the temporary folder of one
    // test are gone before the next host is made.
    void cleanup() { host.reset(); }

    // One full round on the choice panel: right, wrong and right again, then handing in, the
    // results and the reset on closing. The host has no writer, so each stored answer is checked
    // straight after its click.
    void practiceRunToResultsAndBack()
    {
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString set = "dext1中选日单词";
        const QString db = host->tree.practiceDatabase();
        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        QVERIFY(p.isVisible());
        QCOMPARE(p.part<QLabel>("lxcountlabel")->text(), "24");
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "1");
        // Before the start the panel shows the first question but takes no answer: options,
        // hand-in, next and sound are all off. The sound button stays off because this direction
        // asks by text.
        QVERIFY(!p.part<ClickLabel>("xuantext(0)")->isEnabled());
        QVERIFY(!p.part<ButtonEx>("jiaojuanbtn")->isEnabled());
        QVERIFY(!p.part<ButtonEx>("nextbtn")->isEnabled());
        QVERIFY(!p.part<ButtonEx>("soundbtn")->isEnabled());
        QCOMPARE(p.part<QLineEdit>("timutext")->text(), host->practice.field("timu"));
        QCOMPARE(p.part<ClickLabel>("xuantext(0)")->cursor().shape(), Qt::BitmapCursor);

        click(p.part<ButtonEx>("startbtn"));
        QVERIFY(p.part<ClickLabel>("xuantext(0)")->isEnabled());
        QVERIFY(!p.part<ButtonEx>("startbtn")->isEnabled());
        QVERIFY(!p.part<QCheckBox>("luancheck")->isVisible());
        shot(&p, "practice-question");

        // Question 1 right; the automatic advance comes from the real timer.
        const QString idd1 = host->practice.field("idd");
        // The row's id, the right option and its text are read before the click, because the
        // automatic advance moves the current row on and the same calls would then describe
        // question 2.
        const int r1 = rightIndex(host->practice);
        const QString right1 = p.part<ClickLabel>(QString("xuantext(%1)").arg(r1))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(r1)));
        QVERIFY(p.part<QLabel>("duicuomag1")->isVisible());
        QVERIFY(!p.part<QLabel>("duicuomag1")->pixmap().isNull());
        QVERIFY(!p.part<ClickLabel>("xuantext(0)")->isEnabled());
        QCOMPARE(host->stored(db, "lianxi", set, idd1), right1 + "|正确");
        // QTRY_COMPARE runs the event loop while it waits, which lets the advance timer fire. The
        // checks above run without such a wait and so still see question 1 with its mark.
        QTRY_COMPARE(p.part<QLabel>("lxlistlabel")->text(), QString("2"));
        QVERIFY(!p.part<QLabel>("duicuomag1")->isVisible());

        // Question 2 wrong: the right answer shows in red.
        const QString idd2 = host->practice.field("idd");
        // The option after the right one, wrapping round: right at 3 gives (3 + 1) % 4 = 0. The
        // result stays within the four options and is never the right one.
        const int wrong2 = (rightIndex(host->practice) + 1) % 4;
        const QString chosen2 = p.part<ClickLabel>(QString("xuantext(%1)").arg(wrong2))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(wrong2)));
        QVERIFY(p.part<QLabel>("zhengdalabel")->isVisible());
        QCOMPARE(p.part<QLabel>("zhengdalabel")->text(), host->practice.field("daan"));
        QCOMPARE(host->stored(db, "lianxi", set, idd2), chosen2 + "|错误");
        shot(&p, "practice-wrong");

        // Automatic advance off: the next button moves on.
        click(p.part<QCheckBox>("xuanzecheck2"));
        // With the automatic advance off and question 2 already answered, the next button is the
        // way on and has to be enabled at once.
        QVERIFY(p.part<ButtonEx>("nextbtn")->isEnabled());
        click(p.part<ButtonEx>("nextbtn"));
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "3");
        QVERIFY(!p.part<QLabel>("zhengdalabel")->isVisible());
        const QString idd3 = host->practice.field("idd");
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        // Question 3 is answered but not left, since the advance is off. The engine's own view is
        // asked here, so the state is checked at its source and not through a widget.
        QVERIFY(!ex.engine().view().optionsEnabled);

        click(p.part<ButtonEx>("jiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        // The results window blocks the main window by disabling it; the check after 关闭 below
        // makes sure that it is enabled again, without which the exercises could not be used any
        // more.
        QVERIFY(!host->window.isEnabled());
        QCOMPARE(r.part<QLabel>("countlabel")->text(), "24");
        // Questions 1 and 3 are right and 2 is wrong, which leaves 24 - 3 = 21 unanswered. The
        // score counts the answered questions: 2 of 3 is 66.7, rounded to 67. Over all 24 it would
        // be 8.
        QCOMPARE(r.part<QLabel>("zdtslabel")->text(), "2");
        QCOMPARE(r.part<QLabel>("zctslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("weizuolabel")->text(), "21");
        QCOMPARE(r.score(), 67);
        // The score is drawn with one picture per digit: 67 needs the first two places, and the
        // third stays hidden.
        QVERIFY(r.part<QLabel>("scoremag(1)")->isVisible() && r.part<QLabel>("scoremag(2)")->isVisible() && !r.part<QLabel>("scoremag(3)")->isVisible());
        QVERIFY(!r.part<QLabel>("scoremag(1)")->pixmap().isNull());
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 24);
        const QTreeWidgetItem *first = r.part<QTreeWidget>("ListView1")->topLevelItem(0);
        QCOMPARE(first->text(0), host->practice.fieldAt(0, "timu")); // query order, not the asked order
        shot(&r, "results");

        // The box keeps the wrong answers in the list and drops the rest, the 21 unanswered
        // questions included, so one row is left. Column 2 is the answer the learner gave.
        // Unticking it brings back all 24.
        click(r.part<QCheckBox>("cuocheck"));
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 1);
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItem(0)->text(2), chosen2);
        click(r.part<QCheckBox>("cuocheck"));
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 24);

        // Closing the results is what resets the run: the window is enabled, every row of the set
        // goes back to unanswered, and the panel stands at question 1 waiting for the start
        // button.
        click(r.part<ButtonEx>("guanbibtn"));
        QVERIFY(!r.isVisible());
        QVERIFY(host->window.isEnabled());
        QCOMPARE(host->distinctAnswers(db, "lianxi", set), QStringList{"您未做此题|?"});
        QCOMPARE(host->stored(db, "lianxi", set, idd3), "您未做此题|?");
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "1");
        QVERIFY(p.part<ButtonEx>("startbtn")->isEnabled());
        QVERIFY(!p.part<ClickLabel>("xuantext(0)")->isEnabled());
        QVERIFY(p.part<QCheckBox>("luancheck")->isVisible());
        QCOMPARE(host->effectFiles().last(), "Clique.wav");
        QVERIFY(host->tips.isEmpty());
    }

    // Another program holds a write lock on the practice database throughout a run: the panel
    // takes every click at once, the results and the history show the answers given, and the
    // reset at the close of the results waits behind them. Once the lock goes, the answers of the
    // first run and the reset are stored in order, then the answer of the next run.
    void practiceRunWhileLocked()
    {
        // The new host is built before the assignment destroys the one from init(), so for a
        // moment there are two, each with its own folder. From here on the answers go through the
        // writer.
        host = std::make_unique<Host>(true);
        QVERIFY(host->ok);
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString set = "dext1中选日单词";
        const QString db = host->tree.practiceDatabase();
        // The state of the file before the lock. Comparing with it later shows that nothing got
        // through, without assuming what the demo data holds.
        const QStringList before = storedAnswers(db, "lianxi", set);
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(db, &error), qPrintable(error));
        // The timer counts turns of the event loop. If a click or a waiting write held up the user
        // interface, the count would stay at 0 and the check further down would fail.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);

        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        // With the advance off, the test alone decides when the question changes, and the row
        // stays put between reading the options and checking the answer.
        click(p.part<QCheckBox>("xuanzecheck2")); // automatic advance off
        click(p.part<ButtonEx>("startbtn"));
        const QString idd1 = host->practice.field("idd");
        const QString right1 = p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice)))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        // The open database object already shows the answer given (nin) and its verdict (shuru),
        // although the file is locked. The panel and the results work from these values while the
        // file lags behind.
        QCOMPARE(host->practice.field("nin"), right1);
        click(p.part<ButtonEx>("nextbtn"));
        const QString idd2 = host->practice.field("idd");
        const QString chosen2 = p.part<ClickLabel>(QString("xuantext(%1)").arg((rightIndex(host->practice) + 1) % 4))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg((rightIndex(host->practice) + 1) % 4)));
        QCOMPARE(host->practice.field("shuru"), "错误");
        // The writer meets the lock on its own time, after the click has returned, so this has to
        // be waited for. The wait also gives the ticker its turns.
        QTRY_VERIFY(host->writer->isWaiting());
        QVERIFY(ticks > 0);
        QCOMPARE(storedAnswers(db, "lianxi", set), before);

        click(p.part<ButtonEx>("jiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 24);
        click(r.part<QCheckBox>("cuocheck"));
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 1);
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItem(0)->text(2), chosen2);
        // The run and the reviews wait in the queue behind the answers, in order.
        QVERIFY(r.runQueued());
        // The history itself is not locked. The run is missing from it because it stands in the
        // same queue behind the answers that the lock holds up; storing it first would break the
        // order.
        QCOMPARE(queryValue(host->tree.historyDatabase(), "SELECT count(*) FROM answers").toInt(), 0);
        click(r.part<ButtonEx>("guanbibtn"));
        QVERIFY(!r.isVisible());

        // A second run begins while the answers and the reset of the first are still queued. Its
        // answer has to land after that reset, or the reset would wipe it out.
        click(p.part<ButtonEx>("startbtn"));
        const QString idd3 = host->practice.field("idd");
        const QString right3 = p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice)))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        QCOMPARE(host->writer->pendingCount(), 8); // two answers and reviews, the run, the reset, one answer and review
        QCOMPARE(storedAnswers(db, "lianxi", set), before);
        QVERIFY(host->tips.isEmpty());

        lock.release();
        // An empty queue means that everything was stored, so the files can be read from here on.
        // isWaiting() may change a little later and is waited for on its own.
        QTRY_COMPARE(host->writer->pendingCount(), 0);
        QTRY_VERIFY(!host->writer->isWaiting());
        QCOMPARE(host->stored(db, "lianxi", set, idd3), right3 + "|正确");
        for (const QString &idd : {idd1, idd2}) {
            // The second run may ask a row of the first run again. That row then holds the new
            // answer and not the reset text, so it is left out of this check.
            if (idd != idd3)
                QCOMPARE(host->stored(db, "lianxi", set, idd), "您未做此题|?");
        }
        QStringList all = storedAnswers(db, "lianxi", set);
        // removeAll() returns how many entries it took out. One new answer and 23 reset rows make
        // 24, so no row holds any other text, such as an answer of the first run that came after
        // the reset.
        QCOMPARE(all.removeAll(right3 + "|正确") + all.removeAll("您未做此题|?"), 24);
        // The history keeps the first run as it was given, although the reset has cleared the same
        // answers from the practice database. The second run was not handed in, so nothing of it
        // is among these answers.
        QCOMPARE(queryColumn(host->tree.historyDatabase(), "SELECT given || '|' || verdict FROM answers "
                                                           "WHERE verdict <> '?' ORDER BY position"),
                 (QStringList{right1 + "|正确", chosen2 + "|错误"}));
        // Reviews are kept per answer and not per run: two from the first run and one from the
        // second, which is still open.
        QCOMPARE(queryValue(host->tree.historyDatabase(), "SELECT count(*) FROM reviews").toInt(), 3);
        QVERIFY(host->tips.isEmpty());
    }

    // Another program holds BEGIN IMMEDIATE on the history: answering and handing in go on without a
    // wait, the results window says the run waits, and once the lock goes every review and the run
    // are in the history without 重试.
    void handInWhileTheHistoryIsLocked()
    {
        // The same queue as in the practice test, with the lock on the other file: here the
        // answers' own database is free and the history is held.
        host = std::make_unique<Host>(true);
        QVERIFY(host->ok);
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString history = host->tree.historyDatabase();
        HistoryStore(history).runs(QString(), 1, nullptr); // the file another program locks
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(history, &error), qPrintable(error));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);

        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        click(p.part<ButtonEx>("startbtn"));
        for (int i = 0; i < 3; ++i) {
            click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
            // Two ticks by hand do the work of the advance timer, so the next question is ready at
            // once. The next click needs enabled options and would fail if the question had not
            // changed.
            ex.engine().tickLxtime();
            ex.engine().tickLxtime();
        }
        click(p.part<ButtonEx>("jiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible() && r.runQueued());
        QLabel *note = r.part<QLabel>("keepnote");
        // The note is written when word of the waiting run arrives, which can be after the window
        // has opened, so it is waited for. On failure the message shows the text that was there.
        QTRY_VERIFY2(note->isVisible() && note->text().contains("本次成绩在排队等待保存"), qPrintable(note->text()));
        QVERIFY(ticks > 0);
        // Trying again by hand is not offered, because the queued run will be stored without the
        // learner doing anything.
        QVERIFY(!r.part<ButtonEx>("chongshibtn")->isVisible());
        // BEGIN IMMEDIATE keeps other writers out but still lets readers in, so the count can be
        // read while the lock holds.
        QCOMPARE(queryValue(history, "SELECT count(*) FROM reviews").toInt(), 0);
        shot(&r, QStringLiteral("results-history-locked"));

        lock.release();
        // Both have to come true: the run has left the queue, and the note has changed from
        // waiting to kept. Nothing is clicked between the release and this check.
        QTRY_VERIFY2(!r.runQueued() && note->text().contains("本次成绩已记入历史"), qPrintable(note->text()));
        QCOMPARE(queryValue(history, "SELECT count(*) FROM reviews").toInt(), 3);
        // The query has no condition because this host has one run. All three answers were right
        // and each made a review.
        QCOMPARE(queryValue(history, "SELECT right_count FROM runs").toInt(), 3);
        QVERIFY2(host->tips.isEmpty(), qPrintable(host->tips.join("\n")));
        click(r.part<ButtonEx>("guanbibtn"));
    }

    // A full disk while answering (here a file size limit): the answers, their reviews and the run
    // stay queued; the results window says exactly what is not stored yet, never that it is kept,
    // and offers 另存为CSV (to another place); once there is room again everything is stored.
    void fullDiskWhileAnswering()
    {
        host = std::make_unique<Host>(true);
        QVERIFY(host->ok);
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString set = "dext1中选日单词";
        const QString db = host->tree.practiceDatabase();
                ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        click(p.part<ButtonEx>("startbtn"));
        // The first answer is stored while there is room (the course's words are read with it).
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        ex.engine().tickLxtime();
        ex.engine().tickLxtime();
        // The first answer and its review have to be on the disk before the limit is set. What is
        // pending later is then exactly what was given under the limit.
        QTRY_COMPARE(host->writer->pendingCount(), 0);

        struct rlimit saved = {};
        // The limit holds for every file this process writes, not just the databases, so the old
        // value is kept to be put back.
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the limit sends SIGXFSZ, whose default action ends the process. Ignored, the
        // write fails with an error instead, which the writer can treat like a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // A write past the first 4096 bytes of a file now fails. The hard limit stays as it was,
        // because an ordinary process may raise its soft limit again up to the hard one but cannot
        // raise a lowered hard limit.
        const struct rlimit small = {rlim_t(4096), saved.rlim_max};
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        // A failed check returns from the test at once. Without this guard the limit would then
        // stay in force for all the tests after it.
        auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &saved); });
        for (int i = 0; i < 2; ++i) {
            click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
            ex.engine().tickLxtime();
            ex.engine().tickLxtime();
        }
        // The reason is set once the writer has tried a write and failed, which happens some time
        // after the clicks.
        QTRY_VERIFY(!host->writer->noRoomReason().isEmpty());
        click(p.part<ButtonEx>("jiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        QLabel *note = r.part<QLabel>("keepnote");
        // The learner is told about the run and the 2 answers given under the limit. The first
        // answer was stored before and must not be counted; the waiting reviews are not mentioned.
        QTRY_VERIFY2(note->isVisible() && note->text().contains("本次成绩和 2 个答案还没有保存"), qPrintable(note->text()));
        // Neither of these wordings may appear while the run is just held in memory, since closing
        // the program on the strength of them would lose it.
        QVERIFY2(!note->text().contains("不会清除") && !note->text().contains("已记入"), qPrintable(note->text()));
        QVERIFY(r.part<ButtonEx>("lingcunbtn")->isVisible() && !r.part<ButtonEx>("chongshibtn")->isVisible());
        // Taken under the limit and compared at the end: the file has to differ once the two
        // waiting answers have been stored.
        const QStringList firstStored = storedAnswers(db, "lianxi", set);
        QCOMPARE(host->writer->pendingCount(), 5); // two answers, their reviews, the run

        QTemporaryDir elsewhere;
        QString error;
        // The limit is still on, so the CSV has to fit into it. Saving goes by another way than
        // the queue and succeeds while the queue is stuck.
        QVERIFY2(r.saveRunCsv(elsewhere.filePath("run.csv"), &error), qPrintable(error));
        QVERIFY(QFileInfo(elsewhere.filePath("run.csv")).size() > 0);

        // The room has to come back now and not at the end of the test, so the guard is switched
        // off and the limit is put back by hand.
        restore.dismiss();
        setrlimit(RLIMIT_FSIZE, &saved);
        // The picture is taken after the limit is lifted, as the limit would hold for the
        // picture's file too.
        shot(&r, QStringLiteral("results-disk-full"));
        // The writer tries again by itself, in its own time, so this wait is longer than the
        // default of 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(host->writer->pendingCount(), 0, 10000);
        QTRY_VERIFY2(!note->text().contains("还没有保存") && note->text().contains("本次成绩已记入历史"), qPrintable(note->text()));
        QCOMPARE(queryValue(host->tree.historyDatabase(), "SELECT count(*) FROM runs").toInt(), 1);
        QCOMPARE(queryValue(host->tree.historyDatabase(), "SELECT count(*) FROM reviews").toInt(), 3);
        QCOMPARE(queryValue(host->tree.historyDatabase(), "SELECT count(*) FROM answers WHERE verdict = '正确'").toInt(), 3);
        // This has to be read before the window is closed, because closing resets the answers of
        // the set.
        QVERIFY(storedAnswers(db, "lianxi", set) != firstStored);
        click(r.part<ButtonEx>("guanbibtn"));
    }

    // The dictation under a lock on the word database: a typed word is kept and stored once the
    // lock goes.
    void dictationWhileLocked()
    {
        host = std::make_unique<Host>(true);
        QVERIFY(host->ok);
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        const QString set = "dext1单词";
        const QString db = host->tree.wordDatabase();
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(db, &error), qPrintable(error));
        ex.hidePanels();
        ex.enterDictation();
        click(d.part<ButtonEx>("lstartbtn"));
        // The id and the answer are noted before Enter, as the advance may change the current word
        // while the test waits for the writer further down.
        const QString idd1 = host->words.field("idd");
        const QString answer1 = host->words.field("daan");
        commitText(d.part<DictationInput>("shurutext"), answer1);
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Return);
        // The mark shows at once, although the answer cannot be stored yet: the grading does not
        // wait for the file.
        QVERIFY(d.part<QLabel>("duicuomag")->isVisible());
        QTRY_VERIFY(host->writer->isWaiting());
        QCOMPARE(host->stored(db, "study", set, idd1), "您未做此题|?");
        lock.release();
        // The database is asked by the noted id, so it does not matter which word the panel shows
        // by now. A dictation answer is stored with a "." behind the text, hence word.|正确.
        QTRY_COMPARE(host->stored(db, "study", set, idd1), answer1 + ".|正确");
        QVERIFY2(host->tips.isEmpty(), qPrintable(host->tips.join("\n")));
    }

    void listeningPracticePlaysTheClip()
    {
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        ex.hidePanels();
        ex.enterPractice(Direction::SoundToWord);
        QVERIFY(p.part<ButtonEx>("soundbtn")->isEnabled());
        click(p.part<ButtonEx>("startbtn"));
        // The start button both asks the first question and plays its clip, so the course's sound
        // file has to be open and playing straight after the click.
        QCOMPARE(host->player.openedPath(), host->tree.path("music/dext1.mp3"));
        QVERIFY(host->player.isPlaying());
        // The player is put at the end of the clip; stopping there is the job of the exercise's
        // own timer, which gets its turn in the wait below.
        host->player.moveToEndMark();
        QTRY_VERIFY(!host->player.isPlaying()); // playtime stops it at the end mark
        click(p.part<ButtonEx>("soundbtn"));
        QVERIFY(host->player.isPlaying());
        // Leaving the panel also switches its sound button off, so that it cannot start a clip for
        // a panel that no longer shows.
        ex.hidePanels();
        QVERIFY(!p.isVisible());
        QVERIFY(!p.part<ButtonEx>("soundbtn")->isEnabled());
    }

    // A listening run's results name the word each question made heard: its prompt is the same
    // text for every question.
    void listeningResultsNameTheWordHeard()
    {
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        ex.hidePanels();
        ex.enterPractice(Direction::SoundToWord);
        click(p.part<ButtonEx>("startbtn"));
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        click(p.part<ButtonEx>("jiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        auto *rows = r.part<QTreeWidget>("ListView1");
        QCOMPARE(rows->topLevelItemCount(), 24);
        // A set drops repeated prompts, so a size of 24 proves that each row names a word of its
        // own. The same prompt in every row would leave a size of 1.
        QSet<QString> prompts;
        for (int i = 0; i < rows->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = rows->topLevelItem(i);
            QVERIFY(!row->text(1).isEmpty());
            // Column 1 is the right answer, and the prompt is built from it: a note sign, a blank
            // and the word. The check before it rules out that both are merely empty.
            QCOMPARE(row->text(0), QStringLiteral("♪ ") + row->text(1));
            prompts << row->text(0);
        }
        QCOMPARE(prompts.size(), 24);
        shot(&r, "results-listening");
        click(r.part<ButtonEx>("guanbibtn"));

        // Other directions keep their own prompts.
        ex.hidePanels();
        ex.enterPractice(Direction::WordToMeaning);
        click(p.part<ButtonEx>("startbtn"));
        // A run can be handed in without a single answer. The list pointer from the first run is
        // used again, since the results window is the same object for every run.
        click(p.part<ButtonEx>("jiaojuanbtn"));
        QCOMPARE(rows->topLevelItem(0)->text(0), host->practice.fieldAt(0, "timu"));
        click(r.part<ButtonEx>("guanbibtn"));
    }

    // A mark picture that cannot be read is said on the tip line; the answer is stored all the same.
    void missingMarkPictureIsSaid()
    {
        // The picture is removed after the host is built and before the panel is entered, so the
        // loss is met when the first right answer wants its mark.
        QVERIFY(QFile::remove(host->tree.rightMark()));
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        ex.hidePanels();
        ex.enterPractice(Direction::WordToMeaning);
        click(p.part<ButtonEx>("startbtn"));
        const QString idd = host->practice.field("idd");
        const int r = rightIndex(host->practice);
        const QString option = p.part<ClickLabel>(QString("xuantext(%1)").arg(r))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(r)));
        // One tip, and it names the file the way the platform writes paths. The checks after it
        // show that storing the answer and the automatic advance do not depend on the picture.
        QCOMPARE(host->tips.size(), 1);
        QVERIFY(host->tips[0].contains(QDir::toNativeSeparators(host->tree.rightMark())));
        QCOMPARE(host->stored(host->tree.practiceDatabase(), "lianxi", "dext1日选中单词", idd), option + "|正确");
        QTRY_COMPARE(p.part<QLabel>("lxlistlabel")->text(), QString("2"));
    }

    void dictationTypedRun()
    {
        // Two words in one run: the first through a composition, the second tried three times.
        // Then come the results, the reset and a new entry into the panel.
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        const QString set = "dext1单词";
        const QString db = host->tree.wordDatabase();
        ex.hidePanels();
        ex.enterDictation();
        QVERIFY(d.isVisible());
        QCOMPARE(d.part<QLabel>("lcountlabel")->text(), "24");
        QVERIFY(!d.part<DictationInput>("shurutext")->isEnabled());
        QVERIFY(!d.part<ButtonEx>("tingnextbtn")->isEnabled());
        click(d.part<ButtonEx>("lstartbtn"));
        QVERIFY(d.part<DictationInput>("shurutext")->isEnabled());
        // The box may get the focus after the click has returned, so this is waited for. The
        // learner has to be able to type without clicking into the box.
        QTRY_VERIFY(d.part<DictationInput>("shurutext")->hasFocus());
        QCOMPARE(d.part<QLabel>("cnlabel")->text(), host->words.field("timu"));
        QCOMPARE(d.part<QLabel>("duyinlabel")->text(), host->words.field("fy"));
        QVERIFY(host->player.isPlaying());
        // The label with the expected word stays hidden until a try is wrong, or the answer would
        // be given away.
        QVERIFY(!d.part<QLabel>("jplabel")->isVisible());

        // Word 1 through the input method: an Enter while the composition is open confirms nothing.
        const QString idd1 = host->words.field("idd");
        const QString answer1 = host->words.field("daan");
        // An event with composition text and no commit opens a composition, as typing kana does
        // before it is accepted. In that state Enter belongs to the input method and must not hand
        // in a half-written word.
        QInputMethodEvent compose(host->words.field("fy"), {});
        QApplication::sendEvent(d.part<DictationInput>("shurutext"), &compose);
        QVERIFY(d.part<DictationInput>("shurutext")->composing());
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Return);
        QVERIFY(!d.part<QLabel>("duicuomag")->isVisible());
        QCOMPARE(host->stored(db, "study", set, idd1), "您未做此题|?");
        commitText(d.part<DictationInput>("shurutext"), answer1);
        QCOMPARE(d.part<DictationInput>("shurutext")->text(), answer1);
        // This sound comes from the text itself becoming right: it is there before Enter has been
        // pressed, and so before the answer is marked or stored.
        QVERIFY(host->effectFiles().contains("WordRight.wav"));
        shot(&d, "dictation-typing");
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Return);
        QVERIFY(d.part<QLabel>("duicuomag")->isVisible());
        QCOMPARE(host->stored(db, "study", set, idd1), answer1 + ".|正确");
        QCOMPARE(d.part<DictationInput>("shurutext")->text(), answer1); // no line break entered
        // The advance after a dictated word gets up to 10 seconds instead of the default 5.
        // Afterwards the box has to be empty and still hold the focus, so that the next word can
        // be typed straight away.
        QTRY_COMPARE_WITH_TIMEOUT(d.part<QLabel>("llistlabel")->text(), QString("2"), 10000);
        QCOMPARE(d.part<DictationInput>("shurutext")->text(), QString());
        QVERIFY(d.part<DictationInput>("shurutext")->hasFocus());

        // Word 2 typed with a leading blank: right, and kept as typed. With more typed after it:
        // wrong, the expected word shows; Enter again marks it again: the last try is its answer.
        const QString idd2 = host->words.field("idd");
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Space);
        commitText(d.part<DictationInput>("shurutext"), host->words.field("daan"));
        // Qt::Key_Enter is the key on the number pad and Qt::Key_Return the main one; both have to
        // confirm.
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Enter);
        QVERIFY(d.part<QLabel>("duicuomag")->isVisible());
        QVERIFY(!d.part<QLabel>("jplabel")->isVisible());
        QCOMPARE(host->stored(db, "study", set, idd2), " " + host->words.field("daan") + ".|正确");
        commitText(d.part<DictationInput>("shurutext"), QStringLiteral("か"));
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Enter);
        QVERIFY(d.part<QLabel>("jplabel")->isVisible());
        QCOMPARE(d.part<QLabel>("jplabel")->text(), host->words.field("daan"));
        QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Return);
        // The box was not cleared between the tries, so the text is blank, word and か in one. The
        // row holds this last try in place of the right answer stored a moment before.
        QCOMPARE(host->stored(db, "study", set, idd2), " " + host->words.field("daan") + "か.|错误");
        shot(&d, "dictation-wrong");

        click(d.part<ButtonEx>("ljiaojuanbtn"));
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        // Word 2 counts by its last try, which was wrong: 1 right, 1 wrong, 24 - 2 = 22 unanswered
        // and a score of 1 in 2, or 50.
        QCOMPARE(r.part<QLabel>("zdtslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("zctslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("weizuolabel")->text(), "22");
        QCOMPARE(r.score(), 50);
        QCOMPARE(r.part<QTreeWidget>("ListView1")->topLevelItemCount(), 24);
        QVERIFY(!d.part<DictationInput>("shurutext")->isEnabled());
        click(r.part<ButtonEx>("guanbibtn"));
        QCOMPARE(host->distinctAnswers(db, "study", set), QStringList{"您未做此题|?"});
        QCOMPARE(d.part<QLabel>("llistlabel")->text(), "1");
        QVERIFY(d.part<ButtonEx>("lstartbtn")->isEnabled());
        QVERIFY(host->window.isEnabled());

        // Text left in the box (a run left half-way, another course) is gone at the next loading.
        d.part<DictationInput>("shurutext")->setText(QStringLiteral("かいしゃいん"));
        ex.hidePanels();
        ex.enterDictation();
        // Entering the panel has to clear the box itself, as the text was put there after the
        // reset at the close of the results.
        QCOMPARE(d.part<DictationInput>("shurutext")->text(), QString());
    }

    // A word tried wrong, then right, is one right answer: the results window's counts, its score
    // and the run kept in the history agree with its own table. An Enter with nothing typed is no
    // answer. The learner's text shows without the "." it is stored with.
    void dictationCountsEveryWordOnce()
    {
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        const QString db = host->tree.wordDatabase();
        ex.hidePanels();
        ex.enterDictation();
        click(d.part<QCheckBox>("tingxiecheck2")); // automatic advance off
        click(d.part<ButtonEx>("lstartbtn"));
        DictationInput *box = d.part<DictationInput>("shurutext");
        const QString idd1 = host->words.field("idd");
        const QString word1 = host->words.field("daan");
        // Enter on an empty box has to leave no trace in any of the three places: no mark on the
        // panel, no change in the row and no review.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!d.part<QLabel>("duicuomag")->isVisible());
        QCOMPARE(host->stored(db, "study", "dext1单词", idd1), "您未做此题|?");
        QCOMPARE(reviewRows(host->tree), QStringList());
        commitText(box, "ぬ");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(host->stored(db, "study", "dext1单词", idd1), "ぬ.|错误");
        // A try leaves its text in the box, so without clearing it the next commit would be added
        // behind the wrong text.
        box->clear();
        commitText(box, word1);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(host->stored(db, "study", "dext1单词", idd1), word1 + ".|正确");
        click(d.part<ButtonEx>("tingnextbtn"));
        commitText(box, "ぬ");
        QTest::keyClick(box, Qt::Key_Return);
        click(d.part<ButtonEx>("ljiaojuanbtn"));

        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        // Three tries on two words count as two answers: word 1 by its last try, right, and word 2
        // wrong. Counting tries would give 2 wrong here and a score of 33.
        QCOMPARE(r.part<QLabel>("zdtslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("zctslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("weizuolabel")->text(), "22");
        QCOMPARE(r.score(), 50);
        QTreeWidget *list = r.part<QTreeWidget>("ListView1");
        // Rows with a ? as verdict were not answered and are passed over, so the two lists hold
        // just the tried words, in the order of the table. Column 2 is the text given and column 3
        // the verdict.
        QStringList given, verdicts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(3) != "?") {
                given << list->topLevelItem(i)->text(2);
                verdicts << list->topLevelItem(i)->text(3);
            }
        }
        QCOMPARE(given, QStringList({word1, "ぬ"}));
        QCOMPARE(verdicts, QStringList({"正确", "错误"}));
        // The run kept in the history has the same figures as the window: 24 questions, 1 right, 1
        // wrong, 22 unanswered, score 50.
        QCOMPARE(queryColumn(host->tree.historyDatabase(),
                             "SELECT questions || '|' || right_count || '|' || wrong_count || '|' || unanswered || '|' || score FROM runs"),
                 QStringList{"24|1|1|22|50"});
        QCOMPARE(queryColumn(host->tree.historyDatabase(), "SELECT verdict FROM answers WHERE verdict <> '?' ORDER BY position"),
                 verdicts);
        shot(&r, "dictation-counted-once");
    }

    // While the reading shows (发音 ticked), typing it is copying: the written form is asked for.
    // With the reading hidden, the reading heard is an answer too.
    void dictationAsksTheWrittenFormWhileTheReadingShows()
    {
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        const QString db = host->tree.wordDatabase();
        ex.hidePanels();
        ex.enterDictation();
        click(d.part<QCheckBox>("tingxiecheck2"));
        click(d.part<ButtonEx>("lstartbtn"));
        DictationInput *box = d.part<DictationInput>("shurutext");
        const QString idd = host->words.field("idd");
        const QString reading = host->words.field("fy");
        // The test needs a word whose reading differs from its written form. If both were the
        // same, typing the reading would be right either way and the checks below would prove
        // nothing.
        QVERIFY(reading != host->words.field("daan"));
        QCOMPARE(d.part<QLabel>("duyinlabel")->text(), reading);
        QVERIFY(d.part<QLabel>("duyinlabel")->isVisible());
        commitText(box, reading);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(host->stored(db, "study", "dext1单词", idd), reading + ".|错误");
        QVERIFY(d.part<QLabel>("jplabel")->isVisible());
        QCOMPARE(host->tips.size(), 1); // the learner is told why
        QVERIFY2(host->tips[0].contains("发音"), qPrintable(host->tips[0]));

        // Unticking hides the reading. The text in the box stays as it is, so the next Enter
        // grades the same characters under the other rule, and the row changes from wrong to
        // right.
        click(d.part<QCheckBox>("lxfycheck"));
        QVERIFY(!d.part<QLabel>("duyinlabel")->isVisible());
        QTest::keyClick(box, Qt::Key_Return); // the same text again, now with the reading hidden
        QCOMPARE(host->stored(db, "study", "dext1单词", idd), reading + ".|正确");
    }

    // Ctrl+Z takes the last answer back in every exercise, also after the automatic advance has
    // moved on: the stored row, the review and the counts go back and the question is asked
    // again. Answered anew, the new answer is the one the results, the row and the log keep.
    void ctrlZTakesBackTheLastAnswer_data()
    {
        QTest::addColumn<QString>("exercise");
        QTest::newRow("看词义选单词") << "choice0";
        QTest::newRow("听读音选单词") << "choice2";
        QTest::newRow("无敌枪手") << "game";
        QTest::newRow("听写单词") << "dictation";
    }
    void ctrlZTakesBackTheLastAnswer()
    {
        // The exercises differ in panel, database and way of answering. The branches below put
        // those differences into answer, answerable, listNo and panel, and the steps after them
        // are the same for all four.
        QFETCH(QString, exercise);
        Exercises &ex = *host->exercises;
        ex.hidePanels();
        const bool dictation = exercise == "dictation";
        const QString db = dictation ? host->tree.wordDatabase() : host->tree.practiceDatabase();
        // The database whose current row is the question asked: the word list for the dictation,
        // the practice questions for the other three.
        LessonDb &source = dictation ? host->words : host->practice;
        const QString table = dictation ? "study" : "lianxi";
        QString set = dictation ? "dext1单词" : exercise == "choice2" ? "dext1音选中单词" : "dext1中选日单词";
        QLabel *listNo = nullptr;
        std::function<void(bool)> answer;   // right or wrong, as the learner gives it
        std::function<bool()> answerable;   // the question waits for its answer
        ExercisePanel *panel = nullptr;
        if (dictation) {
            DictationPanel *d = ex.dictationView();
            ex.enterDictation();
            click(d->part<ButtonEx>("lstartbtn"));
            auto *box = d->part<DictationInput>("shurutext");
            answer = [this, box](bool right) {
                // Taking an answer back leaves its text in the box, so each try starts by clearing
                // it.
                box->clear();
                commitText(box, right ? host->words.field("daan") : "ぬ");
                QTest::keyClick(box, Qt::Key_Return);
            };
            answerable = [box, d] { return box->isEnabled() && box->hasFocus() && !d->part<QLabel>("duicuomag")->isVisible(); };
            listNo = d->part<QLabel>("llistlabel");
            panel = d;
        } else if (exercise == "game") {
            GamePanel *g = ex.game();
            ex.enterGame();
            click(g->part<ButtonEx>("gamestartbtn"));
            answer = [this, g](bool right) {
                const int r = rightIndex(host->practice);
                click(g->part<ClickLabel>(QString("gmxuantext(%1)").arg(right ? r : (r + 1) % 4)));
            };
            // A shot makes the targets vanish, so here the question is open when a target both
            // shows and can be clicked; in the practice being enabled is enough.
            answerable = [g] {
                return g->part<ClickLabel>("gmxuantext(0)")->isVisible() && g->part<ClickLabel>("gmxuantext(0)")->isEnabled();
            };
            listNo = g->part<QLabel>("gmlistlabel");
            panel = g;
        } else {
            PracticePanel *p = ex.practice();
            ex.enterPractice(exercise == "choice2" ? Direction::SoundToWord : Direction::MeaningToWord);
            click(p->part<ButtonEx>("startbtn"));
            answer = [this, p](bool right) {
                const int r = rightIndex(host->practice);
                click(p->part<ClickLabel>(QString("xuantext(%1)").arg(right ? r : (r + 1) % 4)));
            };
            answerable = [p] { return p->part<ClickLabel>("xuantext(0)")->isEnabled(); };
            listNo = p->part<QLabel>("lxlistlabel");
            panel = p;
        }
        const QString idd1 = source.field("idd");
        // The word as the review log names it: the dictation takes it from jp, the choices and the
        // game from the right answer.
        const QString word1 = source.field(dictation ? "jp" : "daan");
        // Right at first, for the choices and the game; wrong, for the dictation.
        answer(!dictation);
        QVERIFY(!answerable());
        QCOMPARE(reviewRows(host->tree).size(), 1);
        // The automatic advance is left on, so that Ctrl+Z has to come back from question 2 to
        // question 1 and not merely clear a mark.
        QTRY_COMPARE_WITH_TIMEOUT(listNo->text(), QString("2"), 10000);
        // Each playing of a clip seeks in it. Counted after the advance, this already includes the
        // playing of question 2, so the one more expected below is the question heard again.
        const QStringList playedBefore = host->player.calls.filter("seek");

        press(host->window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listNo->text(), "1");
        QCOMPARE(source.field("idd"), idd1);
        QVERIFY(answerable());
        // The row is back to unanswered and the review is deleted, not balanced by a second entry:
        // the log is empty again.
        QCOMPARE(host->stored(db, table, set, idd1), "您未做此题|?");
        QCOMPARE(reviewRows(host->tree), QStringList());
        if (dictation)
            QCOMPARE(panel->part<DictationInput>("shurutext")->text(), "ぬ"); // to be corrected
        if (dictation || exercise == "choice2")
            QCOMPARE(host->player.calls.filter("seek").size(), playedBefore.size() + 1); // heard again
        // Nothing more to take back: a second Ctrl+Z changes nothing.
        press(host->window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listNo->text(), "1");
        QVERIFY(answerable());

        answer(dictation);
        // The second answer is the opposite of the first. For the dictation the rating is 3 and
        // not 2, the one for right after a wrong try, so taking back an answer also forgets that
        // the word had been tried.
        QCOMPARE(reviewRows(host->tree), QStringList{"dext1|" + word1 + (dictation ? "|3" : "|1")});
        QVERIFY(host->stored(db, table, set, idd1).endsWith(dictation ? "|正确" : "|错误"));
        ButtonEx *handIn = panel->findChild<ButtonEx *>(dictation ? "ljiaojuanbtn" : exercise == "game" ? "gameendbtn" : "jiaojuanbtn");
        click(handIn);
        ResultsWindow &r = *ex.results();
        // One question counts, with its new answer: 1 of 1 gives a score of 100 for the dictation,
        // 0 of 1 gives 0 for the others, and 24 - 1 = 23 stay unanswered.
        QCOMPARE(r.part<QLabel>("zdtslabel")->text(), dictation ? "1" : "0");
        QCOMPARE(r.part<QLabel>("zctslabel")->text(), dictation ? "0" : "1");
        QCOMPARE(r.part<QLabel>("weizuolabel")->text(), "23");
        QCOMPARE(r.score(), dictation ? 100 : 0);
        QCOMPARE(queryColumn(host->tree.historyDatabase(), "SELECT right_count || '|' || wrong_count FROM runs"),
                 QStringList{dictation ? "1|0" : "0|1"});
        // Handed in, the run is scored as it is: Ctrl+Z takes nothing back.
        click(r.part<ButtonEx>("guanbibtn"));
        press(host->window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(reviewRows(host->tree).size(), 1);
    }

    // In the input line, Ctrl+Z first undoes what was typed since the last Enter; then it takes
    // the answer back.
    void dictationCtrlZUndoesTypingFirst()
    {
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        ex.hidePanels();
        ex.enterDictation();
        click(d.part<QCheckBox>("tingxiecheck2"));
        click(d.part<ButtonEx>("lstartbtn"));
        auto *box = d.part<DictationInput>("shurutext");
        QTRY_VERIFY(box->hasFocus());
        const QString idd = host->words.field("idd");
        // Real key strokes are used here because they go into the box's own undo steps, which the
        // first Ctrl+Z below draws on.
        QTest::keyClicks(box, "abc");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(host->stored(host->tree.wordDatabase(), "study", "dext1单词", idd), "abc.|错误");
        QTest::keyClicks(box, "d");
        QCOMPARE(box->text(), "abcd");
        // The first Ctrl+Z removes the d typed after Enter and leaves the stored answer alone.
        // With nothing typed since Enter, the second one takes back the answer but keeps abc in
        // the box to be corrected.
        press(host->window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), "abc");
        QCOMPARE(host->stored(host->tree.wordDatabase(), "study", "dext1单词", idd), "abc.|错误");
        press(host->window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(host->stored(host->tree.wordDatabase(), "study", "dext1单词", idd), "您未做此题|?");
        QCOMPARE(box->text(), "abc");
        QVERIFY(!d.part<QLabel>("duicuomag")->isVisible());
        QCOMPARE(reviewRows(host->tree), QStringList());
    }

    void gameHitAndMiss()
    {
        Exercises &ex = *host->exercises;
        GamePanel &g = *ex.game();
        const QString set = "dext1中选日单词";
        ex.hidePanels();
        ex.enterGame();
        QVERIFY(g.isVisible());
        QCOMPARE(g.part<QComboBox>("gamecom")->currentText(), "看词义选单词");
        QCOMPARE(host->title, "看词义选单词");
        QCOMPARE(g.part<QLabel>("gmcountlabel")->text(), "24");
        QVERIFY(!g.part<ButtonEx>("gmsoundbtn")->isEnabled());
        click(g.part<ButtonEx>("gamestartbtn"));
        QCOMPARE(g.part<QLineEdit>("gmtimutxt")->text(), host->practice.field("timu"));
        shot(&g, "game-range");

        click(g.part<ClickLabel>(QString("gmxuantext(%1)").arg(rightIndex(host->practice))));
        QCOMPARE(host->effectFiles().last(), "zhongba.wav");
        // After a hit all four targets are gone, and no label shows the answer, as the learner has
        // just given it. The wait below ends when the next targets come up.
        for (int i = 0; i < 4; ++i)
            QVERIFY(!g.part<ClickLabel>(QString("gmxuantext(%1)").arg(i))->isVisible() && !g.part<QLabel>(QString("gmxianshi(%1)").arg(i))->isVisible());
        QTRY_VERIFY(g.part<ClickLabel>("gmxuantext(0)")->isVisible());
        QCOMPARE(g.part<QLabel>("gmlistlabel")->text(), "2");

        const QString idd2 = host->practice.field("idd");
        const int r2 = rightIndex(host->practice);
        const QString right2 = g.part<ClickLabel>(QString("gmxuantext(%1)").arg(r2))->text();
        const QString missed = g.part<ClickLabel>(QString("gmxuantext(%1)").arg((r2 + 1) % 4))->text();
        click(g.part<ClickLabel>(QString("gmxuantext(%1)").arg((r2 + 1) % 4)));
        QCOMPARE(host->effectFiles().last(), "tuoba.wav");
        // After a miss the targets are hidden as well, but one label stands at the place of the
        // right one and shows its text in red, the red being 192, 0, 0.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!g.part<ClickLabel>(QString("gmxuantext(%1)").arg(i))->isVisible());
            QCOMPARE(g.part<QLabel>(QString("gmxianshi(%1)").arg(i))->isVisible(), i == r2);
        }
        QCOMPARE(g.part<QLabel>(QString("gmxianshi(%1)").arg(r2))->text(), right2);
        QCOMPARE(g.part<QLabel>(QString("gmxianshi(%1)").arg(r2))->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        QCOMPARE(host->stored(host->tree.practiceDatabase(), "lianxi", set, idd2), missed + "|错误");
        shot(&g, "game-miss");
        QTRY_VERIFY(g.part<ClickLabel>("gmxuantext(0)")->isVisible());
        QVERIFY(!g.part<QLabel>(QString("gmxianshi(%1)").arg(r2))->isVisible());

        // The third type enables both sound buttons and plays its clips.
        g.part<QComboBox>("gamecom")->setFocus();
        // The End key picks the last entry of the box, as a learner would with the keyboard, so
        // the change runs through the same signals as a real choice.
        QTest::keyClick(g.part<QComboBox>("gamecom"), Qt::Key_End);
        QCOMPARE(g.part<QComboBox>("gamecom")->currentText(), "听读音选单词");
        QCOMPARE(host->title, "听读音选单词");
        // The change of type reaches both panels, as the practice's sound button is enabled with
        // the game's. It also ends the run under way: start can be clicked again and the end
        // button cannot.
        QVERIFY(g.part<ButtonEx>("gmsoundbtn")->isEnabled());
        QVERIFY(ex.practice()->part<ButtonEx>("soundbtn")->isEnabled());
        QVERIFY(g.part<ButtonEx>("gamestartbtn")->isEnabled());
        QVERIFY(!g.part<ButtonEx>("gameendbtn")->isEnabled());
    }

    // The choice panel without a mouse: Enter starts, 1 to 4 or A to D answer, Enter goes on at
    // once (before the automatic advance) and hands in after the last question.
    void practiceKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("option");
        // The rows take both sets of keys, digits and letters. Each key is paired with the option
        // it has to choose, counted from 0, so 3 is option 2 and D is option 3.
        QTest::newRow("1") << int(Qt::Key_1) << 0;
        QTest::newRow("3") << int(Qt::Key_3) << 2;
        QTest::newRow("B") << int(Qt::Key_B) << 1;
        QTest::newRow("D") << int(Qt::Key_D) << 3;
    }
    void practiceKeys()
    {
        QFETCH(int, key);
        QFETCH(int, option);
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString db = host->tree.practiceDatabase();
        const QString set = "dext1中选日单词";
        // Shortcuts work in the active window, so the test waits until the window system has made
        // it active. Without that the keys below could be dropped.
        host->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host->window));
        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        p.setFocus();
        press(host->window, Qt::Key_5); // no fifth option, and nothing asked yet
        press(host->window, Qt::Key_Return);
        // The first Enter did the work of the start button: it is now disabled and the options are
        // open. The 5 pressed before it had no effect.
        QVERIFY(!p.part<ButtonEx>("startbtn")->isEnabled());
        QVERIFY(p.part<ClickLabel>("xuantext(0)")->isEnabled());

        const QString idd1 = host->practice.field("idd");
        const QString chosen = p.part<ClickLabel>(QString("xuantext(%1)").arg(option))->text();
        // Enter must not skip a question without an answer, so the number stays at 1.
        press(host->window, Qt::Key_Return); // the question waits for its answer
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "1");
        press(host->window, key);
        QVERIFY(!p.part<ClickLabel>("xuantext(0)")->isEnabled());
        // The verdict depends on where the right option happens to be for this question, so just
        // the answer's text is compared.
        QVERIFY(host->stored(db, "lianxi", set, idd1).startsWith(chosen + "|"));
        press(host->window, Qt::Key_Return);
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "2");
        QVERIFY(p.part<ClickLabel>("xuantext(0)")->isEnabled());

        // Questions 2 to 24 are answered with one key, each followed by Enter. Enter after the
        // last one has no question to go to and hands in, which is why the results window is open
        // below without a click.
        for (int n = 2; n <= 24; ++n) {
            press(host->window, key);
            press(host->window, Qt::Key_Return);
        }
        ResultsWindow &r = *ex.results();
        QVERIFY(r.isVisible());
        QCOMPARE(r.part<QLabel>("weizuolabel")->text(), "0");
        QCOMPARE(r.part<QLabel>("countlabel")->text(), "24");
    }

    // The game: 1 to 4 shoot the targets from left to right.
    void gameKeys_data()
    {
        QTest::addColumn<int>("target");
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%d", i + 1) << i;
    }
    void gameKeys()
    {
        QFETCH(int, target);
        Exercises &ex = *host->exercises;
        GamePanel &g = *ex.game();
        const QString set = "dext1中选日单词";
        host->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host->window));
        ex.hidePanels();
        ex.enterGame();
        g.setFocus();
        // The digits count the targets from left to right, and the controls by their index. The
        // two agree as long as the first target lies left of the second.
        QVERIFY(g.part<ClickLabel>("gmxuantext(0)")->x() < g.part<ClickLabel>("gmxuantext(1)")->x());
        press(host->window, Qt::Key_1 + target); // before the start: nothing
        QCOMPARE(host->stored(host->tree.practiceDatabase(), "lianxi", set, host->practice.field("idd")), "您未做此题|?");
        click(g.part<ButtonEx>("gamestartbtn"));
        const QString idd = host->practice.field("idd");
        // The text of the target to be hit. Inside this test the name hides the shot() helper that
        // takes pictures.
        const QString shot = g.part<ClickLabel>(QString("gmxuantext(%1)").arg(target))->text();
        press(host->window, Qt::Key_1 + target);
        QVERIFY(!g.part<ClickLabel>("gmxuantext(0)")->isVisible());
        // The advance has not run yet, so the current row is still the question shot at, and its
        // right option decides which of the two sounds is due.
        QCOMPARE(host->effectFiles().last(), target == rightIndex(host->practice) ? "zhongba.wav" : "tuoba.wav");
        QVERIFY(host->stored(host->tree.practiceDatabase(), "lianxi", set, idd).startsWith(shot + "|"));
    }

    // Dictation: Ctrl+Space plays the word again while the answer is typed, unless the play
    // button is switched off.
    void dictationReplayKey()
    {
        Exercises &ex = *host->exercises;
        DictationPanel &d = *ex.dictationView();
        host->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host->window));
        ex.hidePanels();
        ex.enterDictation();
        click(d.part<ButtonEx>("lstartbtn"));
        QTRY_VERIFY(d.part<DictationInput>("shurutext")->hasFocus());
        commitText(d.part<DictationInput>("shurutext"), QStringLiteral("かい"));
        // The clip started by the start button is stopped and the record of calls emptied, so a
        // playing clip below can come from the key alone.
        host->player.stop();
        host->player.calls.clear();
        press(host->window, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(host->player.isPlaying());
        QCOMPARE(d.part<DictationInput>("shurutext")->text(), QStringLiteral("かい")); // nothing typed
        host->player.stop();
        click(d.part<QCheckBox>("duyincheck"));
        QVERIFY(!d.part<ButtonEx>("lsoundbtn")->isEnabled());
        // Clicking the check box may have taken the focus. It goes back to the box so that the key
        // arrives under the same conditions as before and the switched-off button is the one
        // difference.
        d.part<DictationInput>("shurutext")->setFocus();
        press(host->window, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!host->player.isPlaying());
    }

    // Automatic advance unticked in the practice: the game, which has no next button, still goes
    // on to the next target after each shot; back in the practice the next button is still the way on.
    void gameGoesOnAfterTheAdvanceWasUntickedInThePractice()
    {
        Exercises &ex = *host->exercises;
        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        PracticePanel &p = *ex.practice();
        click(p.part<QCheckBox>("xuanzecheck2"));
        QVERIFY(!p.part<QCheckBox>("xuanzecheck2")->isChecked());

        ex.hidePanels();
        ex.enterGame();
        GamePanel &g = *ex.game();
        click(g.part<ButtonEx>("gamestartbtn"));
        for (int k = 1; k <= 2; ++k) {
            QCOMPARE(g.part<QLabel>("gmlistlabel")->text(), QString::number(k));
            // For k = 1 this adds 0 and hits the right target; for k = 2 it adds 1, wrapped at 4,
            // and misses. The game has to go on after both.
            const int shot = (rightIndex(host->practice) + k - 1) % 4; // a hit, then a miss
            click(g.part<ClickLabel>(QString("gmxuantext(%1)").arg(shot)));
            QVERIFY(!g.part<ClickLabel>("gmxuantext(0)")->isVisible());
            QTRY_VERIFY(g.part<ClickLabel>("gmxuantext(0)")->isVisible());
            QCOMPARE(g.part<QLabel>("gmlistlabel")->text(), QString::number(k + 1));
            QVERIFY(g.part<ClickLabel>("gmxuantext(0)")->isEnabled());
        }
        click(g.part<ButtonEx>("gameendbtn"));
        ResultsWindow &r = *ex.results();
        QCOMPARE(r.part<QLabel>("zdtslabel")->text(), "1");
        QCOMPARE(r.part<QLabel>("zctslabel")->text(), "1");
        click(r.part<ButtonEx>("guanbibtn"));

        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        click(p.part<ButtonEx>("startbtn"));
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        // The tick taken away at the beginning still holds in the practice after the visit to the
        // game, so the next button is enabled right after the answer.
        QVERIFY(p.part<ButtonEx>("nextbtn")->isEnabled());
        click(p.part<ButtonEx>("nextbtn"));
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "2");
    }

    // Every graded answer is a review of the word it asks, kept when it is given: the choice and
    // the game right Good (3), wrong Again (1); the dictation right at the first try Good, right
    // after a wrong try Hard (2), wrong Again once however often it is tried.
    void answersBecomeReviews_data()
    {
        QTest::addColumn<QString>("exercise");
        QTest::addColumn<QStringList>("tries");   // per question: r right, w wrong, in the order given
        QTest::addColumn<QStringList>("reviews"); // "question:rating", in the order written
        QTest::newRow("看词义选单词") << "choice0" << QStringList{"r", "w"} << QStringList{"1:3", "2:1"};
        QTest::newRow("看单词选词义") << "choice1" << QStringList{"w", "r"} << QStringList{"1:1", "2:3"};
        QTest::newRow("听读音选单词") << "choice2" << QStringList{"r", "r"} << QStringList{"1:3", "2:3"};
        QTest::newRow("无敌枪手") << "game" << QStringList{"w", "r"} << QStringList{"1:1", "2:3"};
        QTest::newRow("听写 right, wrong") << "dictation" << QStringList{"r", "w"} << QStringList{"1:3", "2:1"};
        // The second word is tried three times, w, w, r, but gets two reviews: Again for the first
        // wrong try, none for the second, and Hard for the right one.
        QTest::newRow("听写 wrong then right") << "dictation" << QStringList{"wr", "wwr"}
                                               << QStringList{"1:1", "1:2", "2:1", "2:2"};
        // Once a word is right, further tries on it add nothing to the log, whether they are right
        // or wrong, so each word has its one rating of 3.
        QTest::newRow("听写 tried again after right") << "dictation" << QStringList{"rr", "rw"}
                                                      << QStringList{"1:3", "2:3"};
    }
    void answersBecomeReviews()
    {
        QFETCH(QString, exercise);
        QFETCH(QStringList, tries);
        QFETCH(QStringList, reviews);
        Exercises &ex = *host->exercises;
        ex.hidePanels();
        QStringList asked; // the Japanese word of each question
        // Taken before the first answer, to bound the times in the log from below; they are whole
        // seconds, like this value.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        if (exercise == "dictation") {
            DictationPanel &d = *ex.dictationView();
            ex.enterDictation();
            click(d.part<QCheckBox>("tingxiecheck2")); // automatic advance off
            click(d.part<ButtonEx>("lstartbtn"));
            for (const QString &question : tries) {
                // The word is noted before the tries, while its row is the current one; the next
                // button at the end of the loop moves on.
                asked << host->words.field("jp");
                for (const QChar t : question) {
                    d.part<DictationInput>("shurutext")->clear();
                    commitText(d.part<DictationInput>("shurutext"), t == 'r' ? host->words.field("daan") : "ぬ");
                    QTest::keyClick(d.part<DictationInput>("shurutext"), Qt::Key_Return);
                }
                click(d.part<ButtonEx>("tingnextbtn"));
            }
        } else if (exercise == "game") {
            GamePanel &g = *ex.game();
            ex.enterGame();
            click(g.part<ButtonEx>("gamestartbtn"));
            for (int k = 0; k < tries.size(); ++k) {
                asked << host->practice.field("daan");
                const int r = rightIndex(host->practice);
                click(g.part<ClickLabel>(QString("gmxuantext(%1)").arg(tries[k] == "r" ? r : (r + 1) % 4)));
                // The first shot, k = 0, leads to question 2, hence k + 2. Waiting here also makes
                // sure that the row read in the next round is the new question's.
                QTRY_COMPARE(g.part<QLabel>("gmlistlabel")->text(), QString::number(k + 2));
            }
        } else {
            // The digit at the end of the name is the index into AllDirections, so choice1 takes
            // the second direction.
            const Direction direction = AllDirections[exercise.back().digitValue()];
            PracticePanel &p = *ex.practice();
            ex.enterPractice(direction);
            click(p.part<QCheckBox>("xuanzecheck2")); // automatic advance off
            click(p.part<ButtonEx>("startbtn"));
            for (const QString &t : tries) {
                // When the Japanese word is what is asked, it stands in the prompt; in the other
                // directions it is the right answer. The log names the word either way.
                asked << host->practice.field(direction == Direction::WordToMeaning ? "timu" : "daan");
                const int r = rightIndex(host->practice);
                click(p.part<ClickLabel>(QString("xuantext(%1)").arg(t == "r" ? r : (r + 1) % 4)));
                click(p.part<ButtonEx>("nextbtn"));
            }
        }
        QStringList rows;
        // An entry such as 2:1 becomes dext1, the second word asked and rating 1. Questions count
        // from 1 and the list from 0, hence the - 1.
        for (const QString &r : reviews)
            rows << QString("dext1|%1|%2").arg(asked[r.section(':', 0, 0).toInt() - 1], r.section(':', 1));
        QCOMPARE(reviewRows(host->tree), rows);
        for (const QString &t : queryColumn(host->tree.historyDatabase(), "SELECT reviewed_at FROM reviews"))
            QVERIFY(t.toLongLong() >= before && t.toLongLong() <= QDateTime::currentSecsSinceEpoch());
        QVERIFY2(host->tips.isEmpty(), qPrintable(host->tips.join('\n')));
    }

    // A question whose row names no word of the course's set (by its text or its clip) makes no
    // review rather than a review of some other word; its answer is kept as ever.
    void questionOfNoWordMakesNoReview()
    {
        const QString db = host->tree.practiceDatabase();
        // The answer text and the clip's start and end are replaced together, because either could
        // still lead to a word. The four updates after it change just the option whose letter is
        // the right one, so the question can still be answered correctly. The name end is quoted
        // because it is an SQL keyword.
        QVERIFY(execSql(db, {"UPDATE lianxi SET daan = 'ぬぬぬ', start = '999', \"end\" = '1000' "
                             "WHERE id = 'dext1中选日单词' AND idd = '1'",
                             "UPDATE lianxi SET a = 'ぬぬぬ' WHERE id = 'dext1中选日单词' AND idd = '1' AND xuanxiang = 'a'",
                             "UPDATE lianxi SET b = 'ぬぬぬ' WHERE id = 'dext1中选日单词' AND idd = '1' AND xuanxiang = 'b'",
                             "UPDATE lianxi SET c = 'ぬぬぬ' WHERE id = 'dext1中选日单词' AND idd = '1' AND xuanxiang = 'c'",
                             "UPDATE lianxi SET d = 'ぬぬぬ' WHERE id = 'dext1中选日单词' AND idd = '1' AND xuanxiang = 'd'"}));
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        click(p.part<QCheckBox>("xuanzecheck2"));
        click(p.part<ButtonEx>("startbtn"));
        // The changed row has to be the one asked first; in any other order the rest of the test
        // would look at the wrong question.
        QCOMPARE(host->practice.field("idd"), "1");
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        QCOMPARE(host->stored(db, "lianxi", "dext1中选日单词", "1"), "ぬぬぬ|正确");
        click(p.part<ButtonEx>("nextbtn"));
        const QString word2 = host->practice.field("daan");
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        // Two right answers, one review: the log holds the second word and no entry for the first
        // question.
        QCOMPARE(reviewRows(host->tree), QStringList{"dext1|" + word2 + "|3"});
    }

    // A history the reviews cannot go into: the exercise goes on and stores its answers, and the
    // tip line says that the review was not kept.
    void historyThatTakesNoReview_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("locked by another program") << "locked";
    }
    void historyThatTakesNoReview()
    {
        QFETCH(QString, fault);
        const QString history = host->tree.historyDatabase();
        // Declared outside the branch so that the lock lasts through the whole test and not just
        // through the setup.
        WriteLock lock;
        if (fault == "folder") {
            // A folder with the history's name cannot be opened as a database file.
            QVERIFY(QDir().mkpath(history));
        } else {
            // Creating some table makes the file exist, so that there is a real database to lock,
            // with nothing of the history in it yet.
            QVERIFY(execSql(history, {"CREATE TABLE other (x)"}));
            QString error;
            QVERIFY2(lock.start(history, &error), qPrintable(error));
        }
        Exercises &ex = *host->exercises;
        PracticePanel &p = *ex.practice();
        const QString db = host->tree.practiceDatabase();
        ex.hidePanels();
        ex.enterPractice(Direction::MeaningToWord);
        click(p.part<QCheckBox>("xuanzecheck2"));
        click(p.part<ButtonEx>("startbtn"));
        const QString idd = host->practice.field("idd");
        const QString right = p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice)))->text();
        click(p.part<ClickLabel>(QString("xuantext(%1)").arg(rightIndex(host->practice))));
        // This host has no writer, so both writes are tried within the click: the answer has
        // reached its own database although the review failed, and the tip is already there to be
        // checked.
        QCOMPARE(host->stored(db, "lianxi", "dext1中选日单词", idd), right + "|正确");
        QCOMPARE(host->tips.size(), 1);
        QVERIFY2(host->tips[0].startsWith("这次作答未能记为复习："), qPrintable(host->tips[0]));
        click(p.part<ButtonEx>("nextbtn"));
        QCOMPARE(p.part<QLabel>("lxlistlabel")->text(), "2");
        QVERIFY(p.part<ClickLabel>("xuantext(0)")->isEnabled());
    }

private:
    // Made anew by init() and empty between tests. A test that needs the writer replaces it, and
    // cleanup() destroys whichever one is there.
    std::unique_ptr<Host> host;
};

int main(int argc, char **argv)
{
    // The application object has to exist before any font or widget is used, so it comes first and
    // outlives the test object and its windows.
    QApplication app(argc, argv);
    // The font substitutes are in place before the first panel is built, so text is measured and
    // drawn with the same fonts throughout.
    installFontSubstitutes();
    TestExercisePanels t;
    // The result is the number of failed tests and becomes the exit code, so 0 means that all of
    // them passed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_exercisepanels.moc"
