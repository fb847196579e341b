/*
 * Drives the course chooser through a real main window over the demo data tree and checks what a
 * choice leaves behind: the settings file, the window's course and the dialog's own candidate.
 * init() makes a new rig for each test and cleanup() drops it, since several tests count on
 * starting without a settings file. Most tests open the chooser with openDialog(), click rows and
 * buttons as a learner would, then read the result from the window and from disk. The last three
 * work on plain widgets instead: one gives a CourseDialog its own callbacks, two follow the import
 * progress dialog.
 */
#include "support/sqlfile.h"
#include "support/windowrig.h"

#include "core/base/settingsfile.h"
#include "course/coursedialog.h"
#include "ui/desktop/importdialog.h"

#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <QSignalSpy>

using namespace wf;
using namespace wf::testing;

// The expected values rest on the demo data: List1 holds dext1 and dext2, List2 holds dext3, and a
// window without stored settings opens on dext1.
class TestCourseDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void confirmStoresTheCourseAndSwitchesTo_data();
    void confirmStoresTheCourseAndSwitchesTo();
    void cancelStoresNothing();
    // A course stored meanwhile (by the course maker, or the other program) is in the next showing.
    void listsAreReadAtEveryShowing();
    void onlyTheCandidateLooksChosen();
    void currentCourseIsShownByItsName();
    void confirmWithoutACourseStoresNothing();
    void failedSettingsWriteIsSaid();
    void helpKeepsTheDialogOpen();
    void closedBySystemEndsTheProgram();
    void readerCaptionAndCallback();
    void importProgressAppearsOnlyForAnImport();
    // An import with doubts leaves its dialog open with them, until its button closes it.
    void importDoubtsStayInTheDialog();

private:
    // Can return null, so a test verifies the pointer before it uses it.
    CourseDialog *openDialog();

    // Owns the window, data tree, player and sounds of one test. A test may reset or replace the
    // window inside it, as the restart checks do.
    std::unique_ptr<TrainerRig> m_rig;
};

void TestCourseDialog::initTestCase()
{
    prepareWindowTests();
}

void TestCourseDialog::init()
{
    m_rig = std::make_unique<TrainerRig>();
    // A check that fails in init() makes QtTest skip the test function, so no test runs against a
    // tree that could not be built.
    QVERIFY2(m_rig->tree.ok, "the demo data tree is built next to the tests");
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->main.get()));
}

void TestCourseDialog::cleanup()
{
    // Assigning a new rig in init() would build it while the old one is still alive; dropping it
    // here keeps two windows from overlapping.
    m_rig.reset();
}

// Clicks the main window's button and then asks the window for its chooser. A second call within a
// test is expected to give the same object, which two tests compare.
CourseDialog *TestCourseDialog::openDialog()
{
    click(m_rig->main->part<ButtonEx>("xuanxiang(3)"));
    CourseDialog *dialog = m_rig->main->courseChooser();
    if (dialog) {
        // QVERIFY cannot be used here: it leaves with a plain return, and this function has to
        // return a pointer. A late dialog therefore only warns.
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the course dialog was not shown in time");
        // Forgets what was played while opening, so that the first entry a test reads is a sound
        // made inside the dialog.
        m_rig->sounds.played.clear();
    }
    return dialog;
}

void TestCourseDialog::confirmStoresTheCourseAndSwitchesTo_data()
{
    // list is the number of the tree widget, row a zero-based index: "List1 row 2" is list 1 and
    // row 1, which is dext2.
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("List2 row 1") << 2 << 0 << "dext3" << "3" << "第三课 地点和场所";
    QTest::newRow("List1 row 2") << 1 << 1 << "dext2" << "2" << "第二课 身边的东西";
    // This course is already the current one; confirming it must store it all the same.
    QTest::newRow("List1 row 1") << 1 << 0 << "dext1" << "1" << "第一课 人和国家";
}

void TestCourseDialog::confirmStoresTheCourseAndSwitchesTo()
{
    QFETCH(int, list);
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, number);
    QFETCH(QString, name);

    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The main window is disabled while the chooser is up and enabled again once a choice is
    // confirmed; both halves are checked.
    QVERIFY(!m_rig->main->isEnabled());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Wordfern－课程选择"));
    QCOMPARE(dialog->size(), QSize(800, 600));
    // Before a click, the candidate is the course the window shows.
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext1"));
    // The learner chooses in silence: neither the player nor the reading loop's poll may be
    // running under the dialog.
    QVERIFY(!m_rig->player.isPlaying());
    QVERIFY(!m_rig->main->readingArea().loop().pollOn());
    shot(dialog, QStringLiteral("kcxz"));
    QVERIFY2(dialog->skinProblem().isEmpty(), qPrintable(dialog->skinProblem()));

    clickRow(list == 1 ? dialog->part<QTreeWidget>("List1") : dialog->part<QTreeWidget>("List2"), row);
    QCOMPARE(dialog->candidateKey(), key);
    QCOMPARE(dialog->candidateNumber(), number);
    QCOMPARE(dialog->candidateName(), name);
    click(dialog->part<ButtonEx>("btn(0)"));

    // value(0) gives an empty string when nothing was played, so a missing click sound fails the
    // check instead of reading past the end.
    QVERIFY(m_rig->sounds.played.value(0).endsWith(QLatin1String("/music/click.wav")));
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_rig->main->isEnabled());
    SettingsFile settings(m_rig->tree.tree().settingsFile());
    QCOMPARE(settings.read(QStringLiteral("study"), QStringLiteral("kecheng"), {}), key);
    QCOMPARE(settings.read(QStringLiteral("setting"), QStringLiteral("kechen"), {}), number);
    QCOMPARE(settings.read(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), {}), name);
    // Written in this order: key, number, name.
    const QString text = m_rig->tree.settingsText();
    // The equals sign keeps "kechen=" from matching inside "kecheng=". A missing key would give -1
    // and could pass as the smaller side, but the reads above have already shown that all three
    // are there.
    QVERIFY(text.indexOf(QLatin1String("kecheng=")) < text.indexOf(QLatin1String("kechen=")));
    QVERIFY(text.indexOf(QLatin1String("kechen=")) < text.indexOf(QLatin1String("kechenmingcheng=")));

    // The window switched at once, in browsing mode.
    QCOMPARE(m_rig->main->courseKey(), key);
    QCOMPARE(m_rig->main->courseName(), name);
    QCOMPARE(m_rig->main->title(), QStringLiteral("逐词浏览"));
    // Column 5 of the word list carries the course key, so this shows that the words themselves
    // were reloaded and not just the title.
    QCOMPARE(cellText(m_rig->main->part<QTreeView>("ListView1"), 0, 5), key);
    QCOMPARE(m_rig->main->readingArea().stripText(0), cellText(m_rig->main->part<QTreeView>("ListView1"), 0, 0));

    // The next start opens the stored course.
    m_rig->main.reset();
    // Uses the same tree, player and sounds as the window just destroyed, so the course has to
    // come back through the stored settings.
    MainWindow again(m_rig->tree.tree(), m_rig->player, &m_rig->sounds);
    QCOMPARE(again.courseKey(), key);
    QCOMPARE(again.courseName(), name);
    QCOMPARE(cellText(again.part<QTreeView>("ListView1"), 0, 5), key);
}

void TestCourseDialog::cancelStoresNothing()
{
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    clickRow(dialog->part<QTreeWidget>("List2"), 0);
    click(dialog->part<ButtonEx>("btn(2)"));
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_rig->main->isEnabled());
    // Cancelling must not even create the file.
    QVERIFY(!QFileInfo::exists(m_rig->tree.tree().settingsFile()));
    QCOMPARE(m_rig->main->courseKey(), QStringLiteral("dext1"));
    QCOMPARE(cellText(m_rig->main->part<QTreeView>("ListView1"), 0, 5), QStringLiteral("dext1"));

    // The next showing still has the clicked course as candidate; the lists were read once.
    QCOMPARE(openDialog(), dialog);
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext3"));
    // A showing that added rows without clearing the old ones would give 4 and 2 here.
    QCOMPARE(dialog->part<QTreeWidget>("List1")->topLevelItemCount(), 2);
    QCOMPARE(dialog->part<QTreeWidget>("List2")->topLevelItemCount(), 1);
}

void TestCourseDialog::listsAreReadAtEveryShowing()
{
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    // The main window's tip counts the courses the dialog offers.
    QVERIFY2(m_rig->main->tip().contains(QStringLiteral("可选择3个课程")), qPrintable(m_rig->main->tip()));
    clickRow(dialog->part<QTreeWidget>("List2"), 0);
    click(dialog->part<ButtonEx>("btn(2)"));
    QString error;
    // Adds the course behind the hidden dialog's back. id "2" puts it in List2, kecheng is the
    // name shown and kb the key. It gets no words, as the test only looks for it in the list.
    QVERIFY2(execSql(m_rig->tree.tree().wordDatabase(),
                     {QStringLiteral("INSERT INTO kecheng (id, kecheng, kb, time) VALUES (?, ?, ?, ?)")},
                     {{QStringLiteral("2"), QStringLiteral("自制 动物"), QStringLiteral("zizhi1"), QStringLiteral("4")}}, &error),
             qPrintable(error));
    QCOMPARE(openDialog(), dialog);
    auto *list2 = dialog->part<QTreeWidget>("List2");
    QCOMPARE(list2->topLevelItemCount(), 2);
    QCOMPARE(list2->topLevelItem(1)->text(0), QStringLiteral("自制 动物"));
    QVERIFY2(m_rig->main->tip().contains(QStringLiteral("可选择4个课程")), qPrintable(m_rig->main->tip()));
    // The candidate is still the chosen row.
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext3"));
    // A refilled list has new items, so the current row has to be set again from the candidate;
    // dext3 is still row 0, ahead of the added course.
    QCOMPARE(list2->currentItem(), list2->topLevelItem(0));
    // The trainer's dialog leads into the course maker.
    QVERIFY(dialog->part<ButtonEx>("btn(3)")->isVisible());
}

// The two lists keep separate selections, so a click in one has to clear the other. The clicks go
// List1, List2, List1 to check both directions.
void TestCourseDialog::onlyTheCandidateLooksChosen()
{
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    clickRow(dialog->part<QTreeWidget>("List1"), 1);
    QCOMPARE(dialog->part<QTreeWidget>("List1")->selectedItems().size(), 1);
    clickRow(dialog->part<QTreeWidget>("List2"), 0);
    QCOMPARE(dialog->part<QTreeWidget>("List2")->selectedItems().size(), 1);
    QVERIFY(dialog->part<QTreeWidget>("List1")->selectedItems().isEmpty());
    clickRow(dialog->part<QTreeWidget>("List1"), 0);
    QVERIFY(dialog->part<QTreeWidget>("List2")->selectedItems().isEmpty());
    QCOMPARE(dialog->candidateName(), dialog->part<QTreeWidget>("List1")->topLevelItem(0)->text(0));
}

// 当前课程 names the course the learner is on when the dialog opens, and then the clicked one,
// always by its name, never by its key, and whole.
void TestCourseDialog::currentCourseIsShownByItsName()
{
    // The rig's window has already opened, so the stored course can only show in a window made
    // after this write.
    SettingsFile settings(m_rig->tree.tree().settingsFile());
    QVERIFY(storeCourse(settings, QStringLiteral("dext3"), QStringLiteral("3"), QStringLiteral("第三课 地点和场所")));
    // Ends the old window first; assigning alone would build the new one beside it.
    m_rig->main.reset();
    m_rig->main = std::make_unique<MainWindow>(m_rig->tree.tree(), m_rig->player, &m_rig->sounds);
    m_rig->main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->main.get()));

    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext3"));
    QCOMPARE(dialog->candidateNumber(), QStringLiteral("3"));
    QCOMPARE(dialog->shownCandidate(), QStringLiteral("第三课 地点和场所"));
    clickRow(dialog->part<QTreeWidget>("List1"), 1);
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext2"));
    QCOMPARE(dialog->shownCandidate(), QStringLiteral("第二课 身边的东西"));
    shot(dialog, QStringLiteral("kcxz-candidate"));
    // The arrow keys choose as clicks do, and Enter confirms.
    auto *list1 = dialog->part<QTreeWidget>("List1");
    list1->setFocus();
    // The click left row 1 current, so one step up lands on row 0, dext1.
    QTest::keyClick(list1, Qt::Key_Up);
    QCOMPARE(dialog->candidateKey(), QStringLiteral("dext1"));
    QCOMPARE(dialog->shownCandidate(), QStringLiteral("第一课 人和国家"));
    QTest::keyClick(list1, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_rig->main->courseKey(), QStringLiteral("dext1"));
    QCOMPARE(m_rig->main->courseName(), QStringLiteral("第一课 人和国家"));
}

// The candidate the dialog starts with is not enough: with nothing stored and no row clicked,
// confirming keeps the dialog open with a note.
void TestCourseDialog::confirmWithoutACourseStoresNothing()
{
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    click(dialog->part<ButtonEx>("btn(0)"));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->note().isEmpty());
    QVERIFY(!QFileInfo::exists(m_rig->tree.tree().settingsFile()));
    QCOMPARE(m_rig->main->courseKey(), QStringLiteral("dext1"));
    shot(dialog, QStringLiteral("kcxz-no-course"));
}

void TestCourseDialog::failedSettingsWriteIsSaid()
{
    // A folder where the settings file should be: the write fails.
    QVERIFY(QDir().mkpath(m_rig->tree.tree().settingsFile()));
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    clickRow(dialog->part<QTreeWidget>("List1"), 1);
    click(dialog->part<ButtonEx>("btn(0)"));
    // The dialog closes in spite of the failed write; the main window's tip reports it.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_rig->main->courseKey(), QStringLiteral("dext2")); // the course changes for this run
    QVERIFY2(m_rig->main->tip().contains(QStringLiteral("无法保存")), qPrintable(m_rig->main->tip()));
}

void TestCourseDialog::helpKeepsTheDialogOpen()
{
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    click(dialog->part<ButtonEx>("btn(1)"));
    QCOMPARE(openedUrls().size(), 1);
    QCOMPARE(openedUrls().at(0).toLocalFile(), m_rig->tree.tree().helpFile());
    QVERIFY(dialog->isVisible());
    QVERIFY(!m_rig->main->isEnabled());
}

void TestCourseDialog::closedBySystemEndsTheProgram()
{
    // Closing the dialog directly, unlike its cancel button, must announce the end of the program
    // exactly once.
    QSignalSpy ending(m_rig->main.get(), &MainWindow::programEnding);
    CourseDialog *dialog = openDialog();
    QVERIFY(dialog);
    dialog->close();
    QCOMPARE(ending.size(), 1);
    // No course is stored (the window's place is, in the trainer's own section).
    QFile settings(m_rig->tree.tree().settingsFile());
    // A file that is missing or cannot be read counts as empty and passes, since then no course
    // was stored either.
    const QByteArray stored = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    QVERIFY2(!stored.contains("kecheng") && !stored.contains("kechen"), stored.constData());
}

void TestCourseDialog::readerCaptionAndCallback()
{
    // The mini reader lends its own caption, effect routine and reload.
    QWidget strip;
    QList<int> effects;
    QStringList changes;
    // The callbacks write to effects and changes by reference. Both lists and the strip are
    // declared before the dialog, so they outlive it.
    CourseDialog::Caller caller;
    caller.mainWindow = &strip;
    caller.effect = [&](Effect effect) { effects << int(effect); };
    caller.takeCourse = [&](const QString &key, const QString &name) { changes << key + QLatin1Char('|') + name; };
    CourseDialog dialog(QStringLiteral("Pebbledrill－课程选择"), m_rig->tree.tree(), caller);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Pebbledrill－课程选择"));
    dialog.showForCaller();
    QVERIFY(!strip.isEnabled());
    clickRow(dialog.part<QTreeWidget>("List2"), 0);
    dialog.confirm();
    QCOMPARE(effects, QList<int>{63});
    QCOMPARE(changes, QStringList{QStringLiteral("dext3|第三课 地点和场所")});
    QVERIFY(strip.isEnabled());
}

void TestCourseDialog::importProgressAppearsOnlyForAnImport()
{
    QWidget owner;
    {
        ImportDialog progress(&owner);
        // Taking the callback must not show anything; only the first report creates the progress
        // dialog.
        const ImportProgress report = progress.callback();
        QVERIFY(!progress.wasShown());
        QVERIFY(!owner.findChild<QProgressDialog *>());
        // Both numbers exceed 2147483647 while the bar counts in int, so they have to be scaled.
        // 3000000000 of 6000000000 must still stand at exactly half.
        report(QStringLiteral("study"), 3000000000LL, 6000000000LL); // beyond an int
        QVERIFY(progress.wasShown());
        auto *bar = owner.findChild<QProgressDialog *>();
        QVERIFY(bar);
        QCOMPARE(bar->value() * 2, bar->maximum());
        QVERIFY(bar->labelText().contains(QLatin1String("study")));
    }
    QVERIFY(!owner.findChild<QProgressDialog *>()); // gone with the import
}

void TestCourseDialog::importDoubtsStayInTheDialog()
{
    QWidget owner;
    const QString doubts = QStringLiteral("Access 数据库 dc.bmp 已导入，但有些数据可能已损坏（表 study：2 行有无法解读的文字）。");
    {
        ImportDialog progress(&owner);
        progress.finish(doubts); // no import, no dialog: nothing to say it in
    }
    QVERIFY(!owner.findChild<QProgressDialog *>());
    {
        ImportDialog progress(&owner);
        // One report makes the dialog exist, so finish() has a place for its text; it must also
        // move the bar from half to full.
        progress.callback()(QStringLiteral("study"), 5, 10);
        progress.finish(doubts);
    }
    // The ImportDialog has gone out of scope, yet its bar must still be a child of the owner.
    auto *bar = owner.findChild<QProgressDialog *>();
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QVERIFY2(bar->labelText().contains(doubts), qPrintable(bar->labelText()));
    QCOMPARE(bar->value(), bar->maximum());
    QPointer<QProgressDialog> closing(bar);
    auto *button = bar->findChild<QPushButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("确定"));
    button->click();
    // The QPointer turns null once the bar is deleted. QTRY_VERIFY keeps events running meanwhile,
    // so a deferred deletion can happen.
    QTRY_VERIFY(!closing);
}

QTEST_MAIN(TestCourseDialog)
#include "tst_coursedialog.moc"
