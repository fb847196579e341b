// The history of handed-in runs through the real windows: a run handed in is in the history view
// with its score and its missed questions, a missed question plays its clip, closing the results
// window still erases the answers of the set, an empty history shows a note, a damaged history is
// moved aside for a new one, and a run the history cannot take is said in the results window and
// kept in the set until it is retried or saved as CSV.
#include "support/sqlfile.h"
#include "support/windowrig.h"
#include "core/history/history.h"
#include "core/exercise/questionengine.h"
#include "trainer/exercises.h"
#include "trainer/historywindow.h"
#include "trainer/duelabel.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/scoreplot.h"
#include "trainer/forecastplot.h"
#include "core/daily/parametertuning.h"
#include "core/base/settingsfile.h"
#include "ui/widgets/fittext.h"
#include "ui/skin/skinform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <numeric>
#include <QScrollBar>

using namespace wf;
using namespace wf::testing;

namespace {

// The history window reads the course on a worker: waits until what it shows has been read.
bool historyRead(HistoryWindow *view)
{
    return view && QTest::qWaitFor([view] { return !view->loading(); }, 10000);
}

// Writes a run the test made up straight into the history. The trainer's own workers (the due
// count, the write queue) open the file at start as well; a write that meets theirs is tried again,
// as the program's write queue does.
bool appendRun(HistoryStore &store, HistoryRun *run, QString *error)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (store.append(run, error))
            return true;
        if (store.lastFailure() != HistoryFile::Failure::Locked)
            return false;
        QTest::qWait(100);
    }
    return false;
}

// Answers the first `answers` questions of the multiple-choice mode with the first option, then
// hands in.
void handIn(TrainerRig &rig, int answers)
{
    click(rig.main->part<ButtonEx>("mianbtn(4)"));
    PracticePanel *p = rig.main->exercises()->practice();
    QVERIFY(p && p->isVisible());
    click(p->part<ButtonEx>("startbtn"));
    for (int i = 0; i < answers; ++i) {
        click(p->part<ClickLabel>("xuantext(0)"));
        rig.main->exercises()->engine().tickLxtime();
        rig.main->exercises()->engine().tickLxtime();
    }
    click(p->part<ButtonEx>("jiaojuanbtn"));
    // The run reaches the history through the write queue, a moment after the window shows.
    QTRY_VERIFY(!rig.main->exercises()->results()->runQueued());
}

// Answers the next file dialog with `path`; one that will not take it is cancelled after a while,
// so that the test fails instead of waiting for ever.
void answerFileDialog(const QString &path)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, ticks = 0]() mutable {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (++ticks > 500) {
            poll->deleteLater();
            dialog->reject();
            return;
        }
        // The path is typed into the name box, which has the focus, as a learner would; the dialog
        // is accepted (as its Save button does) once it holds the path.
        auto *nameBox = qobject_cast<QLineEdit *>(dialog->focusWidget());
        if (!nameBox)
            return;
        nameBox->setText(path);
        if (dialog->selectedFiles().value(0) != path)
            return;
        poll->stop();
        poll->deleteLater();
        static_cast<QDialog *>(dialog)->accept();
    });
    poll->start();
}

// The results window's note on the run can be read whole, and no two shown controls of the window
// overlap or leave it.
void checkKeepNoteLayout(ResultsWindow *results)
{
    QLabel *note = results->part<QLabel>("keepnote");
    QVERIFY(note->isVisible());
    const QRect room = note->contentsRect();
    const QRect needed = note->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, note->text());
    // Qt lets a closing punctuation mark hang a pixel or two past the end of a wrapped line rather
    // than begin the next one with it: that much is no cut text.
    QVERIFY2(room.adjusted(0, 0, 2, 0).contains(needed), qPrintable(QStringLiteral("%1x%2 needed: ").arg(needed.width()).arg(needed.height())
                                               + note->text()));
    QList<QWidget *> shown;
    for (QWidget *w : results->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible()) {
            QVERIFY2(results->rect().contains(w->geometry()), qPrintable(w->objectName()));
            shown << w;
        }
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
}

// Presses Tab in the results window until `target` has the focus; false when it never gets it.
bool tabTo(ResultsWindow *results, QWidget *target)
{
    for (int i = 0; i < 20 && results->focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : results, Qt::Key_Tab);
    return results->focusWidget() == target;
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

    // Prompts and answers far longer than a line (damaged or hostile data): the results list and the
    // history's most-missed list hold a bounded part of each, so that nothing lays the whole text out.
    void hugeTextsAreCutInTheLists()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        const QString huge = QStringLiteral("长").repeated(200000);
        QVERIFY(execSql(rig.tree.tree().practiceDatabase(),
                        {QStringLiteral("UPDATE lianxi SET timu = timu || ?, daan = daan || ?")}, {{huge, huge}}));
        handIn(rig, 3);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        const auto bounded = [](const QTreeWidget *list, int columns) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (int c = 0; c < columns; ++c)
                    if (list->topLevelItem(i)->text(c).size() > OneLineLimit)
                        return false;
            return list->topLevelItemCount() > 0;
        };
        QVERIFY(bounded(results->part<QTreeWidget>("ListView1"), 4));
        QVERIFY(results->part<QTreeWidget>("ListView1")->topLevelItem(0)->text(0).endsWith(QChar(0x2026)));
        QTRY_VERIFY(!results->runQueued()); // the run reaches the history through the write queue

        click(results->part<ButtonEx>("lishibtn"));
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        if (results->part<QLabel>("zctslabel")->text().toInt() > 0)
            QVERIFY(bounded(view->part<QTreeWidget>("missedList"), 3));
    }

    void handedInRunIsInTheView()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        handIn(rig, 5);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        const QString right = results->part<QLabel>("zdtslabel")->text(), wrong = results->part<QLabel>("zctslabel")->text();
        QCOMPARE(right.toInt() + wrong.toInt(), 5);

        click(results->part<ButtonEx>("lishibtn"));
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->part<QTreeWidget>("runList")->topLevelItemCount(), 1);
        QTreeWidgetItem *row = view->part<QTreeWidget>("runList")->topLevelItem(0);
        QCOMPARE(row->text(1), QStringLiteral("看词义选单词"));
        QCOMPARE(row->text(2), results->part<QLabel>("countlabel")->text());
        QCOMPARE(row->text(3), right);
        QCOMPARE(row->text(4), wrong);
        QCOMPARE(row->text(6).toInt(), results->score());
        QVERIFY(view->part<ScorePlot>("plot")->isVisible());
        QCOMPARE(view->part<ScorePlot>("plot")->seriesTitles(), QStringList{QStringLiteral("看词义选单词")});
        QCOMPARE(view->part<QTreeWidget>("missedList")->topLevelItemCount(), wrong.toInt());
        if (wrong.toInt() > 0) {
            rig.player.calls.clear();
            QTreeWidgetItem *missed = view->part<QTreeWidget>("missedList")->topLevelItem(0);
            QTest::mouseClick(view->part<QTreeWidget>("missedList")->viewport(), Qt::LeftButton, {},
                              view->part<QTreeWidget>("missedList")->visualItemRect(missed).center());
            QVERIFY2(rig.player.calls.join(QLatin1Char(' ')).contains(QStringLiteral("play")),
                     qPrintable(rig.player.calls.join(QLatin1Char(' '))));
        }
        shot(view, QStringLiteral("history-one-run"));
        QVERIFY2(view->skinProblem().isEmpty(), qPrintable(view->skinProblem()));

        // The history keeps the run; closing the results window still erases the set's answers.
        const QString historyFile = rig.tree.tree().historyDatabase();
        QCOMPARE(queryColumn(historyFile, QStringLiteral("SELECT count(*) FROM answers")),
                 QStringList{results->part<QLabel>("countlabel")->text()});
        view->close();
        click(results->part<ButtonEx>("guanbibtn"));
        const QString set = rig.main->exercises()->engine().lianxiid();
        // The main window stores through its queue: the reset arrives a moment later.
        QTRY_COMPARE(queryColumn(rig.tree.tree().practiceDatabase(),
                            QStringLiteral("SELECT DISTINCT nin || '|' || shuru FROM lianxi WHERE id = '%1'").arg(set)),
                     QStringList{QStringLiteral("您未做此题|?")});

        // Ctrl+H in the main window opens it too (once the closed windows' own activations are over).
        QTest::qWait(50);
        rig.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QTest::keyClick(rig.main.get(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(historyRead(rig.main->exercises()->historyWindow()));
        QVERIFY(view->isVisible());
        QCOMPARE(view->part<QTreeWidget>("runList")->topLevelItemCount(), 1);
    }

    void emptyHistoryShowsANote()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view->isVisible());
        QVERIFY(view->part<QLabel>("emptyNote")->isVisible());
        QVERIFY(!view->part<ScorePlot>("plot")->isVisible());
        QCOMPARE(view->part<QTreeWidget>("runList")->topLevelItemCount(), 0);
        QVERIFY(!view->part<ButtonEx>("daochubtn")->isEnabled());
    }

    // The export button says where the table went, or, when the file cannot be written (its folder
    // is a file), why not, in the window and in the main window's tip line; nothing is left behind.
    void exportSaysWhereTheTableWent_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("written") << false;
        QTest::newRow("cannot-be-written") << true;
    }

    void exportSaysWhereTheTableWent()
    {
        QFETCH(bool, fails);
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        handIn(rig, 2);
        ResultsWindow *results = rig.main->exercises()->results();
        click(results->part<ButtonEx>("lishibtn"));
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        QLabel *note = view->part<QLabel>("exportNote");
        QVERIFY(!note->isVisible());

        QTemporaryDir out;
        QFile blocker(out.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString csv = out.filePath(fails ? QStringLiteral("blocker/runs.csv") : QStringLiteral("runs.csv"));
        const QString tipBefore = rig.main->tip();
        answerFileDialog(csv);
        click(view->part<ButtonEx>("daochubtn"));

        QVERIFY(note->isVisible());
        QCOMPARE(QFile::exists(csv), !fails);
        if (fails) {
            QVERIFY2(note->text().contains(QStringLiteral("没有成功")), qPrintable(note->text()));
            QVERIFY2(rig.main->tip() != tipBefore && !rig.main->tip().isEmpty(), qPrintable(rig.main->tip()));
        } else {
            QVERIFY2(note->text().contains(QDir::toNativeSeparators(csv)), qPrintable(note->text()));
            QCOMPARE(rig.main->tip(), tipBefore);
        }
        // The note stays within the window, clear of the buttons and of the pictures of the
        // window's background: the picture is plain where the note is.
        QVERIFY(view->rect().contains(note->geometry()));
        QVERIFY(!note->geometry().intersects(view->part<ButtonEx>("daochubtn")->geometry()));
        const QImage background = SkinForm::load(QStringLiteral("history")).background().toImage();
        int spread = 0;
        const QColor corner = background.pixelColor(note->geometry().topLeft());
        for (int y = note->geometry().top(); y <= note->geometry().bottom(); ++y) {
            for (int x = note->geometry().left(); x <= note->geometry().right(); ++x) {
                const QColor c = background.pixelColor(x, y);
                spread = std::max({spread, std::abs(c.red() - corner.red()), std::abs(c.green() - corner.green()),
                                   std::abs(c.blue() - corner.blue())});
            }
        }
        QVERIFY2(spread < 16, qPrintable(QString::number(spread)));
        QVERIFY2(view->skinProblem().isEmpty(), qPrintable(view->skinProblem()));

        // Shown again, the window has no note on an earlier export.
        view->close();
        click(results->part<ButtonEx>("lishibtn"));
        QVERIFY(historyRead(rig.main->exercises()->historyWindow()));
        QVERIFY(view->isVisible());
        QVERIFY(!note->isVisible());
        view->close();
        click(results->part<ButtonEx>("guanbibtn"));
    }

    // Qt's own file dialog speaks the interface's language: its buttons and its labels are Chinese.
    void fileDialogIsInChinese()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        handIn(rig, 1);
        click(rig.main->exercises()->results()->part<ButtonEx>("lishibtn"));
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        QStringList texts;
        QTimer::singleShot(0, view, [&texts] {
            // The dialog runs its own loop: read it from there, then cancel it.
            QTimer *poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, poll, [poll, &texts] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    texts << b->text();
                for (QLabel *l : dialog->findChildren<QLabel *>())
                    texts << l->text();
                poll->deleteLater();
                dialog->reject();
            });
            poll->start(20);
        });
        click(view->part<ButtonEx>("daochubtn"));
        const QString all = texts.join(QLatin1Char('|'));
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("保存")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("文件名")), qPrintable(all));
        QVERIFY2(!all.contains(QLatin1String("Cancel")) && !all.contains(QLatin1String("File name")), qPrintable(all));
        view->close();
        click(rig.main->exercises()->results()->part<ButtonEx>("guanbibtn"));
    }

    // A history that cannot be written: said in the tip line; the results and the reset as always.
    void unwritableHistoryIsSaid()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        QVERIFY(QDir().mkpath(rig.tree.tree().historyDatabase())); // a folder where the file should be
        handIn(rig, 2);
        QVERIFY(rig.main->exercises()->results()->isVisible());
        QTRY_VERIFY2(rig.main->tip().contains(QStringLiteral("没有记入历史")), qPrintable(rig.main->tip()));
        click(rig.main->exercises()->results()->part<ButtonEx>("guanbibtn"));
        QVERIFY(rig.main->isEnabled());
    }

    // A damaged history (its first 8 KiB random) is moved aside with the date in its name and a new
    // one takes the run; the results window names where the old file is; the next run goes in
    // without a word.
    void damagedHistoryIsMovedAside()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        const QString file = rig.tree.tree().historyDatabase();
        QTRY_VERIFY(!rig.main->dueLabel()->counting()); // the count at the start has closed the file
        QVERIFY(makeDamagedHistory(file));
        QFile damagedFile(file);
        QVERIFY(damagedFile.open(QIODevice::ReadOnly));
        const QByteArray damaged = damagedFile.readAll();
        damagedFile.close();

        handIn(rig, 3);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        const QString aside = file + QStringLiteral(".damaged-") + QDate::currentDate().toString(Qt::ISODate);
        QVERIFY2(results->part<QLabel>("keepnote")->text().contains(QStringLiteral("已损坏"))
                     && results->part<QLabel>("keepnote")->text().contains(QDir::toNativeSeparators(aside)),
                 qPrintable(results->part<QLabel>("keepnote")->text()));
        checkKeepNoteLayout(results);
        QVERIFY(!results->part<ButtonEx>("chongshibtn")->isVisible() && !results->part<ButtonEx>("lingcunbtn")->isVisible());
        QVERIFY(results->runKept());
        shot(results, QStringLiteral("results-history-moved-aside"));
        QFile moved(aside);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), damaged);
        QCOMPARE(queryColumn(file, QStringLiteral("SELECT count(*) || '/' || sum(questions) FROM runs")),
                 QStringList{QStringLiteral("1/") + results->part<QLabel>("countlabel")->text()});
        QCOMPARE(queryValue(file, QStringLiteral("SELECT count(*) FROM answers WHERE verdict <> '?'")).toInt(), 3);

        click(results->part<ButtonEx>("guanbibtn"));
        const QString set = rig.main->exercises()->engine().lianxiid();
        // The main window stores through its queue: the reset arrives a moment later.
        QStringList after;
        QTRY_VERIFY((after = storedAnswers(rig.tree.tree().practiceDatabase(), QStringLiteral("lianxi"), set),
                     !after.isEmpty() && after.count(QStringLiteral("您未做此题|?")) == after.size()));

        handIn(rig, 1);
        QVERIFY(results->isVisible());
        QVERIFY2(!results->part<QLabel>("keepnote")->isVisible(), qPrintable(results->part<QLabel>("keepnote")->text()));
        QCOMPARE(queryValue(file, QStringLiteral("SELECT count(*) FROM runs")).toInt(), 2);
        click(results->part<ButtonEx>("guanbibtn"));
    }

    // A history that cannot take the run (a folder in its place): the results window says why and
    // offers 重试 and 另存为CSV, reached with Tab; closing keeps the set's answers until the run is in
    // the history or a CSV file.
    void unkeptRunStaysInTheSet_data()
    {
        QTest::addColumn<QString>("way");      // how the learner goes on
        QTest::addColumn<QString>("saying");   // what the note says afterwards
        QTest::addColumn<bool>("reset");       // whether closing resets the set
        QTest::newRow("close") << "close" << "关闭本窗口不会清除这次的答案" << false;
        QTest::newRow("retry after the fault is gone") << "retry" << "本次成绩已记入历史" << true;
        QTest::newRow("retry with the fault still there") << "retry-fails" << "没有记入历史" << false;
        QTest::newRow("save as CSV") << "csv" << "本次成绩已另存为" << true;
        QTest::newRow("CSV that cannot be written") << "csv-fails" << "另存为 CSV 没有成功" << false;
    }

    void unkeptRunStaysInTheSet()
    {
        QFETCH(QString, way);
        QFETCH(QString, saying);
        QFETCH(bool, reset);
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        const QString file = rig.tree.tree().historyDatabase();
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        handIn(rig, 3);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        QVERIFY2(results->part<QLabel>("keepnote")->text().contains(QStringLiteral("本次成绩没有记入历史"))
                     && results->part<QLabel>("keepnote")->text().contains(QDir::toNativeSeparators(file)),
                 qPrintable(results->part<QLabel>("keepnote")->text()));
        QVERIFY(results->part<ButtonEx>("chongshibtn")->isVisible() && results->part<ButtonEx>("lingcunbtn")->isVisible());
        QVERIFY(!results->runKept());
        checkKeepNoteLayout(results);
        if (way == QLatin1String("close"))
            shot(results, QStringLiteral("results-history-not-kept"));

        const QString set = rig.main->exercises()->engine().lianxiid();
        const QString practice = rig.tree.tree().practiceDatabase();
        // The answers reach the file through the write queue.
        const auto given = [&] {
            const QStringList stored = storedAnswers(practice, QStringLiteral("lianxi"), set);
            return stored.size() - stored.count(QStringLiteral("您未做此题|?"));
        };
        QTRY_COMPARE(given(), 3);
        const QStringList answered = storedAnswers(practice, QStringLiteral("lianxi"), set);

        QTemporaryDir out;
        // A file where the folder should be keeps the CSV from being written, whoever runs the tests.
        QFile blocker(out.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString csv = out.filePath(way == QLatin1String("csv-fails") ? QStringLiteral("blocker/run.csv")
                                                                            : QStringLiteral("run.csv"));
        results->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(results));
        if (way.startsWith(QLatin1String("retry"))) {
            if (way == QLatin1String("retry"))
                QVERIFY(QDir(file).removeRecursively());
            QVERIFY(tabTo(results, results->part<ButtonEx>("chongshibtn")));
            QTest::keyClick(results->part<ButtonEx>("chongshibtn"), Qt::Key_Space);
        } else if (way.startsWith(QLatin1String("csv"))) {
            QVERIFY(tabTo(results, results->part<ButtonEx>("lingcunbtn")));
            answerFileDialog(csv);
            QTest::keyClick(results->part<ButtonEx>("lingcunbtn"), Qt::Key_Return);
        }
        QVERIFY(results->isVisible() || way == QLatin1String("close"));
        QTRY_VERIFY(!results->runQueued()); // a retry goes through the write queue
        if (way != QLatin1String("close")) {
            QVERIFY2(results->part<QLabel>("keepnote")->text().contains(saying), qPrintable(results->part<QLabel>("keepnote")->text()));
            checkKeepNoteLayout(results);
            QCOMPARE(results->runKept(), reset);
        }
        if (way == QLatin1String("retry")) {
            QVERIFY(!results->part<ButtonEx>("chongshibtn")->isVisible() && !results->part<ButtonEx>("lingcunbtn")->isVisible());
            QCOMPARE(queryValue(file, QStringLiteral("SELECT count(*) FROM answers")).toString(), results->part<QLabel>("countlabel")->text());
        }
        if (way == QLatin1String("csv")) {
            QVERIFY2(results->part<QLabel>("keepnote")->text().contains(QDir::toNativeSeparators(csv)), qPrintable(results->part<QLabel>("keepnote")->text()));
            QFile f(csv);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
            QCOMPARE(lines.value(3), QStringLiteral("题目,正确答案,您的答案,结果"));
            QCOMPARE(lines.size(), 5 + results->part<QLabel>("countlabel")->text().toInt());
            QStringList given;
            for (const QString &line : lines.mid(4, results->part<QLabel>("countlabel")->text().toInt()))
                given << line.section(QLatin1Char(','), -2); // 您的答案,结果 (the demo words hold no commas)
            QStringList stored = answered;
            stored.replaceInStrings(QStringLiteral("|"), QStringLiteral(","));
            given.sort();
            stored.sort();
            QCOMPARE(given, stored);
        }
        if (way == QLatin1String("csv-fails"))
            QVERIFY(!QFile::exists(csv));

        click(results->part<ButtonEx>("guanbibtn"));
        QVERIFY(!results->isVisible());
        QVERIFY(rig.main->isEnabled());
        if (reset)
            QTRY_COMPARE(given(), 0); // the reset is queued behind the answers
        else
            QCOMPARE(storedAnswers(practice, QStringLiteral("lianxi"), set), answered);
    }

    // The most-missed list names each word once, whichever exercises missed it, with its meaning;
    // with a full list the scroll bar shows and the counts stay beside it, whole.
    void missedListShowsWordMeaningAndCount()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        {
            HistoryStore store(rig.tree.tree().historyDatabase());
            const QString listen = QStringLiteral("请听录音，选择听到的单词");
            for (int run = 0; run < 4; ++run) {
                HistoryRun r;
                r.finished = QDateTime(QDate(2026, 11, 10).addDays(run), QTime(19, 0), Qt::UTC);
                r.courseKey = QStringLiteral("dext1");
                r.kind = run == 3 ? HistoryRun::Kind::Game : HistoryRun::Kind::Choice;
                r.direction = run == 0 ? Direction::MeaningToWord : Direction::SoundToWord;
                for (int w = 0; w < 30 - run * 5; ++w) {
                    const QString word = QStringLiteral("単語%1").arg(w), meaning = QStringLiteral("词%1").arg(w);
                    r.answers.append({run == 0 ? meaning : listen, word, QStringLiteral("x"), QStringLiteral("错误"),
                                      QStringLiteral("dext1"), QString::number(w), QString::number(w + 1)});
                    r.wrong++;
                }
                r.questions = r.wrong;
                QString error;
                QVERIFY2(appendRun(store, &r, &error), qPrintable(error));
            }
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QTreeWidget *list = view->part<QTreeWidget>("missedList");
        QCOMPARE(list->topLevelItemCount(), HistoryWindow::MissedWords);
        const QStringList header{list->headerItem()->text(0), list->headerItem()->text(1), list->headerItem()->text(2)};
        QCOMPARE(header, (QStringList{"单词", "词义", "错"}));
        QTreeWidgetItem *first = list->topLevelItem(0);
        QCOMPARE((QStringList{first->text(0), first->text(1), first->text(2)}), (QStringList{"単語0", "词0", "4"}));
        QCOMPARE(list->topLevelItem(19)->text(2), QStringLiteral("3"));
        shot(view, QStringLiteral("history-missed"));

        QVERIFY(list->verticalScrollBar()->isVisible());
        const int countEnd = list->header()->sectionViewportPosition(2) + list->header()->sectionSize(2);
        QVERIFY2(countEnd <= list->viewport()->width(),
                 qPrintable(QStringLiteral("count column ends at %1, viewport %2 wide").arg(countEnd).arg(list->viewport()->width())));
        const QRect cell = list->visualItemRect(first).intersected(
            QRect(list->header()->sectionViewportPosition(2), 0, list->header()->sectionSize(2), list->viewport()->height()));
        QVERIFY(cell.width() >= list->fontMetrics().horizontalAdvance(first->text(2)));
        QVERIFY(list->header()->sectionSize(0) >= list->fontMetrics().horizontalAdvance(first->text(0)));
    }

    // Handing in without answering anything is no run: nothing goes into the history or its plot.
    void handInWithoutAnswersIsNotKept()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        handIn(rig, 0);
        ResultsWindow *results = rig.main->exercises()->results();
        QVERIFY(results->isVisible());
        QVERIFY(results->runKept());
        QVERIFY2(!rig.main->tip().contains(QStringLiteral("历史")), qPrintable(rig.main->tip()));
        QVERIFY(!QFileInfo::exists(rig.tree.tree().historyDatabase()));
        click(results->part<ButtonEx>("lishibtn"));
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->part<QTreeWidget>("runList")->topLevelItemCount(), 0);
        QVERIFY(!view->part<ScorePlot>("plot")->isVisible());
        QVERIFY(view->part<QLabel>("emptyNote")->isVisible());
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
            QVERIFY2(appendRun(store, &r, &error), qPrintable(error));
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QCOMPARE(view->part<QTreeWidget>("missedList")->topLevelItemCount(), 1);

        QString error;
        QVERIFY2(execSql(file, {QStringLiteral("DROP TABLE answers")}, {}, &error), qPrintable(error));
        rig.main->exercises()->openHistory();
        QVERIFY(historyRead(rig.main->exercises()->historyWindow()));
        QCOMPARE(view->part<QTreeWidget>("missedList")->topLevelItemCount(), 0);
        QVERIFY2(rig.main->tip().contains(QStringLiteral("answers")), qPrintable(rig.main->tip()));
    }

    void timeAxisSaysEachMomentOnce_data()
    {
        QTest::addColumn<QList<int>>("secondsApart"); // of the runs after the first one
        QTest::newRow("three runs in two minutes") << QList<int>{50, 100};
        QTest::newRow("an afternoon") << QList<int>{600, 3600, 4 * 3600};
        QTest::newRow("four weeks") << QList<int>{86400, 7 * 86400, 27 * 86400};
    }

    // The labels under the plot's time axis are each different: runs of one afternoon never read
    // "12-19 16:40" three times.
    void timeAxisSaysEachMomentOnce()
    {
        QFETCH(QList<int>, secondsApart);
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        {
            HistoryStore store(rig.tree.tree().historyDatabase());
            const QDateTime first(QDate(2026, 12, 19), QTime(16, 40, 5), Qt::UTC);
            for (int apart : QList<int>{0} + secondsApart) {
                HistoryRun r;
                r.finished = first.addSecs(apart);
                r.courseKey = QStringLiteral("dext1");
                r.courseName = QStringLiteral("1");
                r.direction = Direction::MeaningToWord;
                r.answers.append({QStringLiteral("我"), QStringLiteral("私"), QStringLiteral("私"), QStringLiteral("正确"),
                                  QStringLiteral("dext1"), QStringLiteral("0"), QStringLiteral("1")});
                r.questions = 1;
                r.right = 1;
                r.score = 100;
                QString error;
                QVERIFY2(appendRun(store, &r, &error), qPrintable(error));
            }
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view && view->isVisible());
        const QStringList labels = view->part<ScorePlot>("plot")->axisLabels();
        QVERIFY2(labels.size() >= 2, qPrintable(labels.join(QLatin1Char(' '))));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        shot(view, QStringLiteral("history-axis-") + QString::number(secondsApart.last()));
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
                        // The word is the prompt in 看单词选词义 and the right answer elsewhere.
                        const bool wordShown = r.direction == Direction::WordToMeaning;
                        const QString meaning = words[w] + QStringLiteral("的意思");
                        const QString right = wordShown ? meaning : words[w];
                        r.answers.append({wordShown ? words[w] : meaning, right, ok ? right : QStringLiteral("x"),
                                          ok ? QStringLiteral("正确") : QStringLiteral("错误"), QStringLiteral("dext1"),
                                          QString::number(w), QString::number(w + 1)});
                        (ok ? r.right : r.wrong)++;
                    }
                    r.questions = words.size();
                    r.score = scoreValue(r.right, r.wrong);
                    QString error;
                    QVERIFY2(appendRun(store, &r, &error), qPrintable(error));
                }
            }
        }
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        // The window is there at once, the bar saying the history is being read; the plot and the
        // lists come once it is read on the worker.
        QVERIFY(view->isVisible());
        QVERIFY(view->loading());
        QVERIFY(view->part<QProgressBar>("loadProgress")->isVisible());
        QVERIFY(!view->part<ButtonEx>("daochubtn")->isEnabled());
        shot(view, QStringLiteral("history-reading"));
        QVERIFY(historyRead(view));
        QVERIFY(!view->part<QProgressBar>("loadProgress")->isVisible());
        QVERIFY(view->part<ButtonEx>("daochubtn")->isEnabled());
        QCOMPARE(view->part<QTreeWidget>("runList")->topLevelItemCount(), 56);
        QCOMPARE(view->part<QTreeWidget>("missedList")->topLevelItemCount(), 8);
        QCOMPARE(view->part<ScorePlot>("plot")->seriesTitles().size(), 7); // three directions of each choice kind and the dictation
        shot(view, QStringLiteral("history-weeks"));

        QTemporaryDir out;
        QString error;
        const QString csv = out.filePath(QStringLiteral("runs.csv"));
        QVERIFY2(view->exportCsv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("\r\n"), 57);
    }

    // The forecast counts every word by the day it is due (an overdue one today), and the share of
    // the last 30 days' reviews of words already learned (not a word's first answer) answered right
    // stands against the desired retention; with fewer than 1,000 reviews there is no 优化参数 and
    // the window says when there will be.
    void reviewForecastAndRecallShare()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        QTRY_VERIFY(!rig.main->dueLabel()->counting());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 lastYear = now - 400 * 86400;
        QVERIFY(writeReviews(rig.tree.tree().historyDatabase(),
                             {{"dext1", "私", now, 3}, {"dext2", "これ", now - 10 * 86400, 1}, {"dext3", "ここ", now - 40 * 86400, 3},
                              // learned last year: a lapse and two right answers after it (overdue now) ...
                              {"dext1", "どれ", lastYear, 3}, {"dext1", "どれ", now - 20 * 86400, 1},
                              {"dext1", "どれ", now - 20 * 86400 + 60, 3}, {"dext1", "どれ", now - 20 * 86400 + 120, 4},
                              // ... and one right answer (due in months)
                              {"dext1", "あれ", lastYear, 3}, {"dext1", "あれ", now - 10 * 86400, 4}}));
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        const QList<int> forecast = view->part<ForecastPlot>("forecast")->counts();
        QCOMPARE(forecast.size(), 30);
        QCOMPARE(forecast[0], 3); // これ, ここ and どれ are overdue
        QCOMPARE(std::accumulate(forecast.begin(), forecast.end(), 0), 4);
        QVERIFY(view->part<ForecastPlot>("forecast")->isVisible());
        // どれ's three and あれ's last: the first answers of 私 and これ do not count
        QCOMPARE(view->part<QLabel>("recallText")->text(), QStringLiteral("近 30 天复习 4 次，答对 75%，期望的记忆保持率 90%。"));
        QVERIFY(!view->part<ButtonEx>("youhuabtn")->isVisible());
        QVERIFY(view->part<QLabel>("tuningNote")->text().contains(QStringLiteral("1000")));
        shot(view, QStringLiteral("history-forecast"));
    }

    // Every bar of the forecast carries its count, above it, whole, inside the plot and clear of
    // the others, however many words a day brings.
    void forecastBarsCarryTheirNumbers_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QList<int> few(30, 0), threeFigures, fourFigures(30, 0), everyDay;
        few[0] = 2;
        few[1] = 1;
        few[9] = 12;
        for (int i = 0; i < 30; ++i) {
            threeFigures << 100 + i * 29;
            everyDay << 1 + i % 9;
        }
        fourFigures[0] = 1500;
        fourFigures[1] = 20;
        fourFigures[29] = 3;
        QTest::newRow("a few days") << few;
        QTest::newRow("every day") << everyDay;
        QTest::newRow("three figures every day") << threeFigures;
        QTest::newRow("four figures today") << fourFigures;
    }
    void forecastBarsCarryTheirNumbers()
    {
        QFETCH(QList<int>, counts);
        ForecastPlot plot;
        const SkinForm history = SkinForm::load(QStringLiteral("history"));
        plot.resize(history.place(QStringLiteral("forecast")).size());
        plot.setFont(history.look(QStringLiteral("forecast")).font()); // as its window gives it
        plot.setLook(history.look(QStringLiteral("forecast")));
        plot.setCounts(counts);
        const QList<ForecastPlot::Number> numbers = plot.numbers();
        QList<int> days;
        const QFontMetricsF fm(plot.numberFont());
        QVERIFY(plot.numberFont().pointSizeF() >= 6);
        for (int i = 0; i < numbers.size(); ++i) {
            const ForecastPlot::Number &n = numbers[i];
            days << n.day;
            QCOMPARE(n.text, QString::number(counts[n.day]));
            QVERIFY2(QRectF(plot.rect()).contains(n.place), qPrintable(n.text));
            QVERIFY(n.place.width() >= fm.horizontalAdvance(n.text));
            if (i > 0)
                QVERIFY2(!n.place.intersects(numbers[i - 1].place), qPrintable(n.text + " " + numbers[i - 1].text));
        }
        QList<int> due;
        for (int d = 0; d < counts.size(); ++d)
            if (counts[d] > 0)
                due << d;
        QCOMPARE(days, due);
        shot(&plot, QStringLiteral("forecast-%1").arg(QTest::currentDataTag()));
    }

    // With 1,000 reviews and more, 优化参数 fits the parameters on a worker thread with a progress
    // bar; the window gives the log loss before and after and says whether the new parameters were
    // kept, which they are in [review] exactly when they predict better.
    void parameterFitKeepsOnlyBetterParameters()
    {
        TrainerRig rig;
        QVERIFY(rig.tree.ok);
        QTRY_VERIFY(!rig.main->dueLabel()->counting());
        // 60 words of three courses, each reviewed 20 times a few days apart, a miss now and then.
        QList<std::tuple<QString, QString, qint64, int>> reviews;
        const qint64 start = QDateTime::currentSecsSinceEpoch() - 400 * 86400;
        for (const QString &course : {QStringLiteral("dext1"), QStringLiteral("dext2"), QStringLiteral("dext3")}) {
            const QStringList words = queryColumn(rig.tree.tree().wordDatabase(),
                                                  QStringLiteral("SELECT jp FROM study WHERE id = ? LIMIT 20"),
                                                  {course + QStringLiteral("单词")});
            for (qsizetype w = 0; w < words.size(); ++w) {
                qint64 at = start + w * 3600;
                for (int k = 0; k < 20; ++k) {
                    reviews.append({course, words[w], at, (k * 7 + int(w)) % 5 == 0 ? 1 : 3});
                    at += qint64(1 + k % 6) * 86400;
                }
            }
        }
        QVERIFY(reviews.size() >= 1000);
        QVERIFY(writeReviews(rig.tree.tree().historyDatabase(), reviews));
        rig.main->exercises()->openHistory();
        HistoryWindow *view = rig.main->exercises()->historyWindow();
        QVERIFY(historyRead(view));
        QVERIFY(view->part<ButtonEx>("youhuabtn")->isVisible());
        QTRY_VERIFY(!rig.main->dueLabel()->counting());
        QSignalSpy kept(view, &HistoryWindow::parametersChanged);
        QSignalSpy recounted(rig.main->dueLabel(), &DueLabel::counted);
        click(view->part<ButtonEx>("youhuabtn"));
        QVERIFY(view->part<QProgressBar>("tuningProgress")->isVisible());
        QVERIFY(view->part<ButtonEx>("quxiaobtn")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!view->tuning()->running(), 60000);
        const QString note = view->part<QLabel>("tuningNote")->text();
        QVERIFY2(note.startsWith(QStringLiteral("留出复习的对数损失：原 ")), qPrintable(note));
        QVERIFY(!view->part<QProgressBar>("tuningProgress")->isVisible());
        const QString stored = SettingsFile(rig.tree.tree().settingsFile()).read(QStringLiteral("review"), QStringLiteral("parameters"), {});
        QCOMPARE(!stored.isEmpty(), note.endsWith(QStringLiteral("已采用。")));
        // New parameters change what is due: the title band counts again.
        QCOMPARE(kept.count(), stored.isEmpty() ? 0 : 1);
        if (!stored.isEmpty())
            QTRY_VERIFY(recounted.count() >= 1);
        QVERIFY(note.endsWith(QStringLiteral("已采用。")) || note.endsWith(QStringLiteral("仍用原参数。")));
        shot(view, QStringLiteral("history-fitted"));
    }

};

QTEST_MAIN(TestHistory)
#include "tst_historywindow.moc"
