// The question engine, the dictation and the scoring, without widgets: timers are driven by tick
// calls, the player is the fake one, effects are recorded.
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "core/exercise/dictation.h"
#include "support/recordingeffects.h"
#include "support/fakeplayer.h"
#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "core/exercise/runorder.h"
#include "core/exercise/scoring.h"
#include "exercisetree.h"

using namespace wf;
using wf::testing::ExerciseTree;
using wf::testing::storedAnswers;

namespace {

const QString kKey = QStringLiteral("k1");
const QString kSet0 = kKey + QStringLiteral("中选日单词");
const QString kSet2 = kKey + QStringLiteral("音选中单词");
const QString kWords = kKey + QStringLiteral("单词");

// One engine over a fixture tree, as the main window would hold it.
struct Rig
{
    explicit Rig(ExerciseTree &tree)
        : effects(DataTree(tree.root()), Effects::trainerEffects(), &sounds)
        , shared(DataTree(tree.root()), &player, &effects)
        , engine(shared, &practice, [this] { return key; })
        , dictation(shared, &words, [this] { return key; })
    {
        effects.setSoundOn(true);
        practice.open(tree.practiceDb());
        words.open(tree.wordDb());
    }

    QStringList effectCodes() const
    {
        QStringList out;
        for (const QString &p : sounds.played)
            out << QFileInfo(p).fileName();
        return out;
    }

    // Answers the current question with its right option (right) or the next one (wrong).
    void answer(bool right)
    {
        const int r = QStringLiteral("abcd").indexOf(practice.field("xuanxiang"));
        engine.answer(right ? r : (r + 1) % 4);
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.tickLxtime();
    }

    // A whole run: start, answer every question right, let the automatic advance move on; the idd
    // of every question asked, in order.
    QStringList run()
    {
        QStringList asked;
        engine.start();
        for (int k = 0; k < shared.itemtotal(); ++k) {
            asked << shared.curidd();
            answer(true);
            ticks(2);
        }
        engine.submit();
        return asked;
    }

    QString key = kKey;
    RecordingEffectOutput sounds;
    Effects effects;
    FakePlayer player;
    LessonDb practice;
    LessonDb words;
    ExerciseShared shared;
    QuestionEngine engine;
    Dictation dictation;
};

QStringList idds(const QList<int> &order)
{
    QStringList out;
    for (int p : order)
        out << QString::number(p);
    return out;
}

} // namespace

class TestExerciseEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tree = std::make_unique<ExerciseTree>();
        tree->addQuestions(kSet0, wf::testing::makeQuestions(7));
        tree->addQuestions(kSet2, wf::testing::makeQuestions(3));
        tree->addQuestions(QStringLiteral("k2中选日单词"), wf::testing::makeQuestions(2));
        rig = std::make_unique<Rig>(*tree);
    }

    void runVisitsEveryQuestionOnce_data()
    {
        QTest::addColumn<bool>("shuffle");
        QTest::newRow("shuffled") << true;
        QTest::newRow("query order") << false;
    }
    void runVisitsEveryQuestionOnce()
    {
        QFETCH(bool, shuffle);
        rig->engine.setShuffle(shuffle);
        rig->engine.loadQuestions();
        QCOMPARE(rig->shared.itemtotal(), 7);
        const QStringList expected = shuffle ? idds(rig->shared.orderlist()) : idds({1, 2, 3, 4, 5, 6, 7});
        const QStringList asked = rig->run();
        QCOMPARE(asked, expected); // the first question, too, is taken through the order
        QStringList sorted = asked;
        sorted.sort();
        QCOMPARE(sorted, idds({1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(rig->shared.rightcount(), 7);
    }

    void orderIsDrawnOnLoadNotOnStart()
    {
        rig->engine.setShuffle(true);
        rig->engine.loadQuestions();
        const QStringList first = rig->run();
        QCOMPARE(rig->run(), first); // a second run without a reload asks in the same order
        rig->engine.loadQuestions();
        QVERIFY(rig->run() != first); // a reload draws a new order
    }

    // Every start of the program draws the same sequence: two fresh processes print the same first
    // order (and a second load in one process gives another).
    void firstOrderRepeatsAfterRestart()
    {
        auto firstOrders = [] {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-orders"), QStringLiteral("9")});
            if (!p.waitForFinished(60000))
                return QString();
            return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        };
        const QString a = firstOrders();
        const QString b = firstOrders();
        QVERIFY(!a.isEmpty());
        QCOMPARE(a, b);
        const QStringList draws = a.split(';');
        QCOMPARE(draws.size(), 2);
        QVERIFY(draws[0] != draws[1]);
        QStringList sorted = draws[0].split(',');
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, idds({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }

    void answerIsMarkedAndStored_data()
    {
        QTest::addColumn<QString>("rightLetter");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("right");
        QTest::newRow("a chosen a") << "a" << 0 << true;
        QTest::newRow("d chosen d") << "d" << 3 << true;
        QTest::newRow("a chosen b") << "a" << 1 << false;
        QTest::newRow("stored as capital A") << "A" << 0 << false;
        QTest::newRow("no letter") << "" << 0 << false;
    }
    void answerIsMarkedAndStored()
    {
        QFETCH(QString, rightLetter);
        QFETCH(int, chosen);
        QFETCH(bool, right);
        auto qs = wf::testing::makeQuestions(2);
        qs[0].xuanxiang = rightLetter;
        tree->addQuestions(QStringLiteral("k3中选日单词"), qs);
        rig->key = QStringLiteral("k3");
        rig->engine.loadQuestions();
        rig->engine.start();
        rig->sounds.played.clear();
        rig->engine.answer(chosen);

        const QString option = QStringList{"甲1", "乙1", "丙1", "丁1"}[chosen];
        const QString verdict = right ? "正确" : "错误";
        QCOMPARE(storedAnswers(tree->practiceDb(), "lianxi", "k3中选日单词"),
                 QStringList({option + "|" + verdict, "您未做此题|?"}));
        QCOMPARE(rig->shared.rightcount(), right ? 1 : 0);
        QCOMPARE(rig->shared.wrongcount(), right ? 0 : 1);
        QCOMPARE(rig->effectCodes(), QStringList{right ? "click.wav" : "wrong.wav"});
        const PracticeView &v = rig->engine.view();
        QVERIFY(v.markVisible);
        QCOMPARE(v.markRight, right);
        QCOMPARE(v.answerVisible, !right); // showanswer is on at start
        QVERIFY(!v.optionsEnabled);
        QVERIFY(rig->shared.timerOn(ExerciseTimer::Lxtime));
    }

    // The answer goes to the asked record, even when the data source's cursor moved meanwhile; a
    // store that fails is said and the run goes on.
    void answerGoesToTheAskedRecord()
    {
        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(true);
        rig->ticks(2); // question 2
        rig->practice.moveFirst();
        rig->engine.answer(2); // question 2 is right with "b"

        const QStringList stored = storedAnswers(tree->practiceDb(), "lianxi", kSet0);
        QCOMPARE(stored[0], QStringLiteral("甲1|正确"));
        QCOMPARE(stored[1], QStringLiteral("丙2|错误"));
        QCOMPARE(stored[2], QStringLiteral("您未做此题|?"));

        wf::testing::runSql(tree->practiceDb(), {"CREATE TRIGGER no_write BEFORE UPDATE ON lianxi BEGIN SELECT RAISE(ABORT, 'read only'); END"});
        QSignalSpy problems(&rig->shared, &ExerciseShared::problem);
        rig->ticks(2);
        rig->answer(true);
        QCOMPARE(problems.count(), 1);
        QVERIFY(problems[0][0].toString().contains("read only"));
        QCOMPARE(rig->shared.rightcount(), 2);
        rig->ticks(2);
        QCOMPARE(rig->shared.curno(), 4);
        QVERIFY(rig->engine.view().optionsEnabled);
    }

    void advanceComesOnTheSecondTick()
    {
        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(true);
        rig->ticks(1);
        QCOMPARE(rig->shared.curno(), 1);
        rig->ticks(1);
        QCOMPARE(rig->shared.curno(), 2);
        QCOMPARE(rig->engine.view().listNo, 2);
        QVERIFY(rig->engine.view().optionsEnabled);
        QVERIFY(!rig->engine.view().markVisible);
        QVERIFY(!rig->shared.timerOn(ExerciseTimer::Lxtime));
    }

    // The timers run while the run state says so, with their periods; each tick reaches the
    // exercise whose advance runs on it, or the clip poll.
    void timersFollowTheRunAndTicksReachIt()
    {
        tree->addWords(kWords, {{"w1", "樱花", "さくら", "桜", "1", "2", "lesson"},
                                {"w2", "山", "やま", "山", "2", "3", "lesson"}});
        auto *timers = new ExerciseTimers(rig->shared); // a child of the run state
        QCOMPARE(timers->timer(ExerciseTimer::Lxtime)->interval(), 500);
        QCOMPARE(timers->timer(ExerciseTimer::Txtime)->interval(), 1000);
        QCOMPARE(timers->timer(ExerciseTimer::Playtime)->interval(), 20);
        for (ExerciseTimer t : {ExerciseTimer::Lxtime, ExerciseTimer::Txtime, ExerciseTimer::Playtime})
            QVERIFY(!timers->timer(t)->isActive());

        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(true);
        QVERIFY(timers->timer(ExerciseTimer::Lxtime)->isActive());
        rig->shared.tick(ExerciseTimer::Txtime); // not the engine's timer
        rig->shared.tick(ExerciseTimer::Lxtime);
        QCOMPARE(rig->shared.curno(), 1);
        rig->shared.tick(ExerciseTimer::Lxtime);
        QCOMPARE(rig->shared.curno(), 2);
        QVERIFY(!timers->timer(ExerciseTimer::Lxtime)->isActive());

        rig->dictation.load();
        rig->dictation.start();
        QVERIFY(timers->timer(ExerciseTimer::Playtime)->isActive());
        rig->player.moveToEndMark();
        rig->shared.tick(ExerciseTimer::Playtime);
        QVERIFY(!timers->timer(ExerciseTimer::Playtime)->isActive());
        rig->dictation.confirm("桜");
        QVERIFY(timers->timer(ExerciseTimer::Txtime)->isActive());
        rig->shared.tick(ExerciseTimer::Txtime);
        rig->shared.tick(ExerciseTimer::Txtime);
        QCOMPARE(rig->shared.curno(), 2);
        rig->dictation.submit();
        for (ExerciseTimer t : {ExerciseTimer::Lxtime, ExerciseTimer::Txtime})
            QVERIFY(!timers->timer(t)->isActive());
    }

    // The results score the set loaded last, of the kind and direction it was loaded as.
    void scoredSetIsTheLastLoaded_data()
    {
        QTest::addColumn<QString>("load"); // practice, game or dictation
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("direction"); // -1: none
        QTest::addColumn<int>("lianxikind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("setId");
        QTest::addColumn<int>("count");
        QTest::newRow("practice") << "practice" << int(ExerciseKind::Choice) << int(Direction::MeaningToWord) << 1
                                  << "lianxi" << kSet0 << 7;
        QTest::newRow("game") << "game" << int(ExerciseKind::Game) << int(Direction::SoundToWord) << 1 << "lianxi"
                              << kSet2 << 3;
        QTest::newRow("dictation") << "dictation" << int(ExerciseKind::Dictation) << -1 << 2 << "study" << kWords << 1;
    }

    void scoredSetIsTheLastLoaded()
    {
        QFETCH(QString, load);
        QFETCH(int, kind);
        QFETCH(int, direction);
        QFETCH(int, lianxikind);
        QFETCH(QString, table);
        QFETCH(QString, setId);
        QFETCH(int, count);
        tree->addWords(kWords, {{"w1", "樱花", "さくら", "桜", "1", "2", "lesson"}});
        QCOMPARE(rig->shared.lianxikind(), 0);
        QVERIFY(!rig->shared.current());
        rig->dictation.load();
        rig->engine.chooseGameType("看单词选词义");
        if (load == "practice") {
            rig->engine.setDirection(Direction::MeaningToWord);
            rig->engine.loadQuestions();
        }
        else if (load == "game")
            QVERIFY(rig->engine.chooseGameType("听读音选单词"));
        else
            rig->dictation.load();
        QCOMPARE(rig->shared.lianxikind(), lianxikind);
        const ScoredSet set = rig->shared.current()->scoredSet();
        QCOMPARE(int(set.kind), kind);
        QCOMPARE(set.direction ? int(*set.direction) : -1, direction);
        QCOMPARE(set.table, table);
        QCOMPARE(set.setId, setId);
        QCOMPARE(set.count, count);
        QCOMPARE(set.databasePath, table == "study" ? tree->wordDb() : tree->practiceDb());
    }

    // Past the last question nothing new is asked; in direction 2 the last clip is heard once more.
    void autoAdvanceAfterTheLastQuestion()
    {
        rig->engine.setDirection(Direction::SoundToWord);
        rig->engine.loadQuestions();
        rig->engine.start();
        for (int k = 0; k < 3; ++k) {
            rig->answer(true);
            rig->ticks(2);
        }
        QCOMPARE(rig->shared.curno(), 4);
        const PracticeView &v = rig->engine.view();
        QCOMPARE(v.listNo, 3);
        QVERIFY(!v.optionsEnabled);
        QVERIFY(v.submitEnabled);
        QCOMPARE(rig->practice.field("idd"), QStringLiteral("3"));
        const QStringList plays = rig->player.calls.filter("seek");
        QCOMPARE(plays, QStringList({"seek 1", "seek 2", "seek 3", "seek 3"}));
        QCOMPARE(rig->player.endMark(), 4.0);
        QCOMPARE(rig->shared.clipstart(), 3);
        QCOMPARE(rig->shared.clipend(), 4);
        QVERIFY(rig->shared.timerOn(ExerciseTimer::Playtime));
        rig->player.moveToEndMark();
        rig->shared.tickPlaytime();
        QVERIFY(!rig->player.isPlaying());
        QVERIFY(!rig->shared.timerOn(ExerciseTimer::Playtime));
    }

    void nextButtonWithoutAutomaticAdvance()
    {
        rig->engine.setAutoNext(false);
        QVERIFY(rig->engine.view().nextEnabled);
        rig->engine.setDirection(Direction::SoundToWord);
        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(false);
        QVERIFY(!rig->shared.timerOn(ExerciseTimer::Lxtime));
        rig->engine.setShowAnswer(false); // acts on later wrong answers only
        QVERIFY(rig->engine.view().answerVisible);
        for (int k = 0; k < 5; ++k)
            rig->engine.next();
        QCOMPARE(rig->shared.curno(), 6);
        QCOMPARE(rig->engine.view().listNo, 3);
        QVERIFY(!rig->engine.view().answerVisible);
        QCOMPARE(rig->player.calls.filter("play").size(), 1); // next plays no clip
    }

    // Right letters other than a to d can never be answered right: said once when the set loads,
    // not at every answer.
    void unanswerableQuestionsAreSaidOnce()
    {
        QList<wf::testing::Question> qs = wf::testing::makeQuestions(4);
        qs[1].xuanxiang = QStringLiteral("B");
        qs[3].xuanxiang = QStringLiteral("e");
        tree->addQuestions(QStringLiteral("k3中选日单词"), qs);
        rig->key = QStringLiteral("k3");
        QSignalSpy problems(&rig->shared, &ExerciseShared::problem);
        rig->engine.loadQuestions();
        QCOMPARE(problems.count(), 1);
        const QString said = problems[0][0].toString();
        QVERIFY2(said.contains(QStringLiteral("2 道题")) && said.contains(QStringLiteral("2、4")), qPrintable(said));
        QVERIFY(rig->engine.view().startEnabled);
        rig->run();
        QCOMPARE(problems.count(), 1);
    }

    void emptyOrUnreadableSetCannotStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("dropTable");
        QTest::newRow("no questions for the course") << "nothing" << false;
        QTest::newRow("table missing") << "k1" << true;
    }
    void emptyOrUnreadableSetCannotStart()
    {
        QFETCH(QString, key);
        QFETCH(bool, dropTable);
        if (dropTable)
            wf::testing::runSql(tree->practiceDb(), {"DROP TABLE lianxi"});
        rig->key = key;
        rig->engine.loadQuestions();
        const PracticeView &v = rig->engine.view();
        QVERIFY(!v.note.isEmpty());
        QVERIFY(!v.startEnabled);
        QCOMPARE(v.count, 0);
        rig->engine.start();
        QVERIFY(!v.optionsEnabled);
        QVERIFY(rig->sounds.played.isEmpty());
    }

    void gameShotsAndOverlay()
    {
        auto qs = wf::testing::makeQuestions(3);
        qs[2].xuanxiang = "x";
        tree->addQuestions(QStringLiteral("k4日选中单词"), qs);
        rig->key = QStringLiteral("k4");
        QVERIFY(!rig->engine.chooseGameType("不是类型"));
        QVERIFY(rig->engine.chooseGameType("看单词选词义"));
        QCOMPARE(rig->engine.direction(), Direction::WordToMeaning);
        QVERIFY(!rig->engine.view().gameSoundEnabled);
        rig->engine.start();

        rig->engine.shoot(2); // question 1, right "a": a miss
        PracticeView v = rig->engine.view();
        QVERIFY(!v.targetsVisible);
        QCOMPARE(v.overlayVisible, (std::array<bool, 4>{true, false, false, false}));
        QCOMPARE(v.overlayText[0], QStringLiteral("甲1"));
        rig->ticks(2);
        v = rig->engine.view();
        QVERIFY(v.targetsVisible);
        QCOMPARE(v.overlayVisible, (std::array<bool, 4>{}));

        rig->engine.shoot(1); // question 2, right "b": a hit
        QCOMPARE(rig->engine.view().overlayVisible, (std::array<bool, 4>{}));
        rig->ticks(2);
        rig->engine.shoot(0); // question 3 has no valid letter: a miss without overlay
        QCOMPARE(rig->engine.view().overlayVisible, (std::array<bool, 4>{}));
        QCOMPARE(rig->effectCodes().mid(1), QStringList({"tuoba.wav", "zhongba.wav", "tuoba.wav"}));
        QCOMPARE(storedAnswers(tree->practiceDb(), "lianxi", "k4日选中单词"),
                 QStringList({"丙1|错误", "乙2|正确", "甲3|错误"}));

        // Handing in right after a shot: the pending advance is dropped, and the next start brings
        // the targets back with the options closed until then.
        rig->engine.start();
        rig->engine.shoot(1);
        QVERIFY(!rig->engine.view().targetsVisible);
        rig->engine.submit();
        QVERIFY(!rig->shared.timerOn(ExerciseTimer::Lxtime));
        rig->ticks(2);
        QVERIFY(!rig->engine.view().optionsEnabled);
        rig->engine.start();
        QVERIFY(rig->engine.view().targetsVisible);
        QCOMPARE(rig->engine.view().overlayVisible, (std::array<bool, 4>{}));

        QVERIFY(rig->engine.chooseGameType("听读音选单词"));
        QVERIFY(rig->engine.view().soundEnabled);
        QVERIFY(rig->engine.view().gameSoundEnabled);
        QVERIFY(rig->engine.chooseGameType("看词义选单词"));
        QVERIFY(rig->engine.view().soundEnabled); // only gmsoundbtn is disabled
        QVERIFY(!rig->engine.view().gameSoundEnabled);
    }

    // The automatic advance is the practice's setting; the game has no next button and goes on
    // after every shot whichever way the practice left it, and the practice keeps its setting.
    void gameGoesOnWhateverThePracticeSetting_data()
    {
        QTest::addColumn<bool>("autoNext");
        QTest::newRow("automatic advance ticked") << true;
        QTest::newRow("automatic advance unticked") << false;
    }
    void gameGoesOnWhateverThePracticeSetting()
    {
        QFETCH(bool, autoNext);
        rig->engine.setAutoNext(autoNext);
        QVERIFY(rig->engine.chooseGameType("看词义选单词"));
        rig->engine.start();
        for (int k = 1; k <= 3; ++k) {
            QCOMPARE(rig->shared.curno(), k);
            rig->engine.shoot(k % 2 ? 0 : 1); // hits and misses alike
            QVERIFY(rig->shared.timerOn(ExerciseTimer::Lxtime));
            rig->ticks(2);
            QVERIFY(rig->engine.view().targetsVisible);
            QVERIFY(rig->engine.view().optionsEnabled);
        }
        QCOMPARE(rig->engine.view().gameListNo, 4);

        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(true);
        QCOMPARE(rig->shared.timerOn(ExerciseTimer::Lxtime), autoNext);
        QCOMPARE(rig->engine.view().nextEnabled, !autoNext);
    }

    void scoreValues_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("score");
        QTest::newRow("1 of 8: 12.5 to even") << 1 << 7 << 12;
        QTest::newRow("3 of 8: 37.5 to even") << 3 << 5 << 38;
        QTest::newRow("2 of 3") << 2 << 1 << 67;
        QTest::newRow("none answered") << 0 << 0 << 0;
        QTest::newRow("all right") << 8 << 0 << 100;
        QTest::newRow("1 of 40: 2.5 to even") << 1 << 39 << 2;
        QTest::newRow("3 of 40: 7.5 to even") << 3 << 37 << 8;
    }
    void scoreValues()
    {
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(int, score);
        QCOMPARE(scoreValue(right, wrong), score);
    }

    void notAnsweredNeverNegative()
    {
        QCOMPARE(notAnswered(8, 3, 2), 3);
        QCOMPARE(notAnswered(2, 2, 1), 0); // a word confirmed twice
    }

    void sheetListsAndResetsTheWholeSet()
    {
        rig->engine.loadQuestions();
        rig->engine.start();
        rig->answer(true);
        rig->ticks(2);
        rig->answer(false);
        ScoreSheet sheet;
        QVERIFY(sheet.open({ExerciseKind::Choice, Direction::MeaningToWord, tree->practiceDb(), "lianxi", kSet0, 7}));
        QList<ResultRow> rows;
        QVERIFY(sheet.rows(false, &rows));
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows[1].timu, QStringLiteral("题2"));
        QCOMPARE(rows[1].daan, QStringLiteral("乙2"));
        QCOMPARE(rows[1].nin, QStringLiteral("丙2"));
        QCOMPARE(rows[1].shuru, QStringLiteral("错误"));
        QVERIFY(sheet.rows(true, &rows));
        QCOMPARE(rows.size(), 1);

        QVERIFY(sheet.reset());
        QCOMPARE(storedAnswers(tree->practiceDb(), "lianxi", kSet0), QStringList(7, "您未做此题|?"));
        QVERIFY(sheet.rows(true, &rows));
        QVERIFY(rows.isEmpty());
    }

    // The rule alone: what a learner would count as the same word. The reading counts only while
    // it is hidden; shown, typing it would be copying.
    void dictationAnswerRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("readingShown");
        QTest::addColumn<bool>("right");
        QTest::newRow("exact") << "桜" << "桜" << "さくら" << false << true;
        QTest::newRow("blanks around") << " \t桜 " << "桜" << "さくら" << false << true;
        QTest::newRow("ideographic space around") << "\u3000桜\u3000" << "桜" << "さくら" << false << true;
        QTest::newRow("blank inside") << "さ くら" << "桜" << "さくら" << false << false;
        QTest::newRow("half-width for full-width letters") << "ABC" << "ＡＢＣ" << "" << false << true;
        QTest::newRow("full-width for half-width digits") << "１０円" << "10円" << "じゅうえん" << false << true;
        QTest::newRow("half-width katakana") << "ﾃﾚﾋﾞ" << "テレビ" << "てれび" << false << true;
        QTest::newRow("reading in hiragana") << "さくら" << "桜" << "さくら" << false << true;
        QTest::newRow("reading in katakana") << "サクラ" << "桜" << "さくら" << false << true;
        QTest::newRow("katakana word in hiragana") << "てれび" << "テレビ" << "" << false << true;
        QTest::newRow("small kana and ヶ") << "ヵヶ" << "ゕゖ" << "" << false << true;
        QTest::newRow("long mark stays") << "テレビー" << "テレビ" << "てれび" << false << false;
        QTest::newRow("another word") << "山" << "桜" << "さくら" << false << false;
        QTest::newRow("part of the reading") << "さく" << "桜" << "さくら" << false << false;
        QTest::newRow("empty against no reading") << "" << "桜" << "" << false << false;
        QTest::newRow("blanks against no reading") << "  " << "桜" << "" << false << false;
        QTest::newRow("shown: the written form") << "桜" << "桜" << "さくら" << true << true;
        QTest::newRow("shown: the reading copied") << "さくら" << "桜" << "さくら" << true << false;
        QTest::newRow("shown: the reading in katakana") << "サクラ" << "桜" << "さくら" << true << false;
        QTest::newRow("shown: a kana word is its written form") << "てれび" << "テレビ" << "てれび" << true << true;
    }
    void dictationAnswerRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QString, reading);
        QFETCH(bool, readingShown);
        QFETCH(bool, right);
        QCOMPARE(dictationAnswerRight(typed, expected, reading, readingShown), right);
    }

    void dictationAnswerGivenRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("given");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("blanks") << " \t " << false;
        QTest::newRow("ideographic space") << "\u3000" << false;
        QTest::newRow("a kana") << "か" << true;
        QTest::newRow("a dot") << "." << true;
    }
    void dictationAnswerGivenRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, given);
        QCOMPARE(dictationAnswerGiven(typed), given);
    }

    // Through the run: the verdict follows the rule above, the record keeps the text as typed; an
    // Enter with nothing typed gives no answer.
    void dictationConfirm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readingShown");
        QTest::addColumn<QString>("verdict"); // empty: no answer
        QTest::newRow("exact") << "ＡＢＣさくら" << true << "正确";
        QTest::newRow("leading blank") << " ＡＢＣさくら" << true << "正确";
        QTest::newRow("trailing blank") << "ＡＢＣさくら " << true << "正确";
        QTest::newRow("half-width letters") << "ABCさくら" << true << "正确";
        QTest::newRow("the reading, hidden") << "さくら" << false << "正确";
        QTest::newRow("the reading in katakana, hidden") << " サクラ" << false << "正确";
        QTest::newRow("the reading, shown") << "さくら" << true << "错误";
        QTest::newRow("another word's reading") << "やま" << false << "错误";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("blanks") << "  " << false << "";
    }
    void dictationConfirm()
    {
        QFETCH(QString, typed);
        QFETCH(bool, readingShown);
        QFETCH(QString, verdict);
        tree->addWords(kWords, {{"w1", "樱花", "さくら", "ＡＢＣさくら", "1", "2", "lesson"},
                                {"w2", "山", "やま", "山", "2", "3", "lesson"}});
        rig->dictation.load();
        QCOMPARE(rig->shared.lianxikind(), 2);
        QCOMPARE(rig->dictation.view().count, 2);
        QVERIFY(!rig->dictation.view().inputEnabled);
        rig->dictation.setReadingShown(readingShown);
        rig->dictation.start();
        QVERIFY(rig->dictation.view().inputEnabled);
        QCOMPARE(rig->player.calls.filter("seek"), QStringList{"seek 1"});
        QSignalSpy answers(&rig->dictation, &ExerciseRun::answered);
        rig->dictation.confirm(typed);
        const bool given = !verdict.isEmpty();
        QCOMPARE(storedAnswers(tree->wordDb(), "study", kWords),
                 QStringList({given ? typed + ".|" + verdict : "您未做此题|?", "您未做此题|?"}));
        QCOMPARE(answers.count(), given ? 1 : 0);
        QCOMPARE(rig->dictation.view().markVisible, given);
        QCOMPARE(rig->dictation.view().answerVisible, verdict == "错误");
        QCOMPARE(rig->shared.rightcount() + rig->shared.wrongcount(), given ? 1 : 0);
        QCOMPARE(rig->shared.rightcount(), verdict == "正确" ? 1 : 0);
        QVERIFY(!rig->shared.timerOn(ExerciseTimer::Txtime) || given);
    }

    // Tries at one word count as one answer, the last one, as its record shows it.
    void dictationTriesCountOnce_data()
    {
        QTest::addColumn<QStringList>("tries");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QString>("stored");
        QTest::newRow("wrong, then right") << QStringList{"さ", "桜"} << 1 << 0 << "桜.|正确";
        QTest::newRow("right, then wrong") << QStringList{"桜", "さくらんぼ"} << 0 << 1 << "さくらんぼ.|错误";
        QTest::newRow("wrong twice") << QStringList{"さ", "さく"} << 0 << 1 << "さく.|错误";
        QTest::newRow("wrong, empty Enter, right") << QStringList{"さ", "", "桜"} << 1 << 0 << "桜.|正确";
    }
    void dictationTriesCountOnce()
    {
        QFETCH(QStringList, tries);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(QString, stored);
        tree->addWords(kWords, {{"w1", "樱花", "さくら", "桜", "1", "2", "lesson"},
                                {"w2", "山", "やま", "山", "2", "3", "lesson"},
                                {"w3", "川", "かわ", "川", "3", "4", "lesson"}});
        rig->dictation.load();
        rig->dictation.start();
        for (const QString &t : tries)
            rig->dictation.confirm(t);
        QCOMPARE(rig->shared.rightcount(), right);
        QCOMPARE(rig->shared.wrongcount(), wrong);
        QCOMPARE(storedAnswers(tree->wordDb(), "study", kWords)[0], stored);
        // The next word counts on its own.
        rig->dictation.tickTxtime();
        rig->dictation.tickTxtime();
        QCOMPARE(rig->shared.curno(), 2);
        rig->dictation.confirm("谷");
        QCOMPARE(rig->shared.rightcount(), right);
        QCOMPARE(rig->shared.wrongcount(), wrong + 1);
        QCOMPARE(notAnswered(rig->dictation.scoredSet().count, rig->shared.rightcount(), rig->shared.wrongcount()), 1);
    }

    void dictationRun()
    {
        tree->addWords(kWords, {{"w1", "樱花", "さくら", "桜", "1", "2", "lesson"},
                                {"w2", "山", "やま", "山", "2", "3", "lesson"}});
        rig->dictation.load();
        rig->dictation.start();
        QSignalSpy clears(&rig->dictation, &Dictation::clearInput);
        rig->dictation.confirm("桜");
        rig->dictation.confirm("さくらんぼ"); // the same word again: the record and the counts take the last
        QCOMPARE(rig->shared.rightcount(), 0);
        QCOMPARE(rig->shared.wrongcount(), 1);
        QCOMPARE(storedAnswers(tree->wordDb(), "study", kWords)[0], QStringLiteral("さくらんぼ.|错误"));
        for (int i = 0; i < 2; ++i)
            rig->dictation.tickTxtime();
        QCOMPARE(rig->shared.curno(), 2);
        QCOMPARE(rig->dictation.view().listNo, 2);
        QCOMPARE(clears.count(), 1);
        QCOMPARE(rig->player.calls.filter("seek"), QStringList({"seek 1", "seek 2"}));
        rig->dictation.confirm("山");
        rig->dictation.tickTxtime();
        rig->dictation.tickTxtime();
        QCOMPARE(rig->shared.curno(), 3);
        QVERIFY(!rig->dictation.view().inputEnabled);
        QCOMPARE(rig->dictation.view().listNo, 2);
        rig->dictation.confirm("山"); // nothing can be answered past the end
        QCOMPARE(rig->shared.rightcount(), 1);
        QCOMPARE(notAnswered(rig->dictation.view().count, 1, 1), 0);
    }

    // Which record each question asks when records answered wrong come back: after AgainGap (3)
    // other questions, or at once when the order has run out; again and again until right.
    void runOrderAsksAgain_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("answers"); // per question: r right, w wrong (asked again)
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("asked"); // the record of every question of the run
        const QList<int> none;
        QTest::newRow("all right") << 4 << "rrrr" << none << QList<int>{1, 2, 3, 4};
        QTest::newRow("one wrong") << 6 << "rwrrrrr" << none << QList<int>{1, 2, 3, 4, 5, 2, 6};
        QTest::newRow("two wrong") << 8 << "ww" << none << QList<int>{1, 2, 3, 4, 1, 2, 5, 6, 7, 8};
        QTest::newRow("wrong near the end") << 3 << "rrwr" << none << QList<int>{1, 2, 3, 3};
        QTest::newRow("wrong until right") << 2 << "wrwwr" << none << QList<int>{1, 2, 1, 1, 1};
        QTest::newRow("shuffled") << 5 << "wrrrrr" << QList<int>{3, 1, 5, 2, 4} << QList<int>{3, 1, 5, 2, 3, 4};
    }
    void runOrderAsksAgain()
    {
        QFETCH(int, total);
        QFETCH(QString, answers);
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, asked);
        RunOrder run;
        run.begin(total);
        QList<int> got;
        for (int k = 1; k <= 100; ++k) {
            const int record = run.record(k, order, !order.isEmpty());
            if (record == 0)
                break;
            got << record;
            if (k <= answers.size() && answers[k - 1] == 'w')
                run.askAgain(k);
        }
        QCOMPARE(got, asked);
        QCOMPARE(run.length(), asked.size());
    }

    // Going back to a question (an answer taken back) lets the questions after it come anew: a
    // record asked again among them waits again, and is not asked again once dropped.
    void runOrderGoesBack()
    {
        RunOrder run;
        run.begin(6);
        QList<int> got;
        for (int k = 1; k <= 6; ++k) {
            got << run.record(k, {}, false);
            if (k == 2)
                run.askAgain(2);
        }
        QCOMPARE(got, QList<int>({1, 2, 3, 4, 5, 2}));
        QVERIFY(run.asksAgain(2));
        run.back(4);
        QCOMPARE(run.record(5, {}, false), 5);
        QCOMPARE(run.record(6, {}, false), 2);
        run.back(2);
        run.dropAgain(2);
        QVERIFY(!run.asksAgain(2));
        QCOMPARE(run.length(), 6);
        got.clear();
        for (int k = 3; k <= 7; ++k)
            got << run.record(k, {}, false);
        QCOMPARE(got, QList<int>({3, 4, 5, 6, 0}));
    }

    // Taking an answer back: its record, the counts and the question as before it; the latest
    // first, as many as were given, none after the hand-in.
    void takeBack_data()
    {
        QTest::addColumn<QString>("steps"); // r, w: answer right or wrong; n: advance; z: take back
        QTest::addColumn<int>("curno");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QStringList>("stored"); // the first two records
        QTest::addColumn<int>("takenBack");
        const QString none = "您未做此题|?";
        QTest::newRow("right, taken back") << "rz" << 1 << 0 << 0 << QStringList{none, none} << 1;
        QTest::newRow("after the advance") << "rnz" << 1 << 0 << 0 << QStringList{none, none} << 1;
        QTest::newRow("two answers, one taken back") << "rnwz" << 2 << 1 << 0 << QStringList{"R|正确", none} << 1;
        QTest::newRow("two answers, both taken back") << "rnwzz" << 1 << 0 << 0 << QStringList{none, none} << 2;
        QTest::newRow("more than were given") << "rzz" << 1 << 0 << 0 << QStringList{none, none} << 1;
        QTest::newRow("answered anew") << "rnzw" << 1 << 0 << 1 << QStringList{"W|错误", none} << 1;
        QTest::newRow("past the last question") << "rnrnrnrnrnrnrnz" << 7 << 6 << 0
                                                << QStringList{"R|正确", "R|正确"} << 1;
    }
    void takeBack()
    {
        QFETCH(QString, steps);
        QFETCH(int, curno);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(QStringList, stored);
        QFETCH(int, takenBack);
        rig->engine.loadQuestions();
        rig->engine.start();
        QSignalSpy answers(&rig->engine, &ExerciseRun::answered);
        QSignalSpy back(&rig->engine, &ExerciseRun::takenBack);
        for (const QChar step : steps) {
            if (step == 'n')
                rig->ticks(2);
            else if (step == 'z')
                rig->engine.takeBack();
            else
                rig->answer(step == 'r');
        }
        QCOMPARE(rig->shared.curno(), curno);
        QCOMPARE(rig->engine.view().listNo, curno);
        const bool answeredLast = steps.back() == 'r' || steps.back() == 'w';
        QCOMPARE(rig->engine.view().optionsEnabled, !answeredLast);
        QCOMPARE(rig->engine.view().markVisible, answeredLast);
        QCOMPARE(rig->shared.rightcount(), right);
        QCOMPARE(rig->shared.wrongcount(), wrong);
        QStringList rows = storedAnswers(tree->practiceDb(), "lianxi", kSet0).mid(0, 2);
        for (QString &row : rows) { // the verdict is what matters here, not the option's text
            if (row.endsWith("|正确"))
                row = "R|正确";
            else if (row.endsWith("|错误"))
                row = "W|错误";
        }
        QCOMPARE(rows, stored);
        QCOMPARE(back.count(), takenBack);
        // The answers taken back are named by the serials they were given with, the latest first.
        QList<qint64> given;
        for (const QList<QVariant> &a : answers)
            given << a[0].value<GivenAnswer>().serial;
        for (int i = 0; i < takenBack; ++i) {
            QVERIFY(given.contains(back[i][0].toLongLong()));
            QVERIFY(i == 0 || back[i][0].toLongLong() < back[i - 1][0].toLongLong());
        }
        rig->engine.submit();
        QVERIFY(!rig->engine.takeBack());
    }

private:
    std::unique_ptr<ExerciseTree> tree;
    std::unique_ptr<Rig> rig;
};

int main(int argc, char **argv)
{
    // A fresh process that prints the first two orders drawn for a set of n questions.
    if (argc == 3 && qstrcmp(argv[1], "--print-orders") == 0) {
        const int n = QByteArray(argv[2]).toInt();
        const QString out = idds(drawOrder(n)).join(',') + ';' + idds(drawOrder(n)).join(',');
        std::printf("%s\n", qPrintable(out));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestExerciseEngine t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_exerciseengine.moc"
