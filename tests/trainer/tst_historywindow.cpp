// The history of handed-in runs through the real windows: a run handed in is in the history view
// with its score and its missed questions, a missed question plays its clip, closing the results
// window still erases the answers of the set, an empty history shows a note, and a history that
// cannot be written is said while the run goes on.
#include "support/sqlfile.h"
#include "support/windowrig.h"
#include "core/history/history.h"
#include "core/exercise/questionengine.h"
#include "trainer/exercises.h"
#include "trainer/historywindow.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/scoreplot.h"

#include <QLabel>

using namespace wf;
using namespace wf::testing;

namespace {

// Answers the first `answers` questions of the multiple-choice mode with the first option, then
// hands in.
void handIn(TrainerRig &rig, int answers)
{
    click(rig.main->control(QStringLiteral("mianbtn(4)")));
    PracticePanel *p = rig.main->exercises()->practice();
    QVERIFY(p && p->isVisible());
    click(p->startbtn);
    for (int i = 0; i < answers; ++i) {
        click(p->xuantext[0]);
        rig.main->exercises()->engine().tickLxtime();
        rig.main->exercises()->engine().tickLxtime();
    }
    click(p->jiaojuanbtn);
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareWindowTests();
    }

    void handedInRunIsInTheView()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        handIn(rig, 5);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        const QString right = results->zdtslabel->text(), wrong = results->zctslabel->text();
        QCOMPARE(right.toInt() + wrong.toInt(), 5);

        click(results->lishibtn);
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->runList->topLevelItemCount(), 1);
        QTreeWidgetItem *row = view->runList->topLevelItem(0);
        QCOMPARE(row->text(1), QStringLiteral("看词义选单词"));
        QCOMPARE(row->text(2), results->countlabel->text());
        QCOMPARE(row->text(3), right);
        QCOMPARE(row->text(4), wrong);
        QCOMPARE(row->text(6).toInt(), results->scorevalue());
        QVERIFY(view->plot->isVisible());
        QCOMPARE(view->plot->seriesTitles(), QStringList{QStringLiteral("看词义选单词")});
        QCOMPARE(view->missedList->topLevelItemCount(), wrong.toInt());
        if (wrong.toInt() > 0) {
            rig.player.calls.clear();
            QTreeWidgetItem *missed = view->missedList->topLevelItem(0);
            QTest::mouseClick(view->missedList->viewport(), Qt::LeftButton, {},
                              view->missedList->visualItemRect(missed).center());
            QVERIFY2(rig.player.calls.join(QLatin1Char(' ')).contains(QStringLiteral("play")),
                     qPrintable(rig.player.calls.join(QLatin1Char(' '))));
        }
        shot(view, QStringLiteral("history-one-run"));
        QVERIFY2(view->skinProblem().isEmpty(), qPrintable(view->skinProblem()));

        // The history keeps the run; closing the results window still erases the set's answers.
        const QString historyFile = rig.tree.tree().historyDatabase();
        QCOMPARE(queryColumn(historyFile, QStringLiteral("SELECT count(*) FROM answers")),
                 QStringList{results->countlabel->text()});
        view->close();
        click(results->guanbibtn);
        const QString set = rig.main->exercises()->engine().lianxiid();
        // The main window stores through its queue: the reset arrives a moment later.
        QTRY_COMPARE(queryColumn(rig.tree.tree().practiceDatabase(),
                            QStringLiteral("SELECT DISTINCT nin || '|' || shuru FROM lianxi WHERE id = '%1'").arg(set)),
                     QStringList{QStringLiteral("您未做此题|?")});

        // Ctrl+H in the main window opens it too.
        rig.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QTest::keyClick(rig.main.get(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(view->isVisible());
        QCOMPARE(view->runList->topLevelItemCount(), 1);
    }

    void emptyHistoryShowsANote()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(view->isVisible());
        QVERIFY(view->emptyNote->isVisible());
        QVERIFY(!view->plot->isVisible());
        QCOMPARE(view->runList->topLevelItemCount(), 0);
        QVERIFY(!view->daochubtn->isEnabled());
    }

    // A history that cannot be written: said in the tip line; the results and the reset as always.
    void unwritableHistoryIsSaid()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        QVERIFY(QDir().mkpath(rig.tree.tree().historyDatabase())); // a folder where the file should be
        handIn(rig, 2);
        QVERIFY(rig.main->exercises()->results()->isVisible());
        QVERIFY2(rig.main->tip().contains(QStringLiteral("没有记入历史")), qPrintable(rig.main->tip()));
        click(rig.main->exercises()->results()->guanbibtn);
        QVERIFY(rig.main->isEnabled());
    }

    // A history that can no longer be read is said, and the view keeps nothing of what it showed.
    void unreadableHistoryLeavesNothingShown()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        const QString file = rig.tree.tree().historyDatabase();
        {
            HistoryStore store(file);
            HistoryRun r;
            r.finished = QDateTime::currentDateTimeUtc();
            r.courseKey = QStringLiteral("dext1");
            r.answers.append({QStringLiteral("学生"), QStringLiteral("がくせい"), QStringLiteral("x"),
                              QStringLiteral("错误"), QStringLiteral("dext1"), QStringLiteral("1"), QStringLiteral("3")});
            r.questions = r.wrong = 1;
            QString error;
            QVERIFY2(store.append(&r, &error), qPrintable(error));
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QCOMPARE(view->missedList->topLevelItemCount(), 1);

        QString error;
        QVERIFY2(execSql(file, {QStringLiteral("DROP TABLE answers")}, {}, &error), qPrintable(error));
        rig.main->exercises()->openHistory();
        QCOMPARE(view->missedList->topLevelItemCount(), 0);
        QVERIFY2(rig.main->tip().contains(QStringLiteral("answers")), qPrintable(rig.main->tip()));
    }

    // A few weeks of runs of every kind, for the plot, the table, the ranking and the export.
    void weeksOfHistory()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        {
            HistoryStore store(rig.tree.tree().historyDatabase());
            const QStringList words{"私", "学生", "先生", "会社員", "医者", "銀行員", "大学", "病院"};
            for (int day = 0; day < 28; ++day) {
                for (int kind = 0; kind < 3; ++kind) {
                    if ((day + kind) % 3 == 0)
                        continue;
                    HistoryRun r;
                    r.finished = QDateTime(QDate(2026, 11, 10).addDays(day), QTime(19, 10 * kind), Qt::UTC);
                    r.courseKey = QStringLiteral("dext1");
                    r.courseName = QStringLiteral("1");
                    r.kind = HistoryRun::Kind(kind);
                    if (r.kind != HistoryRun::Kind::Dictation)
                        r.direction = Direction((day / 2) % 3);
                    for (int w = 0; w < words.size(); ++w) {
                        const bool ok = (w * 7 + day * 3 + kind) % 10 < 4 + day / 5;
                        r.answers.append({words[w], words[w] + QStringLiteral("？"), ok ? words[w] : QStringLiteral("x"),
                                          ok ? QStringLiteral("正确") : QStringLiteral("错误"), QStringLiteral("dext1"),
                                          QString::number(w), QString::number(w + 1)});
                        (ok ? r.right : r.wrong)++;
                    }
                    r.questions = words.size();
                    r.score = scoreValue(r.right, r.wrong);
                    QString error;
                    QVERIFY2(store.append(&r, &error), qPrintable(error));
                }
            }
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QCOMPARE(view->runList->topLevelItemCount(), 56);
        QCOMPARE(view->missedList->topLevelItemCount(), 8);
        QCOMPARE(view->plot->seriesTitles().size(), 7); // three directions of each choice kind and the dictation
        shot(view, QStringLiteral("history-weeks"));

        QTemporaryDir out;
        QString error;
        const QString csv = out.filePath(QStringLiteral("runs.csv"));
        QVERIFY2(view->exportCsv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("\r\n"), 57);
    }
};

QTEST_MAIN(TestHistory)
#include "tst_historywindow.moc"
