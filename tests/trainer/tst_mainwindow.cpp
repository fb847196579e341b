#include "support/windowrig.h"

#include "core/exercise/readingloop.h"
#include "core/base/settingsfile.h"
#include "trainer/dictationpanel.h"
#include "trainer/duelabel.h"
#include "trainer/reviewpanel.h"
#include "trainer/settingswindow.h"
#include <QRadioButton>
#include "core/daily/dailyreview.h"
#include "core/base/settingsfile.h"
#include "ui/skin/clicklabel.h"
#include "core/exercise/questionengine.h"
#include "ui/widgets/buttonex.h"
#include "support/sqlfile.h"
#include "trainer/exercises.h"
#include "trainer/gamepanel.h"
#include "trainer/mirror.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/startscreen.h"
#include "trainer/wordlistmodel.h"
#include "course/coursedialog.h"
#include "minireader/stripwindow.h"
#include "trainer/historywindow.h"
#include "trainer/forecastplot.h"
#include "ui/widgets/xpcheckbox.h"
#include "ui/widgets/accentmarks.h"
#include "core/db/lessonschema.h"

#include <QCheckBox>
#include <functional>
#include <QLabel>
#include <QTreeWidget>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

using namespace wf;
using namespace wf::testing;

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnTheDefaultCourse();
    void accentsShownWithTheReading();
    void settingsChooseTheAccentNotation();
    void exerciseWindowsAreBuiltWhenFirstOpened();
    void recallModesBlankAndRestore_data();
    void recallModesBlankAndRestore();
    void everyModeButtonStopsTheReading_data();
    void everyModeButtonStopsTheReading();
    void followReadingFollowsTheList();
    void keysMoveWithoutReading();
    void modeKeys_data();
    void modeKeys();
    void listKeysInEveryListMode_data();
    void listKeysInEveryListMode();
    void setterKeys_data();
    void setterKeys();
    void checkBoxesHideStripLines_data();
    void checkBoxesHideStripLines();
    void settersFollowTheirBoxes();
    void missingRecordingIsSaidAndTheReadingGoesOn();
    void tipLineShowsTheWholeMessage();
    void courseWithoutWords();
    void taskbarProxyMinimisesAndRestores();
    void exitAndClosingEndTheProgram_data();
    void exitAndClosingEndTheProgram();
    void dragsOnlyWithTheLeftButton();
    void helpSaysWhenNothingOpensIt_data();
    void helpSaysWhenNothingOpensIt();
    void startScreenButtons_data();
    void startScreenButtons();
    void startScreenCloses_data();
    void startScreenCloses();
    void everyWindowHasItsFormsSize_data();
    void everyWindowHasItsFormsSize();
    void placeAndSettersAreRemembered();
    void courseStoredElsewhereIsShownOnActivation();
    void dueCountOnStartScreenAndMainWindow();
    void dueCountWhenTheLogCannotBeRead();
    void reviewMixesCoursesWithTheirOwnClips_data();
    void reviewMixesCoursesWithTheirOwnClips();
    void reviewRetentionAndNewWords();
    void titleBandFollowsRetentionAndTheForecast();
    void reviewAsksAWrongWordAgain_data();
    void reviewAsksAWrongWordAgain();
    void dueCoursesLeaveTheNewWordsOut();
    void runWithAnswersIsNotDroppedUnasked_data();
    void runWithAnswersIsNotDroppedUnasked();
    void nextRunStartsWithEnterAfterTheResults_data();
    void nextRunStartsWithEnterAfterTheResults();
    void focusMarksStandOut_data();
    void focusMarksStandOut();
    void shuffleBoxComesBackAfterAModeSwitch_data();
    void shuffleBoxComesBackAfterAModeSwitch();

private:
    std::unique_ptr<TrainerRig> m_rig;
};

void TestMainWindow::initTestCase()
{
    prepareWindowTests();
}

void TestMainWindow::init()
{
    m_rig = std::make_unique<TrainerRig>();
    QVERIFY2(m_rig->tree.ok, "the demo data tree is built next to the tests");
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->main.get()));
}

void TestMainWindow::cleanup()
{
    m_rig.reset();
}

// A course's accents kept beside its words (the demo's): the word list's reading cell carries the accent (for the
// delegate and the screen reader), the strip's reading line says its type, the dictation's reading
// too; a word without one, and a blanked reading, carry none; the digit style is drawn otherwise.
void TestMainWindow::accentsShownWithTheReading()
{
    const DataTree tree = m_rig->tree.tree();
    // The demo course's own accents (私 0, 先生 3), one made a type beyond the morae (none then).
    QString error;
    QVERIFY2(execSql(tree.wordDatabase(), {QStringLiteral("UPDATE study_accent SET accent = '9' WHERE jp = 'あなた'")}, {}, &error),
             qPrintable(error));
    MainWindow *main = m_rig->main.get();
    main->reloadCourse();
    QTreeView *list = main->part<QTreeView>("ListView1");
    QAbstractItemModel *model = list->model();
    const QModelIndex watashi = model->index(0, WordListModel::FyColumn), anata = model->index(1, WordListModel::FyColumn);
    QCOMPARE(watashi.data(AccentReadingRole).toString(), QStringLiteral("わたし"));
    QCOMPARE(watashi.data(AccentTypeRole).toInt(), 0);
    QCOMPARE(watashi.data(Qt::AccessibleTextRole).toString(), QStringLiteral("【わたし】 平板型 0"));
    QVERIFY(!anata.data(AccentTypeRole).isValid());
    QCOMPARE(anata.data(Qt::AccessibleTextRole).toString(), QStringLiteral("【あなた】"));
    QVERIFY(qobject_cast<AccentDelegate *>(list->itemDelegateForColumn(WordListModel::FyColumn)));

    auto *strip = main->part<QLabel>("fayintext1");
    QCOMPARE(strip->text(), QStringLiteral("【わたし】"));
    QCOMPARE(strip->accessibleName(), QStringLiteral("【わたし】 平板型 0"));
    // Drawn: the line over the high morae changes the picture, the digits change it otherwise.
    const QImage line = strip->grab().toImage();
    AccentDisplay::instance().setStyle(AccentStyle::Digits);
    const QImage digits = strip->grab().toImage();
    AccentDisplay::instance().setStyle(AccentStyle::Line);
    QVERIFY(line != digits);
    QCOMPARE(strip->grab().toImage(), line);

    const int sensei = [&] {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, WordListModel::JpColumn).data().toString() == QStringLiteral("先生"))
                return r;
        return -1;
    }();
    QVERIFY(sensei > 0);
    list->setCurrentIndex(model->index(sensei, 0));
    QCOMPARE(strip->accessibleName(), QStringLiteral("【せんせい】 中高型 3"));
    list->setCurrentIndex(model->index(1, 0));
    QCOMPARE(strip->accessibleName(), QString()); // the label's own text is what is said
    QCOMPARE(strip->grab().toImage().isNull(), false);

    // The reading recall blanks the reading: no accent either.
    main->chooseMode(MainWindow::Mode::RecallReading);
    QVERIFY(!model->index(0, WordListModel::FyColumn).data(AccentTypeRole).isValid());
    main->chooseMode(MainWindow::Mode::Browse);

    // The dictation's reading of the first word.
    main->chooseMode(MainWindow::Mode::Dictation);
    DictationPanel *dictation = main->exercises()->dictationView();
    QVERIFY(dictation);
    auto *reading = dictation->part<QLabel>("duyinlabel");
    QTRY_COMPARE(reading->text(), QStringLiteral("わたし"));
    QCOMPARE(reading->accessibleName(), QStringLiteral("わたし 平板型 0"));
}

// The settings window, from the keyboard: Ctrl+, opens it above the main window on the style in use;
// Space chooses the digits, which the settings file keeps and the word list draws; Esc closes
// it; the title band's ≡ opens it too.
void TestMainWindow::settingsChooseTheAccentNotation()
{
    MainWindow *main = m_rig->main.get();
    const auto restore = qScopeGuard([] { AccentDisplay::instance().setStyle(AccentStyle::Line); });
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = main->settingsWindow();
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    QCOMPARE(settings->windowTitle(), QStringLiteral("设置"));
    QVERIFY2(settings->skinProblem().isEmpty(), qPrintable(settings->skinProblem()));
    auto *line = settings->part<QRadioButton>("zhongyin(0)");
    auto *digits = settings->part<QRadioButton>("zhongyin(1)");
    QVERIFY(line->isChecked());
    QCOMPARE(settings->focusWidget(), line); // the keyboard on the style in use
    QCOMPARE(settings->part<QWidget>("yangli(0)")->accessibleName(), QStringLiteral("せんせい 中高型 3"));
    // Every control inside the window, none over another.
    const QList<QWidget *> parts{line, digits, settings->part<QWidget>("yangli(0)"), settings->part<QWidget>("yangli(1)"),
                                 settings->part<QWidget>("guanbibtn")};
    for (QWidget *a : parts) {
        QVERIFY2(settings->rect().contains(a->geometry()), qPrintable(a->objectName()));
        for (QWidget *b : parts)
            QVERIFY2(a == b || !a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + b->objectName()));
    }

    QTest::keyClick(digits, Qt::Key_Space);
    QVERIFY(digits->isChecked());
    QCOMPARE(AccentDisplay::instance().style(), AccentStyle::Digits);
    QCOMPARE(readAccentStyle(SettingsFile(m_rig->tree.tree().settingsFile())), AccentStyle::Digits);
    QVERIFY2(settings->note().contains(QStringLiteral("已保存")), qPrintable(settings->note()));

    QTest::keyClick(settings, Qt::Key_Escape);
    QTRY_VERIFY(!settings->isVisible());

    // Opened again by its button: the digits chosen; the line chosen with the mouse.
    click(main->part<ButtonEx>("shezhibtn"));
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(digits->isChecked());
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(8, line->height() / 2));
    QCOMPARE(AccentDisplay::instance().style(), AccentStyle::Line);
    QCOMPARE(readAccentStyle(SettingsFile(m_rig->tree.tree().settingsFile())), AccentStyle::Line);
    settings->close();
}

void TestMainWindow::startsOnTheDefaultCourse()
{
    QCOMPARE(m_rig->main->courseName(), QStringLiteral("1"));
    QCOMPARE(m_rig->main->courseKey(), QStringLiteral("dext1"));
    QCOMPARE(m_rig->main->title(), QStringLiteral("逐词浏览"));
    QTreeView *list = m_rig->main->part<QTreeView>("ListView1");
    QCOMPARE(list->model()->rowCount(), 24);
    QCOMPARE(cellText(list, 0, 0), QStringLiteral("私"));
    QCOMPARE(cellText(list, 0, 1), QStringLiteral("【わたし】"));
    QCOMPARE(cellText(list, 0, 2), QStringLiteral("我"));
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(m_rig->main->readingArea().stripText(0), QStringLiteral("私"));
    QCOMPARE(m_rig->main->readingArea().stripText(1), QStringLiteral("【わたし】"));
    QCOMPARE(m_rig->main->readingArea().stripText(2), QStringLiteral("我"));
    QVERIFY(m_rig->main->pressedLookShown(MainWindow::Option::ListenMode));
    QVERIFY(!m_rig->main->pressedLookShown(MainWindow::Option::FollowReading));
    QVERIFY(!m_rig->player.isPlaying());
    QVERIFY(m_rig->player.calls.contains(QStringLiteral("volume 100")));
    QVERIFY(m_rig->player.calls.contains(QStringLiteral("autostart 0")));
    // Only the three texts are in view; the clip data rides along.
    for (int c = 3; c < 6; ++c)
        QVERIFY(list->isColumnHidden(c));
    QCOMPARE(cellText(list, 0, 5), QStringLiteral("dext1"));
    QCOMPARE(list->toolTip(), QStringLiteral("单击朗读"));
    QVERIFY(!list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull()); // the speaker
    QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList{list->model()->index(0, 0)});
    shot(m_rig->main.get(), QStringLiteral("main-mode0"));
}

// The exercise panels and the results window cost nothing until a learner opens them.
void TestMainWindow::exerciseWindowsAreBuiltWhenFirstOpened()
{
    MainWindow &main = *m_rig->main;
    auto resultsWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<ResultsWindow *>(w) != nullptr;
        return n;
    };
    QVERIFY(main.findChildren<SkinnedPanel *>().isEmpty());
    QCOMPARE(resultsWindows(), 0);

    click(main.part<ButtonEx>("mianbtn(4)"));
    QCOMPARE(main.findChildren<SkinnedPanel *>().size(), 1);
    PracticePanel *practice = main.findChild<PracticePanel *>();
    QVERIFY(practice && practice->isVisible());
    QCOMPARE(practice->geometry(), QRect(240, 83, 743, 618));
    click(main.part<ButtonEx>("mianbtn(7)"));
    click(main.part<ButtonEx>("mianbtn(8)"));
    QCOMPARE(main.findChildren<SkinnedPanel *>().size(), 3);
    QVERIFY(!practice->isVisible());
    click(main.part<ButtonEx>("mianbtn(5)"));
    QCOMPARE(main.findChildren<SkinnedPanel *>().size(), 3); // built once
    QVERIFY(practice->isVisible());
    QCOMPARE(resultsWindows(), 0);
    QVERIFY(main.exercises()->results());
    QCOMPARE(resultsWindows(), 1);
    // Every control these windows place is in their skin descriptions.
    QVERIFY2(main.skinProblem().isEmpty(), qPrintable(main.skinProblem()));
    QList<SkinnedPanel *> panels = main.findChildren<SkinnedPanel *>();
    panels << main.exercises()->results();
    for (const SkinnedPanel *panel : panels)
        QVERIFY2(panel->skinProblem().isEmpty(), qPrintable(panel->skinProblem()));
}

void TestMainWindow::recallModesBlankAndRestore_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("blanked");
    QTest::addColumn<QString>("title");
    QTest::newRow("word") << 1 << 0 << "单词回想";
    QTest::newRow("meaning") << 2 << 2 << "词义回想";
    QTest::newRow("reading") << 3 << 1 << "发音回想";
}

void TestMainWindow::recallModesBlankAndRestore()
{
    QFETCH(int, mode);
    QFETCH(int, blanked);
    QFETCH(QString, title);
    QTreeView *list = m_rig->main->part<QTreeView>("ListView1");
    click(m_rig->main->part<ButtonEx>(QString("mianbtn(%1)").arg(mode)));
    QCOMPARE(m_rig->main->title(), title);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        QCOMPARE(cellText(list, i, blanked), QString());
        QVERIFY(!cellText(list, i, blanked == 0 ? 2 : 0).isEmpty());
    }
    shot(m_rig->main.get(), QStringLiteral("main-mode%1").arg(mode));

    // Reading row 5 brings its cell back, in the list and in the strip; the others stay blank.
    clickRow(list, 4);
    const QString expected = m_rig->main->readingArea().words().untouched(4, blanked);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(cellText(list, 4, blanked), expected);
    QCOMPARE(m_rig->main->readingArea().stripText(blanked), expected);
    QCOMPARE(cellText(list, 3, blanked), QString());
    QCOMPARE(cellText(list, 5, blanked), QString());
    QVERIFY(m_rig->player.isPlaying());
    QCOMPARE(m_rig->main->readingArea().loop().curword(), 5);

    click(m_rig->main->part<ButtonEx>("mianbtn(0)"));
    QCOMPARE(m_rig->main->title(), QStringLiteral("逐词浏览"));
    for (int i = 0; i < list->model()->rowCount(); ++i)
        QCOMPARE(cellText(list, i, blanked), m_rig->main->readingArea().words().untouched(i, blanked));
}

void TestMainWindow::everyModeButtonStopsTheReading_data()
{
    QTest::addColumn<int>("mode");
    for (int i = 0; i < 9; ++i)
        QTest::newRow(qPrintable(QStringLiteral("mianbtn(%1)").arg(i))) << i;
}

void TestMainWindow::everyModeButtonStopsTheReading()
{
    QFETCH(int, mode);
    m_rig->main->readingArea().loop().setCishu(3);
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    QVERIFY(m_rig->player.isPlaying());
    QVERIFY(m_rig->main->pressedLookShown(MainWindow::Option::FollowReading));
    QCOMPARE(m_rig->main->tip(), QStringLiteral("提示：『全文跟读』软件自动全文朗读，用户可跟读"));
    m_rig->sounds.played.clear();

    click(m_rig->main->part<ButtonEx>(QString("mianbtn(%1)").arg(mode)));
    QVERIFY(!m_rig->main->readingArea().loop().pollOn());
    QVERIFY(!m_rig->main->readingArea().loop().pauseOn());
    QVERIFY(!m_rig->main->readingArea().loop().gendu());
    QVERIFY(m_rig->main->pressedLookShown(MainWindow::Option::ListenMode));
    QVERIFY(!m_rig->main->pressedLookShown(MainWindow::Option::FollowReading));
    QVERIFY(m_rig->sounds.played.value(0).endsWith(QLatin1String("/music/click.wav")));
    if (mode <= 3) {
        QVERIFY(!m_rig->player.isPlaying());
        QCOMPARE(m_rig->main->tip(), QStringLiteral("提示：听读模式下可点击课文列表朗读或者键盘上下键选择朗读"));
    } else {
        // Over an exercise the list's reading tip does not apply.
        QVERIFY2(!m_rig->main->tip().contains(QStringLiteral("听读模式")), qPrintable(m_rig->main->tip()));
        shot(m_rig->main.get(), QStringLiteral("main-mode%1").arg(mode));
    }

    // Whatever the exercise plays on the shared player now, the word list's reading stays at rest.
    const QStringList opened = m_rig->player.calls.filter(QStringLiteral("open "));
    m_rig->player.setPositionFromTest(1e6);
    m_rig->main->readingArea().loop().pollTick();
    m_rig->main->readingArea().loop().pauseTick();
    m_rig->main->readingArea().loop().pauseTick();
    QCOMPARE(m_rig->player.calls.filter(QStringLiteral("open ")), opened);
}

void TestMainWindow::followReadingFollowsTheList()
{
    QTreeView *list = m_rig->main->part<QTreeView>("ListView1");
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    ReadingLoop &loop = m_rig->main->readingArea().loop();
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(loop.curword(), row);
        QCOMPARE(list->currentIndex().row(), row - 1);
        QCOMPARE(m_rig->main->readingArea().stripText(0), cellText(list, row - 1, 0));
        QCOMPARE(m_rig->player.endMark(), double(loop.clipend()));
        m_rig->player.moveToEndMark();
        loop.pollTick();
        loop.pauseTick();
        loop.pauseTick();
    }
    QCOMPARE(loop.curword(), 4);
}

void TestMainWindow::keysMoveWithoutReading()
{
    QTreeView *list = m_rig->main->part<QTreeView>("ListView1");
    list->setFocus();
    const int opens = int(m_rig->player.calls.filter(QStringLiteral("open ")).size());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 2);
    QCOMPARE(m_rig->player.calls.filter(QStringLiteral("open ")).size(), opens);
    QVERIFY(!m_rig->player.isPlaying());
    // Enter reads the selected row, as a click does.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(m_rig->player.isPlaying());
    QCOMPARE(m_rig->main->readingArea().loop().curword(), 3);
    QCOMPARE(m_rig->main->readingArea().stripText(0), cellText(list, 2, 0));
}

namespace {

// A key as the window system gives it: through the shortcuts, then to the focused control.
void press(QWidget *window, int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
}

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

void TestMainWindow::modeKeys_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("panel"); // shown over the list, or empty
    QTest::newRow("Ctrl+1") << 1 << QStringLiteral("逐词浏览") << QString();
    QTest::newRow("Ctrl+2") << 2 << QStringLiteral("单词回想") << QString();
    QTest::newRow("Ctrl+4") << 4 << QStringLiteral("发音回想") << QString();
    QTest::newRow("Ctrl+5") << 5 << QStringLiteral("看词义选单词") << QStringLiteral("ceshipic");
    QTest::newRow("Ctrl+7") << 7 << QStringLiteral("听读音选单词") << QStringLiteral("ceshipic");
    QTest::newRow("Ctrl+8") << 8 << QStringLiteral("听写单词") << QStringLiteral("tingxiepic");
    QTest::newRow("Ctrl+9") << 9 << QStringLiteral("看词义选单词") << QStringLiteral("gamepic");
    QTest::newRow("Ctrl+0") << 10 << QStringLiteral("今日复习") << QStringLiteral("reviewpic");
}

void TestMainWindow::modeKeys()
{
    QFETCH(int, number);
    QFETCH(QString, title);
    QFETCH(QString, panel);
    MainWindow *main = m_rig->main.get();
    QVERIFY(activate(main));
    main->chooseMode(MainWindow::Mode::RecallMeaning); // a mode none of the rows chooses
    const QString key = QStringLiteral("Ctrl+%1").arg(number % 10);
    QVERIFY2(main->part<ButtonEx>(QStringLiteral("mianbtn(%1)").arg(number - 1))->toolTip().contains(key),
             qPrintable(key));
    press(main, Qt::Key_0 + number % 10, Qt::ControlModifier);
    QCOMPARE(main->title(), title);
    if (!panel.isEmpty()) {
        QWidget *shown = main->findChild<QWidget *>(panel);
        QVERIFY(shown && shown->isVisible());
        QVERIFY(shown->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == shown);
    }
}

void TestMainWindow::listKeysInEveryListMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("listKeys");
    QTest::newRow("browse") << int(MainWindow::Mode::Browse) << true;
    QTest::newRow("recall word") << int(MainWindow::Mode::RecallWord) << true;
    QTest::newRow("recall meaning") << int(MainWindow::Mode::RecallMeaning) << true;
    QTest::newRow("recall reading") << int(MainWindow::Mode::RecallReading) << true;
    QTest::newRow("choice") << int(MainWindow::Mode::ChooseMeaning) << false;
}

// With the focus away from the list (here on a mode button), Up and Down still move in the list
// without reading, and Space reads the selected word again; not while an exercise shows.
void TestMainWindow::listKeysInEveryListMode()
{
    QFETCH(int, mode);
    QFETCH(bool, listKeys);
    MainWindow *main = m_rig->main.get();
    QTreeView *list = main->part<QTreeView>("ListView1");
    QVERIFY(activate(main));
    main->chooseMode(MainWindow::Mode(mode));
    if (listKeys)
        main->part<ButtonEx>("mianbtn(0)")->setFocus();
    const int opens = int(m_rig->player.calls.filter(QStringLiteral("open ")).size());
    press(main, Qt::Key_Up); // stays at the first row
    press(main, Qt::Key_Down);
    press(main, Qt::Key_Down);
    press(main, Qt::Key_Down);
    press(main, Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), listKeys ? 2 : 0);
    QCOMPARE(m_rig->player.calls.filter(QStringLiteral("open ")).size(), opens);
    if (listKeys) {
        // The strip follows the selection as the list shows the row: a blanked column stays blank.
        for (int line = 0; line < 3; ++line)
            QCOMPARE(main->readingArea().stripText(line), cellText(list, 2, line));
        QCOMPARE(main->readingArea().stripText(0).isEmpty(), mode == int(MainWindow::Mode::RecallWord));
    }
    press(main, Qt::Key_Space);
    QCOMPARE(m_rig->player.isPlaying(), listKeys);
    if (listKeys) {
        QCOMPARE(main->readingArea().loop().curword(), 3);
        QVERIFY(list->hasFocus());
        press(main, Qt::Key_Space); // from the list as well
        QCOMPARE(m_rig->player.calls.filter(QStringLiteral("open ")).size(), opens + 2);
    }
}

void TestMainWindow::setterKeys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("value");
    QTest::newRow("typed") << QStringLiteral("cishutext") << QStringLiteral("12") << 0 << 0 << QStringLiteral("12") << 12;
    QTest::newRow("letters dropped") << QStringLiteral("miaotext") << QStringLiteral("a5b-") << 0 << 0 << QStringLiteral("5") << 5;
    QTest::newRow("typed, then up") << QStringLiteral("cishutext") << QStringLiteral("7") << 2 << 0 << QStringLiteral("9") << 9;
    QTest::newRow("up to 16") << QStringLiteral("miaotext") << QString() << 20 << 0 << QStringLiteral("16") << 16;
    QTest::newRow("down to 1") << QStringLiteral("cishutext") << QStringLiteral("3") << 0 << 5 << QStringLiteral("1") << 1;
    QTest::newRow("17 not taken") << QStringLiteral("cishutext") << QStringLiteral("17") << 0 << 0 << QStringLiteral("1") << 1;
    QTest::newRow("0 not taken, up") << QStringLiteral("miaotext") << QStringLiteral("0") << 1 << 0 << QStringLiteral("2") << 2;
    QTest::newRow("emptied") << QStringLiteral("miaotext") << QStringLiteral("\b") << 0 << 0 << QStringLiteral("1") << 1;
}

// The setters by keyboard: digits only, Up and Down within 1 to 16 from the value in use; a
// number out of the range is not taken and the box shows the value in use when it is left.
void TestMainWindow::setterKeys()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, ups);
    QFETCH(int, downs);
    QFETCH(QString, shown);
    QFETCH(int, value);
    MainWindow *main = m_rig->main.get();
    auto *edit = main->part<QLineEdit>(box);
    QVERIFY(activate(main));
    edit->setFocus();
    edit->selectAll();
    if (typed == QLatin1String("\\b"))
        press(main, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, typed);
    for (int i = 0; i < ups; ++i)
        press(main, Qt::Key_Up);
    for (int i = 0; i < downs; ++i)
        press(main, Qt::Key_Down);
    main->part<QTreeView>("ListView1")->setFocus(); // leaves the box
    const ReadingLoop &loop = main->readingArea().loop();
    QCOMPARE(edit->text(), shown);
    QCOMPARE(box == QLatin1String("cishutext") ? loop.cishu() : loop.miao(), value);
}

void TestMainWindow::checkBoxesHideStripLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Japanese") << QStringLiteral("richeck") << 0 << QStringLiteral("显示日语");
    QTest::newRow("reading") << QStringLiteral("fycheck") << 1 << QStringLiteral("显示发音");
    QTest::newRow("Chinese") << QStringLiteral("hancheck") << 2 << QStringLiteral("显示中文");
}

void TestMainWindow::checkBoxesHideStripLines()
{
    QFETCH(QString, name);
    QFETCH(int, line);
    QFETCH(QString, caption);
    XpCheckBox *box = m_rig->main->part<XpCheckBox>(name);
    QCOMPARE(box->caption(), caption);
    QCOMPARE(box->value(), 1);
    click(box);
    QCOMPARE(box->value(), 0);
    QVERIFY(!m_rig->main->readingArea().stripLineShown(line));
    for (int other = 0; other < 3; ++other)
        QCOMPARE(m_rig->main->readingArea().stripLineShown(other), other != line);
    // Hidden lines still follow the reading, and come back with the current word.
    clickRow(m_rig->main->part<QTreeView>("ListView1"), 6);
    click(box);
    QCOMPARE(box->value(), 1);
    QVERIFY(m_rig->main->readingArea().stripLineShown(line));
    QCOMPARE(m_rig->main->readingArea().stripText(0), m_rig->main->readingArea().words().untouched(6, 0));
}

void TestMainWindow::settersFollowTheirBoxes()
{
    for (int i = 0; i < 20; ++i)
        click(m_rig->main->part<ButtonEx>("cishubtn(1)"));
    QCOMPARE(m_rig->main->part<QLineEdit>("cishutext")->text(), QStringLiteral("16"));
    QCOMPARE(m_rig->main->readingArea().loop().cishu(), 16);
    for (int i = 0; i < 3; ++i)
        click(m_rig->main->part<ButtonEx>("miaoshubtn(2)"));
    QCOMPARE(m_rig->main->part<QLineEdit>("miaotext")->text(), QStringLiteral("1"));
    QCOMPARE(m_rig->main->readingArea().loop().miao(), 1);

    // A typed number is taken over only by a setter button, under the same rule.
    m_rig->main->part<QLineEdit>("miaotext")->setText(QStringLiteral("40"));
    click(m_rig->main->part<ButtonEx>("miaoshubtn(1)"));
    QCOMPARE(m_rig->main->part<QLineEdit>("miaotext")->text(), QStringLiteral("40"));
    QCOMPARE(m_rig->main->readingArea().loop().miao(), 1);
    click(m_rig->main->part<ButtonEx>("miaoshubtn(2)"));
    QCOMPARE(m_rig->main->part<QLineEdit>("miaotext")->text(), QStringLiteral("39"));
    QCOMPARE(m_rig->main->readingArea().loop().miao(), 39);
}

void TestMainWindow::missingRecordingIsSaidAndTheReadingGoesOn()
{
    m_rig->player.failOpensOf(m_rig->tree.tree().recording(QStringLiteral("dext1")).value());
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    QVERIFY(m_rig->main->tip().contains(QLatin1String("dext1.mp3")));
    ReadingLoop &loop = m_rig->main->readingArea().loop();
    loop.pollTick(); // a clip that cannot play has ended
    loop.pauseTick();
    loop.pauseTick();
    QCOMPARE(loop.curword(), 2);
}

void TestMainWindow::tipLineShowsTheWholeMessage()
{
    // A message wider than the tip line wraps onto more lines, all of them in view; the tool tip
    // and the accessible text hold it whole as well.
    const QString reason = QStringLiteral("写入缓存文件时出错，磁盘已经写满，请删除一些文件后再试：No space left on device");
    m_rig->player.failOpensOf(m_rig->tree.tree().recording(QStringLiteral("dext1")).value(), reason);
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    const auto *tip = m_rig->main->part<QLabel>("tishilabel");
    QVERIFY(tip);
    QVERIFY2(tip->text().contains(reason), qPrintable(tip->text()));
    const QFontMetrics metrics(tip->font());
    QVERIFY(metrics.horizontalAdvance(tip->text()) > tip->width()); // more than one line's worth
    const QRect needed = metrics.boundingRect(QRect(0, 0, tip->width(), 10000), Qt::TextWordWrap, tip->text());
    QVERIFY2(tip->wordWrap() && needed.height() <= tip->height(),
             qPrintable(QStringLiteral("%1 of %2").arg(tip->height()).arg(needed.height())));
    QVERIFY(m_rig->main->rect().contains(tip->geometry()));
    QVERIFY(tip->toolTip().contains(QStringLiteral("No space left on device")));
    QCOMPARE(tip->accessibleName(), tip->text());
}

void TestMainWindow::courseWithoutWords()
{
    m_rig->main.reset();
    SettingsFile settings(m_rig->tree.tree().settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("nosuchcourse")));
    m_rig->main = std::make_unique<MainWindow>(m_rig->tree.tree(), m_rig->player, &m_rig->sounds);
    m_rig->main->show();
    QCOMPARE(m_rig->main->part<QTreeView>("ListView1")->model()->rowCount(), 0);
    QVERIFY2(m_rig->main->tip().contains(QStringLiteral("没有单词")), qPrintable(m_rig->main->tip()));
    QCOMPARE(m_rig->main->readingArea().stripText(0), QStringLiteral("日文"));
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    click(m_rig->main->part<ButtonEx>("mianbtn(1)"));
    QVERIFY(!m_rig->main->readingArea().loop().pollOn());
    QVERIFY(!m_rig->player.isPlaying());
}

void TestMainWindow::taskbarProxyMinimisesAndRestores()
{
    Mirror *mirror = m_rig->main->mirror();
    QVERIFY(mirror->isVisible());
    // The proxy's 1 ms timer runs from its first showing until a tick finds the proxy normal; the
    // wait for the main window to be exposed may already have let that first tick run.
    if (mirror->timer1()->isActive())
        mirror->tick();
    QVERIFY(m_rig->main->isVisible());
    QVERIFY(!mirror->timer1()->isActive());

    m_rig->sounds.played.clear();
    click(m_rig->main->part<ButtonEx>("Minimize"));
    QVERIFY(m_rig->sounds.played.value(0).endsWith(QLatin1String("/music/Clique.wav")));
    QVERIFY(mirror->timer1()->isActive());
    QVERIFY(mirror->isMinimized());
    mirror->tick();
    QVERIFY(!m_rig->main->isVisible());
    mirror->tick(); // while the proxy stays minimised nothing comes back
    QVERIFY(!m_rig->main->isVisible());

    mirror->showNormal(); // the learner clicks the taskbar entry
    mirror->tick();
    QVERIFY(m_rig->main->isVisible());
    QVERIFY(!m_rig->main->isMinimized());
    QVERIFY(!mirror->timer1()->isActive());
}

void TestMainWindow::exitAndClosingEndTheProgram_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("exit button") << 0;
    QTest::newRow("window closed") << 1;
    QTest::newRow("taskbar entry closed") << 2;
}

void TestMainWindow::exitAndClosingEndTheProgram()
{
    QFETCH(int, how);
    QSignalSpy ending(m_rig->main.get(), &MainWindow::programEnding);
    click(m_rig->main->part<ButtonEx>("xuanxiang(1)"));
    QVERIFY(m_rig->player.isPlaying());
    m_rig->sounds.played.clear();
    if (how == 0)
        click(m_rig->main->part<ButtonEx>("exitbtn"));
    else if (how == 1)
        m_rig->main->close();
    else
        m_rig->main->mirror()->close();
    QCOMPARE(ending.size(), 1);
    QVERIFY(!m_rig->player.isPlaying());
    QVERIFY(!m_rig->main->isVisible());
    QVERIFY(!m_rig->main->mirror()->isVisible());
    QVERIFY(!m_rig->main->mirror()->timer1()->isActive());
    QVERIFY(!m_rig->main->readingArea().loop().pollOn());
    if (how == 0) {
        QVERIFY(m_rig->sounds.played.value(0).endsWith(QLatin1String("/music/Clique.wav")));
        // The home page is a build setting; empty opens nothing.
        QCOMPARE(openedUrls().size(), QStringLiteral(WF_HOME_PAGE).isEmpty() ? 0 : 1);
    }
}

namespace {

// Starts a practice run in `mode` and answers `answers` questions with option A.
void answerPractice(MainWindow &main, MainWindow::Mode mode, int answers)
{
    main.chooseMode(mode);
    PracticePanel *p = main.exercises()->practice();
    QVERIFY(p && p->isVisible());
    click(p->part<ButtonEx>("startbtn"));
    for (int i = 0; i < answers; ++i) {
        click(p->part<ClickLabel>("xuantext(0)"));
        main.exercises()->engine().tickLxtime();
        main.exercises()->engine().tickLxtime();
    }
}

} // namespace

void TestMainWindow::runWithAnswersIsNotDroppedUnasked_data()
{
    QTest::addColumn<QString>("how");    // what would drop the run
    QTest::addColumn<QString>("answer"); // the learner's answer to the question
    for (const char *how : {"exit button", "window closed", "mode button", "mode key"}) {
        const bool closing = QByteArray(how) != "mode button" && QByteArray(how) != "mode key";
        QTest::addRow("%s, hand in", how) << how << "交卷";
        QTest::addRow("%s, leave", how) << how << (closing ? "不交卷，退出" : "不交卷，换到听写单词");
        QTest::addRow("%s, stay", how) << how << "取消";
    }
}

// Closing the trainer or choosing another mode while a run has answers asks first: the learner
// hands the run in (the results come, nothing closes), leaves it, or stays in it.
void TestMainWindow::runWithAnswersIsNotDroppedUnasked()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    MainWindow &main = *m_rig->main;
    QSignalSpy ending(&main, &MainWindow::programEnding);
    answerPractice(main, MainWindow::Mode::ChooseWord, 2);
    PracticePanel *p = main.exercises()->practice();
    QString said;
    answerNextMessageBox(answer, &said);
    if (how == QLatin1String("exit button"))
        click(main.part<ButtonEx>("exitbtn"));
    else if (how == QLatin1String("window closed"))
        main.close();
    else if (how == QLatin1String("mode button"))
        click(main.part<ButtonEx>("mianbtn(7)"));
    else
        QTest::keyClick(&main, Qt::Key_8, Qt::ControlModifier);
    QVERIFY2(said.contains(QStringLiteral("已经回答了 2 题")), qPrintable(said));

    ResultsWindow *results = main.exercises()->results();
    const bool closing = !how.startsWith(QLatin1String("mode"));
    if (answer == QStringLiteral("交卷")) {
        QVERIFY(results->isVisible());
        QCOMPARE(results->part<QLabel>("zdtslabel")->text().toInt() + results->part<QLabel>("zctslabel")->text().toInt(), 2);
        QVERIFY(main.isVisible());
        QCOMPARE(ending.size(), 0);
        QCOMPARE(main.title(), QStringLiteral("看词义选单词"));
        click(results->part<ButtonEx>("guanbibtn"));
    } else if (answer == QStringLiteral("取消")) {
        QVERIFY(!results->isVisible());
        QVERIFY(main.isVisible());
        QCOMPARE(ending.size(), 0);
        QVERIFY(p->isVisible());
        QVERIFY(p->part<ButtonEx>("jiaojuanbtn")->isEnabled()); // the run goes on
        QCOMPARE(main.title(), QStringLiteral("看词义选单词"));
    } else if (closing) {
        // The window closes once the waiting writes (answers and reviews in the queue) are stored; on
        // a busy machine that may take more than a few seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ending.size(), 1, 20000);
        QVERIFY(!main.isVisible());
    } else {
        QVERIFY(!results->isVisible());
        QCOMPARE(main.title(), QStringLiteral("听写单词"));
        QVERIFY(main.exercises()->dictationView()->isVisible());
    }
}

void TestMainWindow::nextRunStartsWithEnterAfterTheResults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("start");
    QTest::newRow("choice") << int(MainWindow::Mode::ChooseMeaning) << "startbtn";
    QTest::newRow("dictation") << int(MainWindow::Mode::Dictation) << "lstartbtn";
    QTest::newRow("game") << int(MainWindow::Mode::Game) << "gamestartbtn";
}

// After the results window closes, the keyboard is on 开始 of the panel (Enter starts the next run),
// and the panel waits on question 1 of the set, not on the question the run ended on.
void TestMainWindow::nextRunStartsWithEnterAfterTheResults()
{
    QFETCH(int, mode);
    QFETCH(QString, start);
    MainWindow &main = *m_rig->main;
    main.chooseMode(static_cast<MainWindow::Mode>(mode));
    ExercisePanel *panel = mode == int(MainWindow::Mode::Dictation) ? static_cast<ExercisePanel *>(main.exercises()->dictationView())
                           : mode == int(MainWindow::Mode::Game)    ? static_cast<ExercisePanel *>(main.exercises()->game())
                                                                    : static_cast<ExercisePanel *>(main.exercises()->practice());
    auto *startButton = panel->part<ButtonEx>(start);
    QVERIFY(startButton && startButton->isEnabled());
    QuestionEngine &engine = main.exercises()->engine();
    const QString firstPrompt = mode == int(MainWindow::Mode::ChooseMeaning)
                                    ? panel->part<QLineEdit>("timutext")->text() : QString();
    click(startButton);
    QVERIFY(!startButton->isEnabled());
    // Three questions on, then hand in.
    for (int i = 0; i < 3; ++i) {
        if (mode == int(MainWindow::Mode::Dictation)) {
            auto *box = panel->part<QLineEdit>("shurutext");
            QTest::keyClicks(box, QStringLiteral("x"));
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            if (mode == int(MainWindow::Mode::Game))
                engine.shoot(0);
            else
                engine.answer(0);
            engine.tickLxtime();
            engine.tickLxtime();
        }
    }
    for (const char *submit : {"jiaojuanbtn", "ljiaojuanbtn", "gameendbtn"}) {
        if (auto *b = panel->findChild<ButtonEx *>(QString::fromLatin1(submit)); b && b->isEnabled())
            click(b);
    }
    ResultsWindow *results = main.exercises()->results();
    QVERIFY(results->isVisible());
    QVERIFY(!main.isEnabled());
    click(results->part<ButtonEx>("guanbibtn"));
    QVERIFY(main.isEnabled());
    QCOMPARE(main.focusWidget(), startButton);
    if (!firstPrompt.isEmpty()) {
        QCOMPARE(panel->part<QLabel>("lxlistlabel")->text(), QStringLiteral("1"));
        QCOMPARE(panel->part<QLineEdit>("timutext")->text(), firstPrompt);
    }
    QTest::keyClick(startButton, Qt::Key_Return);
    QVERIFY(!startButton->isEnabled()); // the next run is on
    // The keyboard stays in the run, never on the hand-in button (Enter there would end the run).
    if (mode == int(MainWindow::Mode::Dictation))
        QCOMPARE(main.focusWidget(), panel->part<QLineEdit>("shurutext"));
    else
        QCOMPARE(main.focusWidget(), static_cast<QWidget *>(panel));
}

namespace {

// How many pixels of `w` (within `area` of it, the whole widget when empty) change clearly in
// lightness between `before` and `after`.
int clearlyChanged(const QImage &before, const QImage &after)
{
    int n = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            n += std::abs(before.pixelColor(x, y).lightness() - after.pixelColor(x, y).lightness()) > 60;
    }
    return n;
}

} // namespace

void TestMainWindow::focusMarksStandOut_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("control"); // empty: the panel itself, as after starting with Enter
    QTest::newRow("game's round 开始") << int(MainWindow::Mode::Game) << "gamestartbtn";
    QTest::newRow("game's 打乱顺序") << int(MainWindow::Mode::Game) << "gmlxcheck";
    QTest::newRow("practice's 打乱顺序") << int(MainWindow::Mode::ChooseWord) << "luancheck";
    QTest::newRow("practice's 显示答案") << int(MainWindow::Mode::ChooseWord) << "xuanzecheck1";
    QTest::newRow("dictation's 读音") << int(MainWindow::Mode::Dictation) << "duyincheck";
    QTest::newRow("practice run started with Enter") << int(MainWindow::Mode::ChooseWord) << "";
}

// Wherever the keyboard is, a learner sees it: the mark of the focused control changes enough
// pixels clearly (a mark in the colour of a dark face, or round an empty caption, does not).
void TestMainWindow::focusMarksStandOut()
{
    QFETCH(int, mode);
    QFETCH(QString, control);
    MainWindow &main = *m_rig->main;
    QVERIFY(activate(&main));
    main.chooseMode(static_cast<MainWindow::Mode>(mode));
    QWidget *panel = mode == int(MainWindow::Mode::Game)        ? static_cast<QWidget *>(main.exercises()->game())
                     : mode == int(MainWindow::Mode::Dictation) ? static_cast<QWidget *>(main.exercises()->dictationView())
                                                                : static_cast<QWidget *>(main.exercises()->practice());
    QWidget *w = control.isEmpty() ? panel : panel->findChild<QWidget *>(control);
    QVERIFY(w && w->isVisible());
    main.part<QWidget>("mianbtn(0)")->setFocus(Qt::TabFocusReason);
    if (control.isEmpty()) {
        main.exercises()->practice()->part<ButtonEx>("startbtn")->setFocus(Qt::TabFocusReason);
        const QImage before = panel->grab().toImage();
        QTest::keyClick(main.focusWidget(), Qt::Key_Return);
        QCOMPARE(main.focusWidget(), panel);
        QVERIFY(!main.exercises()->practice()->part<ButtonEx>("startbtn")->isEnabled());
        // The question and the options changed too: the mark is what changes round the question.
        const QRect ring = main.exercises()->practice()->part<QLineEdit>("timutext")->geometry().adjusted(-4, -4, 4, 4);
        const QImage after = panel->grab().toImage();
        QImage top = before.copy(QRect(ring.left(), ring.top(), ring.width(), 3)), topAfter = after.copy(QRect(ring.left(), ring.top(), ring.width(), 3));
        QVERIFY2(clearlyChanged(top, topAfter) >= 20, qPrintable(QString::number(clearlyChanged(top, topAfter))));
        return;
    }
    const QImage unfocused = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    QVERIFY(w->hasFocus());
    const QImage focused = w->grab().toImage();
    const int changed = clearlyChanged(unfocused, focused);
    QVERIFY2(changed >= 20, qPrintable(QString::number(changed)));
    shot(w, QStringLiteral("focus-") + control);
}

void TestMainWindow::shuffleBoxComesBackAfterAModeSwitch_data()
{
    QTest::addColumn<int>("to");
    QTest::newRow("看词义选单词") << int(MainWindow::Mode::ChooseWord);
    QTest::newRow("看单词选词义") << int(MainWindow::Mode::ChooseMeaning);
    QTest::newRow("听读音选单词") << int(MainWindow::Mode::HearChooseWord);
}

// A run left for another mode (or for the same one again) takes nothing of it along: the new set
// offers 打乱顺序 before its start, as a fresh one does.
void TestMainWindow::shuffleBoxComesBackAfterAModeSwitch()
{
    QFETCH(int, to);
    MainWindow &main = *m_rig->main;
    answerPractice(main, MainWindow::Mode::ChooseMeaning, 1);
    auto *shuffle = main.exercises()->practice()->part<QWidget>("luancheck");
    QVERIFY(!shuffle->isVisible()); // hidden during a run
    answerNextMessageBox(QStringLiteral("不交卷，换到%1").arg(QString::fromUtf8(QTest::currentDataTag())));
    main.chooseMode(static_cast<MainWindow::Mode>(to));
    QCOMPARE(main.title(), QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(shuffle->isVisible());
    QVERIFY(main.exercises()->practice()->part<ButtonEx>("startbtn")->isEnabled());
}

void TestMainWindow::dragsOnlyWithTheLeftButton()
{
    const QPoint before = m_rig->main->pos();
    const QPoint onBackground(600, 30);
    QVERIFY(m_rig->main->childAt(onBackground) == nullptr);
    QTest::mousePress(m_rig->main.get(), Qt::RightButton, {}, onBackground);
    QTest::mouseMove(m_rig->main.get(), onBackground + QPoint(40, 25));
    QTest::mouseRelease(m_rig->main.get(), Qt::RightButton, {}, onBackground + QPoint(40, 25));
    QCOMPARE(m_rig->main->pos(), before);
    QTest::mousePress(m_rig->main.get(), Qt::LeftButton, {}, onBackground);
    QTest::mouseMove(m_rig->main.get(), onBackground + QPoint(40, 25));
    QTest::mouseRelease(m_rig->main.get(), Qt::LeftButton, {}, onBackground + QPoint(40, 25));
    QCOMPARE(m_rig->main->pos(), before + QPoint(40, 25));

    // Help opens the help file with the desktop.
    click(m_rig->main->part<ButtonEx>("helpbtn"));
    QCOMPARE(openedUrls().size(), 1);
    QCOMPARE(openedUrls().at(0).toLocalFile(), m_rig->tree.tree().helpFile());
}

// The help file goes to xdg-open (a fake one here, first on PATH); when it ends with a failure or
// there is none, the tip line says that no program opens the help file.
void TestMainWindow::helpSaysWhenNothingOpensIt_data()
{
    QTest::addColumn<int>("exitCode"); // -1: no xdg-open at all
    QTest::addColumn<bool>("said");
    QTest::newRow("a viewer opens it") << 0 << false;
    QTest::newRow("no program for the file") << 3 << true;
    QTest::newRow("no xdg-open") << -1 << true;
}

void TestMainWindow::helpSaysWhenNothingOpensIt()
{
    QFETCH(int, exitCode);
    QFETCH(bool, said);
    QTemporaryDir bin;
    const QString asked = bin.filePath(QStringLiteral("asked"));
    if (exitCode >= 0) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(asked).arg(exitCode).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    setDesktopOpener({});
    const auto restore = qScopeGuard([path] {
        qputenv("PATH", path);
        prepareWindowTests();
    });

    const QString tipBefore = m_rig->main->tip();
    click(m_rig->main->part<ButtonEx>("helpbtn"));
    const QString saying = QStringLiteral("没有可以打开帮助文件的程序");
    if (said) {
        QTRY_VERIFY2(m_rig->main->tip().contains(saying), qPrintable(m_rig->main->tip()));
        QVERIFY2(m_rig->main->tip().contains(QFileInfo(m_rig->tree.tree().helpFile()).fileName()), qPrintable(m_rig->main->tip()));
    } else {
        QTRY_VERIFY(QFile::exists(asked));
        QTRY_VERIFY(m_rig->main->findChildren<QProcess *>().isEmpty()); // xdg-open has ended
        QCOMPARE(m_rig->main->tip(), tipBefore);
    }
    if (exitCode >= 0) {
        QTRY_VERIFY(QFile::exists(asked));
        QFile f(asked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), m_rig->tree.tree().helpFile());
    }
}

void TestMainWindow::startScreenButtons_data()
{
    QTest::addColumn<bool>("canStart");
    QTest::newRow("mini reader cannot start") << false;
    QTest::newRow("mini reader starts") << true;
}

void TestMainWindow::startScreenButtons()
{
    QFETCH(bool, canStart);
    struct Started
    {
        QString program;
        QStringList arguments;
    };
    StartScreen start(m_rig->tree.tree());
    start.show();
    QVERIFY(QTest::qWaitForWindowExposed(&start));
    QCOMPARE(start.size(), QSize(452, 208));
    QVERIFY2(start.skinProblem().isEmpty(), qPrintable(start.skinProblem()));
    shot(&start, QStringLiteral("startfrm"));
    Started started;
    start.setLauncher([&](const QString &program, const QStringList &arguments, QString *error) {
        started = {program, arguments};
        if (!canStart)
            *error = QStringLiteral("找不到迷你跟读程序 pebbledrill。");
        return canStart;
    });
    QSignalSpy closed(&start, &StartScreen::closed);
    QSignalSpy openMain(&start, &StartScreen::openMain);
    click(start.part<ButtonEx>("startbtn(1)"));
    QVERIFY(started.program.endsWith(QLatin1String("/pebbledrill")));
    QCOMPARE(started.arguments, (QStringList{QStringLiteral("--data"), m_rig->tree.tree().root()}));
    QCOMPARE(openMain.size(), 0);
    if (canStart) {
        QCOMPARE(closed.size(), 1);
        QVERIFY(!start.isVisible());
    } else {
        // The learner is told, and can still open the trainer.
        QCOMPARE(closed.size(), 0);
        QVERIFY(start.note().contains(QLatin1String("pebbledrill")));
        click(start.part<ButtonEx>("startbtn(0)"));
        QCOMPARE(openMain.size(), 1);
        QCOMPARE(closed.size(), 1);
    }
}

void TestMainWindow::startScreenCloses_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("✕") << false;
    QTest::newRow("Esc") << true;
}

// The start screen has a way out besides its two programs: ✕ and Esc close it (the program ends).
void TestMainWindow::startScreenCloses()
{
    QFETCH(bool, byKey);
    StartScreen start(m_rig->tree.tree());
    start.show();
    QVERIFY(QTest::qWaitForWindowExposed(&start));
    QSignalSpy closed(&start, &StartScreen::closed);
    QSignalSpy openMain(&start, &StartScreen::openMain);
    auto *exit = start.part<ButtonEx>("exitbtn");
    QVERIFY(exit && exit->isVisible());
    QVERIFY(QRect(QPoint(), start.size()).contains(exit->geometry()));
    QCOMPARE(exit->toolTip(), QStringLiteral("关闭（Esc）"));
    if (byKey)
        QTest::keyClick(start.part<ButtonEx>("startbtn(0)"), Qt::Key_Escape);
    else
        click(exit);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(openMain.size(), 0);
    QVERIFY(!start.isVisible());
}

void TestMainWindow::everyWindowHasItsFormsSize_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : {"main", "startfrm", "ceshipic", "tingxiepic", "gamepic", "score", "history", "kcxz", "strip"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

// Every skinned window and panel, shown, has exactly the size its skin description gives, and the
// exercise panels sit on the main window where its description places the content panel.
void TestMainWindow::everyWindowHasItsFormsSize()
{
    QFETCH(QString, form);
    MainWindow &main = *m_rig->main;
    std::unique_ptr<QWidget> own;
    QWidget *shown = nullptr;
    if (form == QLatin1String("main")) {
        shown = &main;
    } else if (form == QLatin1String("startfrm")) {
        own = std::make_unique<StartScreen>(m_rig->tree.tree());
        shown = own.get();
    } else if (form == QLatin1String("ceshipic")) {
        main.exercises()->enterPractice(Direction::MeaningToWord);
        shown = main.exercises()->practice();
    } else if (form == QLatin1String("tingxiepic")) {
        main.exercises()->enterDictation();
        shown = main.exercises()->dictationView();
    } else if (form == QLatin1String("gamepic")) {
        main.exercises()->enterGame();
        shown = main.exercises()->game();
    } else if (form == QLatin1String("score")) {
        shown = main.exercises()->results();
    } else if (form == QLatin1String("history")) {
        main.exercises()->openHistory(&main);
        shown = main.exercises()->historyWindow();
    } else if (form == QLatin1String("kcxz")) {
        click(main.part<ButtonEx>("xuanxiang(3)"));
        shown = main.courseChooser();
    } else if (form == QLatin1String("strip")) {
        own = std::make_unique<StripWindow>(m_rig->tree.tree(), &m_rig->player, &m_rig->sounds);
        shown = own.get();
    }
    QVERIFY(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
    QCOMPARE(shown->objectName(), form);
    const SkinForm description = SkinForm::load(form);
    QVERIFY2(description.problem().isEmpty(), qPrintable(description.problem()));
    QCOMPARE(shown->size(), description.size());
    if (shown->parentWidget() == &main)
        QCOMPARE(shown->geometry(), main.skin().place(QStringLiteral("content")));
}

// The main window comes back where the learner closed it, with the setters it had.
void TestMainWindow::placeAndSettersAreRemembered()
{
    MainWindow &w = *m_rig->main;
    // A place where the whole window is on the screen (a place partly off it is moved onto it).
    const QRect room = w.screen()->availableGeometry();
    QVERIFY(room.height() >= w.height() + 10);
    w.move(room.topLeft() + QPoint(30, 10));
    click(w.part<ButtonEx>("cishubtn(1)"));
    click(w.part<ButtonEx>("cishubtn(1)"));
    click(w.part<ButtonEx>("miaoshubtn(1)"));
    QCOMPARE(w.readingArea().loop().cishu(), 3);
    QCOMPARE(w.readingArea().loop().miao(), 2);
    w.close();
    m_rig->main.reset();

    m_rig->main = std::make_unique<MainWindow>(m_rig->tree.tree(), m_rig->player, &m_rig->sounds);
    MainWindow &again = *m_rig->main;
    QCOMPARE(again.pos(), room.topLeft() + QPoint(30, 10));
    QCOMPARE(again.readingArea().loop().cishu(), 3);
    QCOMPARE(again.readingArea().loop().miao(), 2);
    QCOMPARE(again.part<QLineEdit>("cishutext")->text(), QStringLiteral("3"));
    QCOMPARE(again.part<QLineEdit>("miaotext")->text(), QStringLiteral("2"));
}

// A course the mini reader stored while the trainer was in the background is shown when the
// trainer's window is activated again.
void TestMainWindow::courseStoredElsewhereIsShownOnActivation()
{
    MainWindow &w = *m_rig->main;
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    QVERIFY(!w.isActiveWindow());
    QCOMPARE(w.courseKey(), QStringLiteral("dext1"));
    const QString firstOfFirstCourse = w.readingArea().stripText(0);

    SettingsFile settings(m_rig->tree.tree().settingsFile());
    QVERIFY(storeCourse(settings, QStringLiteral("dext2"), QStringLiteral("2"), QStringLiteral("第二课")));
    QCOMPARE(w.courseKey(), QStringLiteral("dext1")); // nothing changes in the background

    QApplication::setActiveWindow(&w);
    QVERIFY(w.isActiveWindow());
    QTRY_COMPARE(w.courseKey(), QStringLiteral("dext2"));
    QCOMPARE(w.courseName(), QStringLiteral("第二课"));
    QVERIFY(w.readingArea().words().rowCount() > 0);
    QVERIFY(w.readingArea().stripText(0) != firstOfFirstCourse); // the new course's words are listed
}

namespace {

// Reviews of words (course, word, days ago, rating), as another tool writes them.
// "复习 N 个" of the title band's "复习 N 个 · 明天 M 个".
QString todayPart(const QString &dueText)
{
    return dueText.section(QStringLiteral(" · "), 0, 0);
}

bool writeReviewsDaysAgo(const QString &history, const QList<std::tuple<QString, QString, int, int>> &reviews)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<std::tuple<QString, QString, qint64, int>> at;
    for (const auto &[course, word, daysAgo, rating] : reviews)
        at.append({course, word, now - qint64(daysAgo) * 86400, rating});
    return writeReviews(history, at);
}

} // namespace

// Words due in two courses count, a word answered right just now does not, nor do words no course
// holds any longer (a row gone from its course, a course gone from the lists); the start screen and
// the main window say so once counted, and the main window counts again after an answer.
void TestMainWindow::dueCountOnStartScreenAndMainWindow()
{
    const DataTree tree = m_rig->tree.tree();
    QVERIFY(writeReviewsDaysAgo(tree.historyDatabase(), {{"dext1", "私", 40, 3}, {"dext2", "これ", 30, 1},
                                                  {"dext1", "あなた", 0, 3}, {"dext1", "消えた語", 40, 3},
                                                  {"gone", "私", 40, 3}}));
    StartScreen start(tree);
    start.show();
    QTRY_COMPARE(start.part<QLabel>("duelabel")->text(), QStringLiteral("复习 2 个"));
    QCOMPARE(start.dueLabel()->due(), 2);
    QVERIFY(start.note().isEmpty());
    shot(&start, QStringLiteral("start-due"));

    // The title band gives tomorrow's count beside today's.
    m_rig->main->dueLabel()->refresh();
    QTRY_COMPARE(todayPart(m_rig->main->part<QLabel>("duelabel")->text()), QStringLiteral("复习 2 个"));
    QCOMPARE(m_rig->main->part<QLabel>("duelabel")->text(),
             DueLabel::text(2, m_rig->main->dueLabel()->tomorrow().value_or(-1)));
    // 私 answered right in the practice: reviewed today, no longer due.
    m_rig->main->chooseMode(MainWindow::Mode::ChooseMeaning);
    PracticePanel *p = m_rig->main->exercises()->practice();
    click(p->part<ButtonEx>("startbtn"));
    QCOMPARE(p->part<QLineEdit>("timutext")->text(), QStringLiteral("私"));
    for (int i = 0; i < 4; ++i) {
        if (p->part<ClickLabel>(QStringLiteral("xuantext(%1)").arg(i))->text() == QStringLiteral("我"))
            click(p->part<ClickLabel>(QStringLiteral("xuantext(%1)").arg(i)));
    }
    QTRY_COMPARE(todayPart(m_rig->main->part<QLabel>("duelabel")->text()), QStringLiteral("复习 1 个"));
    QVERIFY2(m_rig->main->tip().isEmpty() || !m_rig->main->tip().contains(QStringLiteral("复习")), qPrintable(m_rig->main->tip()));
    // Taken back with Ctrl+Z, the answer is no review: 私 is due again.
    QVERIFY(activate(m_rig->main.get()));
    press(m_rig->main.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(todayPart(m_rig->main->part<QLabel>("duelabel")->text()), QStringLiteral("复习 2 个"));
}

// A history that cannot be read: the start screen says why instead of a count.
void TestMainWindow::dueCountWhenTheLogCannotBeRead()
{
    const DataTree tree = m_rig->tree.tree();
    QVERIFY(QDir().mkpath(tree.historyDatabase()));
    StartScreen start(tree);
    start.show();
    QTRY_VERIFY(!start.note().isEmpty());
    QVERIFY2(start.note().startsWith(QStringLiteral("复习记录无法读取")), qPrintable(start.note()));
    QCOMPARE(start.part<QLabel>("duelabel")->text(), QString());
}

namespace {

// The words of the demo courses that the review tests write reviews of: course, word, meaning.
struct DemoWord
{
    QString course, jp, cn;
};

// The end mark of a word's clip, as its course's word set keeps it.
double clipEnd(const DataTree &tree, const DemoWord &w)
{
    return queryValue(tree.wordDatabase(), "SELECT \"end\" FROM study WHERE id = ? AND jp = ?",
                      {w.course + "单词", w.jp}).toDouble();
}

} // namespace

void TestMainWindow::reviewMixesCoursesWithTheirOwnClips_data()
{
    QTest::addColumn<int>("exercise"); // the button fushibtn(n)
    QTest::newRow("看词义选单词") << 0;
    QTest::newRow("看单词选词义") << 1;
    QTest::newRow("听读音选单词") << 2;
    QTest::newRow("听写单词") << 3;
    QTest::newRow("听读") << 4;
}

// Words due in three courses are reviewed most forgotten first (a lapse long ago before recalls
// of 30 and 20 days ago), each question with its own course's recording and marks; the answers
// are reviews of each word in its course, the run is kept in the history as 今日复习 and the
// review ends back on the review panel. Words no course holds any longer (forgotten most) are not
// in it.
void TestMainWindow::reviewMixesCoursesWithTheirOwnClips()
{
    QFETCH(int, exercise);
    const DataTree tree = m_rig->tree.tree();
    const QList<DemoWord> words{{"dext2", "これ", "这个"}, {"dext1", "私", "我"}, {"dext3", "ここ", "这里"}};
    QVERIFY(writeReviewsDaysAgo(tree.historyDatabase(), {{"dext1", "私", 30, 3}, {"dext2", "これ", 40, 1}, {"dext3", "ここ", 20, 3},
                                                         {"dext1", "消えた語", 60, 1}, {"gone", "私", 60, 1}}));
    MainWindow *main = m_rig->main.get();
    QVERIFY(activate(main));
    press(main, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(main->title(), QStringLiteral("今日复习"));
    ReviewPanel *review = main->exercises()->reviewView();
    QVERIFY(review->isVisible());
    QCOMPARE(review->part<QLabel>("duetext")->text(), QStringLiteral("今天到期 3 个单词，来自 3 个课程，最容易忘的排在前面。"));
    QCOMPARE(review->part<QLabel>("retentiontext")->text(), QStringLiteral("90%"));
    // The caption says what the learner does: choose a way, then start the run in it; it fits its place.
    QLabel *caption = review->part<QLabel>("fushicaption");
    QVERIFY2(!caption->text().contains(QStringLiteral("即开始")) && caption->text().contains(QStringLiteral("『开始』")),
             qPrintable(caption->text()));
    QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->contentsRect().width());
    shot(main, QStringLiteral("review-panel"));
    click(review->part<ButtonEx>(QStringLiteral("fushibtn(%1)").arg(exercise)));
    const qint64 before = QDateTime::currentSecsSinceEpoch() - 1;

    const auto heard = [&](const DemoWord &w) {
        QVERIFY2(m_rig->player.openedPath().endsWith("/music/" + w.course + ".mp3"), qPrintable(m_rig->player.openedPath()));
        QCOMPARE(m_rig->player.endMark(), clipEnd(tree, w));
    };
    if (exercise == 4) { // the list holds the review's words and reads them aloud in order
        QTreeView *list = main->part<QTreeView>("ListView1");
        QCOMPARE(list->model()->rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cellText(list, i, 0), words[i].jp);
        QVERIFY(main->pressedLookShown(MainWindow::Option::FollowReading));
        heard(words[0]);
        shot(main, QStringLiteral("review-listening"));
        main->chooseMode(MainWindow::Mode::Browse);
        QCOMPARE(list->model()->rowCount(), 24); // the course's words again
        QCOMPARE(queryValue(tree.historyDatabase(), "SELECT count(*) FROM reviews").toInt(), 5); // no grade: the five written above
        return;
    }
    if (exercise == 3) {
        DictationPanel *d = main->exercises()->dictationView();
        QVERIFY(d->isVisible());
        QCOMPARE(d->part<QLabel>("lcountlabel")->text(), QStringLiteral("3"));
        click(d->part<QCheckBox>("tingxiecheck2")); // automatic advance off
        click(d->part<ButtonEx>("lstartbtn"));
        for (const DemoWord &w : words) {
            heard(w);
            QCOMPARE(d->part<QLabel>("cnlabel")->text(), w.cn);
            d->part<QLineEdit>("shurutext")->setText(w.jp);
            QTest::keyClick(d->part<QLineEdit>("shurutext"), Qt::Key_Return);
            QVERIFY(d->part<QLabel>("duicuomag")->isVisible());
            if (&w != &words.last())
                click(d->part<ButtonEx>("tingnextbtn"));
        }
        click(d->part<ButtonEx>("ljiaojuanbtn"));
    } else {
        PracticePanel *p = main->exercises()->practice();
        QVERIFY(p->isVisible());
        QCOMPARE(p->part<QLabel>("lxcountlabel")->text(), QStringLiteral("3"));
        click(p->part<QCheckBox>("xuanzecheck2"));
        click(p->part<ButtonEx>("startbtn"));
        for (const DemoWord &w : words) {
            if (exercise == 2) { // the listening direction: each question's clip on its sound button
                click(p->part<ButtonEx>("soundbtn"));
                heard(w);
            } else
                QCOMPARE(p->part<QLineEdit>("timutext")->text(), exercise == 0 ? w.cn : w.jp);
            const QString right = exercise == 1 ? w.cn : w.jp;
            int chosen = -1;
            for (int i = 0; i < 4; ++i) {
                if (p->part<ClickLabel>(QStringLiteral("xuantext(%1)").arg(i))->text() == right)
                    chosen = i;
            }
            QVERIFY2(chosen >= 0, qPrintable(right));
            click(p->part<ClickLabel>(QStringLiteral("xuantext(%1)").arg(chosen)));
            QVERIFY(p->part<QLabel>("duicuomag1")->isVisible());
            if (&w != &words.last())
                click(p->part<ButtonEx>("nextbtn"));
        }
        click(p->part<ButtonEx>("jiaojuanbtn"));
    }
    QStringList reviews;
    for (const DemoWord &w : words)
        reviews << w.course + "|" + w.jp + "|3";
    // The reviews and the run reach the history through the write queue, a moment later.
    QTRY_COMPARE(queryColumn(tree.historyDatabase(), "SELECT course || '|' || word || '|' || rating FROM reviews "
                                                     "WHERE reviewed_at >= ? ORDER BY rowid", {before}),
                 reviews);
    ResultsWindow *r = main->exercises()->results();
    QVERIFY(r->isVisible());
    QCOMPARE(r->part<QLabel>("zdtslabel")->text(), QStringLiteral("3"));
    QCOMPARE(r->part<QTreeWidget>("ListView1")->topLevelItemCount(), 3);
    shot(r, QStringLiteral("review-results"));
    QTRY_COMPARE(queryColumn(tree.historyDatabase(), "SELECT course_key || '|' || course_name || '|' || right_count FROM runs"),
                 QStringList{QStringLiteral("复习|今日复习|3")});
    click(r->part<ButtonEx>("guanbibtn"));
    QVERIFY(review->isVisible());
    QCOMPARE(main->focusWidget(), review->part<ButtonEx>("fushibtn(0)")); // the keyboard is on the first way
    QCOMPARE(main->title(), QStringLiteral("今日复习"));
    QCOMPARE(review->part<QLabel>("duetext")->text().left(10), QStringLiteral("今天没有到期的单词。"));
    QTRY_COMPARE(todayPart(main->part<QLabel>("duelabel")->text()), QStringLiteral("复习 0 个"));
}

// The retention steps by one hundredth within 70 % to 97 % and is kept in [review]; 加入新词 adds the
// current course's words never answered, up to the daily limit, and no more on a second press.
void TestMainWindow::reviewRetentionAndNewWords()
{
    const DataTree tree = m_rig->tree.tree();
    MainWindow *main = m_rig->main.get();
    main->chooseMode(MainWindow::Mode::Review);
    ReviewPanel *review = main->exercises()->reviewView();
    QCOMPARE(review->part<QLabel>("duetext")->text(), QStringLiteral("今天没有到期的单词。可以点击『加入新词』学习从未练过的单词。"));
    for (int i = 0; i < 10; ++i)
        click(review->part<ButtonEx>("retentionbtn(1)"));
    QCOMPARE(review->part<QLabel>("retentiontext")->text(), QStringLiteral("97%"));
    QCOMPARE(SettingsFile(tree.settingsFile()).read("review", "retention", {}).toDouble(), 0.97);
    click(review->part<ButtonEx>("retentionbtn(2)"));
    QCOMPARE(review->part<QLabel>("retentiontext")->text(), QStringLiteral("96%"));
    QCOMPARE(SettingsFile(tree.settingsFile()).read("review", "retention", {}).toDouble(), 0.96);

    QVERIFY(SettingsFile(tree.settingsFile()).write("review", "newPerDay", "30"));
    main->chooseMode(MainWindow::Mode::Review); // the settings are read again
    click(review->part<ButtonEx>("xincibtn"));
    QCOMPARE(main->exercises()->dailyReview().added().size(), 30);
    QCOMPARE(main->exercises()->dailyReview().added().first(), (ReviewItem{"dext1", "私"}));
    QCOMPARE(main->exercises()->dailyReview().added().last().course, QStringLiteral("dext2")); // dext1 has 24
    QCOMPARE(review->part<QLabel>("duetext")->text(), QStringLiteral("今天没有到期的单词。另加新词 30 个。"));
    click(review->part<ButtonEx>("xincibtn"));
    QCOMPARE(main->exercises()->dailyReview().added().size(), 30);
    QVERIFY(review->note().contains(QStringLiteral("上限")));
}

// The title band's count follows the retention buttons (the review panel and the title band give
// the same count after every step), and its count for tomorrow is the forecast's second bar.
void TestMainWindow::titleBandFollowsRetentionAndTheForecast()
{
    const DataTree tree = m_rig->tree.tree();
    const QStringList jp = queryColumn(tree.wordDatabase(), "SELECT jp FROM study WHERE id = 'dext1单词' LIMIT 20");
    QList<std::tuple<QString, QString, int, int>> reviews;
    for (qsizetype i = 0; i < jp.size(); ++i)
        reviews.append({"dext1", jp[i], int(i), 3});
    QVERIFY(writeReviewsDaysAgo(tree.historyDatabase(), reviews));
    MainWindow *main = m_rig->main.get();
    QLabel *band = main->part<QLabel>("duelabel");
    main->dueLabel()->refresh();
    main->chooseMode(MainWindow::Mode::Review);
    ReviewPanel *review = main->exercises()->reviewView();
    const auto panelCount = [&] { return int(main->exercises()->dailyReview().due().size()); };
    QTRY_COMPARE(todayPart(band->text()), DueLabel::text(panelCount()));
    QSet<int> counts{panelCount()};
    for (const char *button : {"retentionbtn(1)", "retentionbtn(1)", "retentionbtn(1)", "retentionbtn(1)", "retentionbtn(1)",
                               "retentionbtn(1)", "retentionbtn(1)"}) {
        click(review->part<ButtonEx>(button));
        QTRY_COMPARE(todayPart(band->text()), DueLabel::text(panelCount()));
        counts.insert(panelCount());
    }
    QCOMPARE(review->part<QLabel>("retentiontext")->text(), QStringLiteral("97%"));
    for (int i = 0; i < 27; ++i) {
        click(review->part<ButtonEx>("retentionbtn(2)"));
        if (i % 9 == 8) {
            QTRY_COMPARE(todayPart(band->text()), DueLabel::text(panelCount()));
            counts.insert(panelCount());
        }
    }
    QCOMPARE(review->part<QLabel>("retentiontext")->text(), QStringLiteral("70%"));
    QTRY_COMPARE(todayPart(band->text()), DueLabel::text(panelCount()));
    QVERIFY2(counts.size() > 2, "the retention changes what is due");

    QTRY_VERIFY(!main->dueLabel()->counting());
    main->exercises()->openHistory();
    // The window reads the course's history on a worker, and the reviews after it.
    QVERIFY(QTest::qWaitFor([main] { return !main->exercises()->historyWindow()->loading(); }, 10000));
    const QList<int> forecast = main->exercises()->historyWindow()->part<ForecastPlot>("forecast")->counts();
    QCOMPARE(main->dueLabel()->due(), forecast[0]);
    QCOMPARE(main->dueLabel()->tomorrow(), forecast[1]);
    QCOMPARE(band->text(), DueLabel::text(forecast[0], forecast[1]));
    // Even three-figure counts fit the title band's box.
    QVERIFY(QFontMetrics(band->font()).horizontalAdvance(DueLabel::text(999, 999)) <= band->contentsRect().width());
    shot(main, QStringLiteral("title-band-tomorrow"));
}

void TestMainWindow::reviewAsksAWrongWordAgain_data()
{
    QTest::addColumn<int>("exercise"); // the button fushibtn(n)
    QTest::newRow("看词义选单词") << 0;
    QTest::newRow("听写单词") << 3;
}

// A word answered wrong in today's review comes back later in the same run, until answered right;
// every answer is a review. The results count it once, by its last answer, as their table shows.
void TestMainWindow::reviewAsksAWrongWordAgain()
{
    QFETCH(int, exercise);
    const DataTree tree = m_rig->tree.tree();
    const QList<DemoWord> words{{"dext2", "これ", "这个"}, {"dext1", "私", "我"}, {"dext3", "ここ", "这里"}};
    QVERIFY(writeReviewsDaysAgo(tree.historyDatabase(), {{"dext1", "私", 30, 3}, {"dext2", "これ", 40, 1}, {"dext3", "ここ", 20, 3}}));
    MainWindow *main = m_rig->main.get();
    main->chooseMode(MainWindow::Mode::Review);
    ReviewPanel *review = main->exercises()->reviewView();
    click(review->part<ButtonEx>(QStringLiteral("fushibtn(%1)").arg(exercise)));
    const qint64 before = QDateTime::currentSecsSinceEpoch() - 1;
    // The word on screen, and an answer to it.
    std::function<QString()> asked;
    std::function<void(bool)> answer;
    std::function<void()> next;
    QLabel *count = nullptr;
    QLabel *number = nullptr;
    ButtonEx *handIn = nullptr;
    if (exercise == 3) {
        DictationPanel *d = main->exercises()->dictationView();
        click(d->part<QCheckBox>("tingxiecheck2"));
        click(d->part<ButtonEx>("lstartbtn"));
        auto *box = d->part<QLineEdit>("shurutext");
        asked = [d] { return d->part<QLabel>("jplabel")->text(); };
        answer = [box, asked](bool right) {
            box->setText(right ? asked() : QStringLiteral("ぬ"));
            QTest::keyClick(box, Qt::Key_Return);
        };
        next = [d] { click(d->part<ButtonEx>("tingnextbtn")); };
        count = d->part<QLabel>("lcountlabel");
        number = d->part<QLabel>("llistlabel");
        handIn = d->part<ButtonEx>("ljiaojuanbtn");
    } else {
        PracticePanel *p = main->exercises()->practice();
        click(p->part<QCheckBox>("xuanzecheck2"));
        click(p->part<ButtonEx>("startbtn"));
        asked = [p] { return p->part<QLabel>("zhengdalabel")->text(); };
        answer = [p](bool right) {
            const QString want = p->part<QLabel>("zhengdalabel")->text();
            for (int i = 0; i < 4; ++i) {
                ClickLabel *option = p->part<ClickLabel>(QStringLiteral("xuantext(%1)").arg(i));
                if ((option->text() == want) == right)
                    return click(option);
            }
        };
        next = [p] { click(p->part<ButtonEx>("nextbtn")); };
        count = p->part<QLabel>("lxcountlabel");
        number = p->part<QLabel>("lxlistlabel");
        handIn = p->part<ButtonEx>("jiaojuanbtn");
    }
    QCOMPARE(count->text(), QStringLiteral("3"));
    QStringList seen;
    const QList<bool> answers{false, true, true, false, true};
    for (int k = 0; k < answers.size(); ++k) {
        QCOMPARE(number->text(), QString::number(k + 1));
        seen << asked();
        answer(answers[k]);
        if (k + 1 < answers.size())
            next();
    }
    // これ wrong at 1 comes back when the others are asked (4), wrong again, then once more (5).
    QCOMPARE(seen, QStringList({"これ", "私", "ここ", "これ", "これ"}));
    QCOMPARE(count->text(), QStringLiteral("5"));
    // The reviews are written by the write queue's worker: they are there once it has caught up.
    QTRY_COMPARE(queryColumn(tree.historyDatabase(), "SELECT word || '|' || rating FROM reviews WHERE reviewed_at >= ? ORDER BY rowid",
                             {before}),
                 QStringList({"これ|1", "私|3", "ここ|3", "これ|1", "これ|3"}));
    click(handIn);
    ResultsWindow *r = main->exercises()->results();
    QVERIFY(r->isVisible());
    QCOMPARE(r->part<QLabel>("countlabel")->text(), QStringLiteral("3"));
    QCOMPARE(r->part<QLabel>("zdtslabel")->text(), QStringLiteral("3"));
    QCOMPARE(r->part<QLabel>("zctslabel")->text(), QStringLiteral("0"));
    QCOMPARE(r->part<QLabel>("weizuolabel")->text(), QStringLiteral("0"));
    QTreeWidget *list = r->part<QTreeWidget>("ListView1");
    QCOMPARE(list->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(list->topLevelItem(i)->text(3), QStringLiteral("正确"));
    click(r->part<ButtonEx>("guanbibtn"));
}

// "来自 N 个课程" counts the courses of the due words only; the new words are said on their own.
void TestMainWindow::dueCoursesLeaveTheNewWordsOut()
{
    const DataTree tree = m_rig->tree.tree();
    QVERIFY(writeReviewsDaysAgo(tree.historyDatabase(), {{"dext1", "私", 30, 3}, {"dext3", "ここ", 20, 3}}));
    QVERIFY(SettingsFile(tree.settingsFile()).write("review", "newPerDay", "30"));
    MainWindow *main = m_rig->main.get();
    main->chooseMode(MainWindow::Mode::Review);
    ReviewPanel *review = main->exercises()->reviewView();
    click(review->part<ButtonEx>("xincibtn"));
    QCOMPARE(main->exercises()->dailyReview().added().last().course, QStringLiteral("dext2"));
    QCOMPARE(review->part<QLabel>("duetext")->text(),
             QStringLiteral("今天到期 2 个单词，来自 2 个课程，最容易忘的排在前面。另加新词 %1 个。")
                 .arg(main->exercises()->dailyReview().added().size()));
}

QTEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
