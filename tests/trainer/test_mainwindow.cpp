#include "windowfixture.h"

#include "core/readingloop.h"
#include "core/settingsfile.h"
#include "course/desktop.h"
#include "trainer/mainwindow.h"
#include "trainer/mirror.h"
#include "trainer/startscreen.h"
#include "ui/fonts.h"
#include "ui/xpcheckbox.h"

#include <QLineEdit>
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
    void recallModesBlankAndRestore_data();
    void recallModesBlankAndRestore();
    void everyModeButtonStopsTheReading_data();
    void everyModeButtonStopsTheReading();
    void followReadingFollowsTheList();
    void keysMoveWithoutReading();
    void checkBoxesHideStripLines();
    void settersFollowTheirBoxes();
    void missingRecordingIsSaidAndTheReadingGoesOn();
    void courseWithoutWords();
    void taskbarProxyMinimisesAndRestores();
    void exitAndClosingEndTheProgram_data();
    void exitAndClosingEndTheProgram();
    void dragsOnlyWithTheLeftButton();
    void startScreenButtons();

private:
    std::unique_ptr<DemoTree> m_tree;
    std::unique_ptr<FakePlayer> m_player;
    std::unique_ptr<RecordingEffectOutput> m_sounds;
    std::unique_ptr<MainWindow> m_main;
    QList<QUrl> m_opened;
};

void TestMainWindow::initTestCase()
{
    installFontSubstitutes();
    setDesktopOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestMainWindow::init()
{
    m_tree = std::make_unique<DemoTree>();
    QVERIFY2(m_tree->ok, "the demo data tree is built next to the tests");
    m_player = std::make_unique<FakePlayer>();
    m_sounds = std::make_unique<RecordingEffectOutput>();
    m_main = std::make_unique<MainWindow>(m_tree->tree(), *m_player, m_sounds.get());
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_opened.clear();
}

void TestMainWindow::cleanup()
{
    m_main.reset();
    m_player.reset();
    m_sounds.reset();
    m_tree.reset();
}

void TestMainWindow::startsOnTheDefaultCourse()
{
    QCOMPARE(m_main->courseName(), QStringLiteral("1"));
    QCOMPARE(m_main->courseKey(), QStringLiteral("dext1"));
    QCOMPARE(m_main->title(), QStringLiteral("逐词浏览"));
    QTreeWidget *list = m_main->wordList();
    QCOMPARE(list->topLevelItemCount(), 24);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("私"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("【わたし】"));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("我"));
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    QCOMPARE(m_main->stripText(0), QStringLiteral("私"));
    QCOMPARE(m_main->stripText(1), QStringLiteral("【わたし】"));
    QCOMPARE(m_main->stripText(2), QStringLiteral("我"));
    QVERIFY(m_main->pressedLookShown(2));
    QVERIFY(!m_main->pressedLookShown(1));
    QVERIFY(!m_player->isPlaying());
    QVERIFY(m_player->calls.contains(QStringLiteral("volume 100")));
    QVERIFY(m_player->calls.contains(QStringLiteral("autostart 0")));
    // Only the three texts are in view; the clip data rides along.
    for (int c = 3; c < 6; ++c)
        QVERIFY(list->isColumnHidden(c));
    QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("dext1"));
    QCOMPARE(list->toolTip(), QStringLiteral("单击朗读"));
    shot(m_main.get(), QStringLiteral("main-mode0"));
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
    QTreeWidget *list = m_main->wordList();
    click(m_main->control(QStringLiteral("mianbtn(%1)").arg(mode)));
    QCOMPARE(m_main->title(), title);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QCOMPARE(list->topLevelItem(i)->text(blanked), QString());
        QVERIFY(!list->topLevelItem(i)->text(blanked == 0 ? 2 : 0).isEmpty());
    }
    shot(m_main.get(), QStringLiteral("main-mode%1").arg(mode));

    // Reading row 5 brings its cell back, in the list and in the strip; the others stay blank.
    clickRow(list, 4);
    const MainWindow::Texts &row5 = m_main->list2().at(4);
    const QString expected = blanked == 0 ? row5.jp : blanked == 1 ? row5.fy : row5.cn;
    QCOMPARE(list->topLevelItem(4)->text(blanked), expected);
    QCOMPARE(m_main->stripText(blanked), expected);
    QCOMPARE(list->topLevelItem(3)->text(blanked), QString());
    QCOMPARE(list->topLevelItem(5)->text(blanked), QString());
    QVERIFY(m_player->isPlaying());
    QCOMPARE(m_main->reading().curword(), 5);

    click(m_main->control(QStringLiteral("mianbtn(0)")));
    QCOMPARE(m_main->title(), QStringLiteral("逐词浏览"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(blanked), blanked == 0   ? m_main->list2().at(i).jp
                                                       : blanked == 1 ? m_main->list2().at(i).fy
                                                                      : m_main->list2().at(i).cn);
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
    m_main->reading().setCishu(3);
    click(m_main->control(QStringLiteral("xuanxiang(1)")));
    QVERIFY(m_player->isPlaying());
    QVERIFY(m_main->pressedLookShown(1));
    QCOMPARE(m_main->tip(), QStringLiteral("提示：『全文跟读』软件自动全文朗读，用户可跟读"));
    m_sounds->played.clear();

    click(m_main->control(QStringLiteral("mianbtn(%1)").arg(mode)));
    QVERIFY(!m_main->reading().pollOn());
    QVERIFY(!m_main->reading().pauseOn());
    QVERIFY(!m_main->reading().gendu());
    QVERIFY(m_main->pressedLookShown(2));
    QVERIFY(!m_main->pressedLookShown(1));
    QVERIFY(m_sounds->played.value(0).endsWith(QLatin1String("/music/click.wav")));
    if (mode <= 3) {
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(m_main->tip(), QStringLiteral("提示：听读模式下可点击课文列表朗读或者键盘上下键选择朗读"));
    } else {
        shot(m_main.get(), QStringLiteral("main-mode%1").arg(mode));
    }

    // Whatever the exercise plays on the shared player now, the word list's reading stays at rest.
    const QStringList opened = m_player->calls.filter(QStringLiteral("open "));
    m_player->setPositionFromTest(1e6);
    m_main->reading().pollTick();
    m_main->reading().pauseTick();
    m_main->reading().pauseTick();
    QCOMPARE(m_player->calls.filter(QStringLiteral("open ")), opened);
}

void TestMainWindow::followReadingFollowsTheList()
{
    QTreeWidget *list = m_main->wordList();
    click(m_main->control(QStringLiteral("xuanxiang(1)")));
    ReadingLoop &loop = m_main->reading();
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(loop.curword(), row);
        QCOMPARE(list->currentItem(), list->topLevelItem(row - 1));
        QCOMPARE(m_main->stripText(0), list->topLevelItem(row - 1)->text(0));
        QCOMPARE(m_player->endMark(), double(loop.clipend()));
        m_player->moveToEndMark();
        loop.pollTick();
        loop.pauseTick();
        loop.pauseTick();
    }
    QCOMPARE(loop.curword(), 4);
}

void TestMainWindow::keysMoveWithoutReading()
{
    QTreeWidget *list = m_main->wordList();
    list->setFocus();
    const int opens = int(m_player->calls.filter(QStringLiteral("open ")).size());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    QCOMPARE(m_player->calls.filter(QStringLiteral("open ")).size(), opens);
    QVERIFY(!m_player->isPlaying());
    // Enter reads the selected row, as a click does.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(m_player->isPlaying());
    QCOMPARE(m_main->reading().curword(), 3);
    QCOMPARE(m_main->stripText(0), list->topLevelItem(2)->text(0));
}

void TestMainWindow::checkBoxesHideStripLines()
{
    for (int line = 0; line < 3; ++line) {
        XpCheckBox *box = m_main->checkBox(line);
        QCOMPARE(box->value(), 1);
        click(box);
        QCOMPARE(box->value(), 0);
        QVERIFY(!m_main->stripLineShown(line));
        for (int other = 0; other < 3; ++other)
            QCOMPARE(m_main->stripLineShown(other), other != line);
        // Hidden lines still follow the reading, and come back with the current word.
        clickRow(m_main->wordList(), 6);
        click(box);
        QCOMPARE(box->value(), 1);
        QVERIFY(m_main->stripLineShown(line));
        QCOMPARE(m_main->stripText(0), m_main->list2().at(6).jp);
    }
    QCOMPARE(m_main->checkBox(0)->caption(), QStringLiteral("显示日语"));
    QCOMPARE(m_main->checkBox(1)->caption(), QStringLiteral("显示发音"));
    QCOMPARE(m_main->checkBox(2)->caption(), QStringLiteral("显示中文"));
}

void TestMainWindow::settersFollowTheirBoxes()
{
    for (int i = 0; i < 20; ++i)
        click(m_main->control(QStringLiteral("cishubtn(1)")));
    QCOMPARE(m_main->cishuText()->text(), QStringLiteral("16"));
    QCOMPARE(m_main->reading().cishu(), 16);
    for (int i = 0; i < 3; ++i)
        click(m_main->control(QStringLiteral("miaoshubtn(2)")));
    QCOMPARE(m_main->miaoText()->text(), QStringLiteral("1"));
    QCOMPARE(m_main->reading().miao(), 1);

    // A typed number is taken over only by a setter button, under the same rule.
    m_main->miaoText()->setText(QStringLiteral("40"));
    click(m_main->control(QStringLiteral("miaoshubtn(1)")));
    QCOMPARE(m_main->miaoText()->text(), QStringLiteral("40"));
    QCOMPARE(m_main->reading().miao(), 1);
    click(m_main->control(QStringLiteral("miaoshubtn(2)")));
    QCOMPARE(m_main->miaoText()->text(), QStringLiteral("39"));
    QCOMPARE(m_main->reading().miao(), 39);
}

void TestMainWindow::missingRecordingIsSaidAndTheReadingGoesOn()
{
    m_player->failOpensOf(m_tree->tree().recording(QStringLiteral("dext1")));
    click(m_main->control(QStringLiteral("xuanxiang(1)")));
    QVERIFY(m_main->tip().contains(QLatin1String("dext1.mp3")));
    ReadingLoop &loop = m_main->reading();
    loop.pollTick(); // a clip that cannot play has ended
    loop.pauseTick();
    loop.pauseTick();
    QCOMPARE(loop.curword(), 2);
}

void TestMainWindow::courseWithoutWords()
{
    m_main.reset();
    SettingsFile settings(m_tree->tree().settingsFile());
    QVERIFY(settings.write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("nosuchcourse")));
    m_main = std::make_unique<MainWindow>(m_tree->tree(), *m_player, m_sounds.get());
    m_main->show();
    QCOMPARE(m_main->wordList()->topLevelItemCount(), 0);
    QVERIFY2(m_main->tip().contains(QStringLiteral("没有单词")), qPrintable(m_main->tip()));
    QCOMPARE(m_main->stripText(0), QStringLiteral("日文"));
    click(m_main->control(QStringLiteral("xuanxiang(1)")));
    click(m_main->control(QStringLiteral("mianbtn(1)")));
    QVERIFY(!m_main->reading().pollOn());
    QVERIFY(!m_player->isPlaying());
}

void TestMainWindow::taskbarProxyMinimisesAndRestores()
{
    Mirror *mirror = m_main->mirror();
    QVERIFY(mirror->isVisible());
    QVERIFY(mirror->timer1()->isActive());
    mirror->tick(); // the first tick finds the proxy normal
    QVERIFY(m_main->isVisible());
    QVERIFY(!mirror->timer1()->isActive());

    m_sounds->played.clear();
    click(m_main->control(QStringLiteral("Minimize")));
    QVERIFY(m_sounds->played.value(0).endsWith(QLatin1String("/music/Clique.wav")));
    QVERIFY(mirror->timer1()->isActive());
    QVERIFY(mirror->isMinimized());
    mirror->tick();
    QVERIFY(!m_main->isVisible());
    mirror->tick(); // while the proxy stays minimised nothing comes back
    QVERIFY(!m_main->isVisible());

    mirror->showNormal(); // the learner clicks the taskbar entry
    mirror->tick();
    QVERIFY(m_main->isVisible());
    QVERIFY(!m_main->isMinimized());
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
    QSignalSpy ending(m_main.get(), &MainWindow::programEnding);
    click(m_main->control(QStringLiteral("xuanxiang(1)")));
    QVERIFY(m_player->isPlaying());
    m_sounds->played.clear();
    if (how == 0)
        click(m_main->control(QStringLiteral("exitbtn")));
    else if (how == 1)
        m_main->close();
    else
        m_main->mirror()->close();
    QCOMPARE(ending.size(), 1);
    QVERIFY(!m_player->isPlaying());
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_main->mirror()->isVisible());
    QVERIFY(!m_main->mirror()->timer1()->isActive());
    QVERIFY(!m_main->reading().pollOn());
    if (how == 0) {
        QVERIFY(m_sounds->played.value(0).endsWith(QLatin1String("/music/Clique.wav")));
        // The home page is a build setting; empty opens nothing.
        QCOMPARE(m_opened.size(), QStringLiteral(WF_HOME_PAGE).isEmpty() ? 0 : 1);
    }
}

void TestMainWindow::dragsOnlyWithTheLeftButton()
{
    const QPoint before = m_main->pos();
    const QPoint onBackground(600, 30);
    QVERIFY(m_main->childAt(onBackground) == nullptr);
    QTest::mousePress(m_main.get(), Qt::RightButton, {}, onBackground);
    QTest::mouseMove(m_main.get(), onBackground + QPoint(40, 25));
    QTest::mouseRelease(m_main.get(), Qt::RightButton, {}, onBackground + QPoint(40, 25));
    QCOMPARE(m_main->pos(), before);
    QTest::mousePress(m_main.get(), Qt::LeftButton, {}, onBackground);
    QTest::mouseMove(m_main.get(), onBackground + QPoint(40, 25));
    QTest::mouseRelease(m_main.get(), Qt::LeftButton, {}, onBackground + QPoint(40, 25));
    QCOMPARE(m_main->pos(), before + QPoint(40, 25));

    // Help opens the help file with the desktop.
    click(m_main->control(QStringLiteral("helpbtn")));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.at(0).toLocalFile(), m_tree->tree().helpFile());
}

void TestMainWindow::startScreenButtons()
{
    struct Started
    {
        QString program;
        QStringList arguments;
    };
    for (const bool canStart : {false, true}) {
        StartScreen start(m_tree->tree());
        start.show();
        QVERIFY(QTest::qWaitForWindowExposed(&start));
        QCOMPARE(start.size(), QSize(452, 208));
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
        click(start.findChild<ButtonEx *>(QStringLiteral("startbtn(1)")));
        QVERIFY(started.program.endsWith(QLatin1String("/pebbledrill")));
        QCOMPARE(started.arguments, (QStringList{QStringLiteral("--data"), m_tree->tree().root()}));
        QCOMPARE(openMain.size(), 0);
        if (canStart) {
            QCOMPARE(closed.size(), 1);
            QVERIFY(!start.isVisible());
        } else {
            // The learner is told, and can still open the trainer.
            QCOMPARE(closed.size(), 0);
            QVERIFY(start.note().contains(QLatin1String("pebbledrill")));
            click(start.findChild<ButtonEx *>(QStringLiteral("startbtn(0)")));
            QCOMPARE(openMain.size(), 1);
            QCOMPARE(closed.size(), 1);
        }
    }
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
