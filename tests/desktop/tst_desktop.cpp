// The windows under a real window manager (Xvfb + openbox, started by the test itself): owned
// dialogs above their disabled owner, closing by the window manager, no drag after a quick click,
// taskbar and pager hints, the invisible taskbar proxy.
#include "support/windowrig.h"
#include "desktopsession.h"

#include "course/coursedialog.h"
#include "maker/makerentry.h"
#include "maker/makerlibrary.h"
#include "minireader/stripwindow.h"
#include "trainer/exercises.h"
#include "trainer/historywindow.h"
#include "maker/makerwindow.h"
#include "trainer/mirror.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/settingswindow.h"
#include "trainer/startscreen.h"
#include "ui/widgets/accentmarks.h"
#include "startup/programstart.h"
#include "startup/trainerlock.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

// A window manager on a loaded machine (ctest runs tests side by side) may answer later than in
// QTest's five seconds; a check that holds still passes at once.
constexpr int WindowManagerMs = 20000;
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), WindowManagerMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), WindowManagerMs)

using namespace wf;
using namespace wf::testing;

namespace {

DesktopSession *session = nullptr;

xcb_window_t xid(QWidget *w)
{
    return xcb_window_t(w->winId());
}

// The window manager has mapped the window and the program has drawn it.
bool shownByWindowManager(QWidget *w)
{
    return QTest::qWaitForWindowExposed(w, WindowManagerMs)
           && QTest::qWaitFor([w] { return session->isViewable(xid(w)); }, WindowManagerMs);
}

int stackIndex(QWidget *w)
{
    return int(session->stacking().indexOf(xid(w)));
}

// A point of `w`'s background (no child there, inside its shape), in its own coordinates.
QPoint backgroundPoint(QWidget *w)
{
    for (int y = 40; y < w->height() - 40; y += 7) {
        for (int x = 40; x < w->width() - 40; x += 7) {
            if (!w->childAt(x, y) && (w->mask().isEmpty() || w->mask().contains(QPoint(x, y))))
                return {x, y};
        }
    }
    return {-1, -1};
}

// A press and release with no time between them at `at` (global), then the pointer moves away
// with no button held: the window must stay where it was.
void quickClickThenMove(QWidget *window, QPoint at)
{
    const QPoint before = window->frameGeometry().topLeft();
    const QRect xBefore = session->geometryOnScreen(xid(window));
    QVERIFY(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1", "mouseup", "1"}));
    QTest::qWait(300); // the press and the release reach the program
    QVERIFY(session->xdotool({"mousemove", QString::number(at.x() + 150), QString::number(at.y() + 90)}));
    QTest::qWait(400);
    QCOMPARE(session->geometryOnScreen(xid(window)), xBefore);
    QCOMPARE(window->frameGeometry().topLeft(), before);
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareWindowTests();
        useMaker(&linkedMakerEntry()); // linked in, instead of the program's module
        // The display name as the programs set it: it must not be repeated in the window titles.
        CommandLine commandLine;
        commandLine.dataRoot = m_tree.dir.path();
        QVERIFY(m_tree.ok);
        QVERIFY(!prepareWindows(commandLine, QStringLiteral("pebbledrill"), QStringLiteral("Pebbledrill"), QStringLiteral("strip")).has_value());
    }

    void resultsWindowStaysAboveItsOwnerAndClosesByWindowManager();
    void courseDialogsAreOwnedAndKeptOffTheTaskbar();
    void quickClickDoesNotDrag();
    void taskbarProxyIsInvisibleButListed();
    void dragMovesByThePointersMovement_data();
    void dragMovesByThePointersMovement();
    void focusReturnsToTheOpener_data();
    void focusReturnsToTheOpener();
    void startScreenTakesTheKeyboard();
    void secondTrainerBringsTheFirstBack();
    void fileDialogsGiveTheKeyboardBack_data();
    void fileDialogsGiveTheKeyboardBack();

private:
    DemoTree m_tree;
};

void DesktopTest::resultsWindowStaysAboveItsOwnerAndClosesByWindowManager()
{
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));

    // Hand in a practice run with one answer.
    main.chooseMode(MainWindow::Mode::ChooseWord);
    PracticePanel &p = *main.exercises()->practice();
    click(p.part<ButtonEx>("startbtn"));
    QVERIFY(p.part<ClickLabel>("xuantext(0)")->isEnabled());
    click(p.part<ClickLabel>("xuantext(0)"));
    click(p.part<ButtonEx>("jiaojuanbtn"));
    ResultsWindow &r = *main.exercises()->results();
    QVERIFY(shownByWindowManager(&r));
    QVERIFY(!main.isEnabled());
    QCOMPARE(session->transientFor(xid(&r)), xid(&main));
    QVERIFY(session->netWmState(xid(&r)).contains("_NET_WM_STATE_SKIP_TASKBAR"));

    // A click on the disabled main window, beside the results: the results stay on top.
    const QPoint beside = main.mapToGlobal(QPoint(60, main.height() / 2));
    QVERIFY(!r.frameGeometry().contains(beside));
    QVERIFY(session->xdotool({"mousemove", QString::number(beside.x()), QString::number(beside.y()), "click", "1"}));
    QTest::qWait(300);
    QTRY_VERIFY(stackIndex(&r) > stackIndex(&main));
    QVERIFY(stackIndex(&main) >= 0);
    QTRY_COMPARE(QApplication::activeWindow(), &r); // the keyboard goes to the results

    // Closed by the window manager (Alt+F4 on the active window): as its close button, the main
    // window works again and the answers of the set are reset.
    QSignalSpy closed(&r, &ResultsWindow::closed);
    QVERIFY(session->xdotool({"key", "alt+F4"}));
    QTRY_VERIFY(!r.isVisible());
    QCOMPARE(closed.count(), 1);
    QVERIFY(main.isEnabled());
    QVERIFY(main.isVisible());
    QCOMPARE(r.part<QLabel>("weizuolabel")->text(), QStringLiteral("0"));
}

void DesktopTest::courseDialogsAreOwnedAndKeptOffTheTaskbar()
{
    // From the trainer.
    {
        TrainerRig rig;
        QVERIFY(rig.main);
        MainWindow &main = *rig.main;
        QVERIFY(shownByWindowManager(&main));
        main.chooseOption(MainWindow::Option::CourseChoice);
        CourseDialog *dialog = nullptr; // a top-level window of its own
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<CourseDialog *>(w); d && d->isVisible())
                dialog = d;
        }
        QVERIFY(dialog);
        QVERIFY(shownByWindowManager(dialog));
        QCOMPARE(session->transientFor(xid(dialog)), xid(&main));
        QCOMPARE(session->netWmName(xid(dialog)), QStringLiteral("Wordfern－课程选择"));
        const QPoint beside = main.mapToGlobal(QPoint(60, main.height() / 2));
        QVERIFY(session->xdotool({"mousemove", QString::number(beside.x()), QString::number(beside.y()), "click", "1"}));
        QTest::qWait(300);
        QTRY_VERIFY(stackIndex(dialog) > stackIndex(&main));

        // Closed by the window manager rather than hidden, the dialog ends the program.
        QSignalSpy ending(&main, &MainWindow::programEnding);
        session->closeByWindowManager(xid(dialog));
        QTRY_COMPARE(ending.count(), 1);
    }

    // From the strip, shown twice (a window manager drops the hints when a window is hidden).
    FakePlayer player;
    RecordingEffectOutput sounds;
    StripWindow strip(m_tree.tree(), &player, &sounds);
    strip.show();
    QVERIFY(shownByWindowManager(&strip));
    QTRY_VERIFY(session->netWmState(xid(&strip)).contains("_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(session->netWmState(xid(&strip)).contains("_NET_WM_STATE_SKIP_PAGER"));
    QVERIFY(session->netWmState(xid(&strip)).contains("_NET_WM_STATE_ABOVE"));
    for (int showing = 0; showing < 2; ++showing) {
        strip.openCourseChooser();
        CourseDialog *dialog = strip.courseChooser();
        QVERIFY(shownByWindowManager(dialog));
        QCOMPARE(session->transientFor(xid(dialog)), xid(&strip));
        QCOMPARE(session->netWmName(xid(dialog)), QStringLiteral("Pebbledrill－课程选择"));
        QTRY_VERIFY(session->netWmState(xid(dialog)).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        QVERIFY(session->netWmState(xid(dialog)).contains("_NET_WM_STATE_SKIP_PAGER"));
        QTRY_VERIFY(stackIndex(dialog) > stackIndex(&strip));
        dialog->cancel();
        QTRY_VERIFY(!session->isViewable(xid(dialog)));
        QVERIFY(strip.isEnabled());
    }
}

void DesktopTest::quickClickDoesNotDrag()
{
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));

    // On the main window's background.
    const QPoint back = backgroundPoint(&main);
    QVERIFY(back.x() >= 0);
    quickClickThenMove(&main, main.mapToGlobal(back));

    // On the see-through corner of a mode button, which belongs to the background.
    ButtonEx *mode = main.part<ButtonEx>("mianbtn(0)");
    QVERIFY(mode);
    QPoint corner(-1, -1);
    const QRegion shape = mode->mask();
    for (int y = 0; y < mode->height() && corner.x() < 0; ++y) {
        for (int x = 0; x < mode->width(); ++x) {
            const QPoint inMain = mode->mapTo(&main, QPoint(x, y));
            if (!shape.isEmpty() && !shape.contains(QPoint(x, y)) && main.childAt(inMain) == nullptr) {
                corner = inMain;
                break;
            }
        }
    }
    if (corner.x() >= 0)
        quickClickThenMove(&main, main.mapToGlobal(corner));
    else
        qWarning("mianbtn(0) has no see-through corner in this skin");

    // A real drag still moves the window: press, move with the button held, release.
    const QRect before = session->geometryOnScreen(xid(&main));
    const QPoint at = main.mapToGlobal(back);
    QVERIFY(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1"}));
    QTest::qWait(200);
    for (int step = 1; step <= 6; ++step) {
        QVERIFY(session->xdotool({"mousemove", QString::number(at.x() + 10 * step), QString::number(at.y() + 6 * step)}));
        QTest::qWait(60);
    }
    QVERIFY(session->xdotool({"mouseup", "1"}));
    QTRY_VERIFY(session->geometryOnScreen(xid(&main)).topLeft() != before.topLeft());

    // On the strip's margin.
    FakePlayer player;
    RecordingEffectOutput sounds;
    StripWindow strip(m_tree.tree(), &player, &sounds);
    strip.show();
    QVERIFY(shownByWindowManager(&strip));
    quickClickThenMove(&strip, strip.mapToGlobal(QPoint(3, strip.height() - 2)));
}

void DesktopTest::taskbarProxyIsInvisibleButListed()
{
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));
    QVERIFY(session->netWmState(xid(&main)).contains("_NET_WM_STATE_SKIP_TASKBAR"));

    Mirror *proxy = main.mirror();
    QTRY_VERIFY(session->isViewable(xid(proxy)));
    // Listed: an ordinary window with its title, not kept off the taskbar.
    QVERIFY(session->stacking().contains(xid(proxy)));
    QVERIFY(!session->netWmState(xid(proxy)).contains("_NET_WM_STATE_SKIP_TASKBAR"));
    QCOMPARE(session->netWmName(xid(proxy)), QStringLiteral("Wordfern"));
    // Invisible: neither the window nor the frame the window manager put around it has a pixel.
    QCOMPARE(session->shapeRectangles(xid(proxy)), 0);
    QTRY_COMPARE(session->shapeRectangles(session->frameOf(xid(proxy))), 0);

    // Minimised to the taskbar and brought back from it (as a taskbar does: _NET_ACTIVE_WINDOW), twice.
    for (int round = 0; round < 2; ++round) {
        main.minimizeToTaskbar();
        QTRY_VERIFY(!session->isViewable(xid(&main)));
        QTRY_VERIFY(!session->isViewable(xid(proxy)));
        QTest::qWait(300);
        QVERIFY(session->xdotool({"windowactivate", QString::number(xid(proxy))}));
        QTRY_VERIFY(session->isViewable(xid(&main)));
        QTRY_VERIFY(!proxy->timer1()->isActive());
        QCOMPARE(session->shapeRectangles(session->frameOf(xid(proxy))), 0);
    }
}

void DesktopTest::dragMovesByThePointersMovement_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("start screen") << QStringLiteral("start");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("strip") << QStringLiteral("strip");
}

// A fresh window, pressed on its background and dragged in 15 px steps: after every step the window
// has moved by exactly the pointer's movement since the press, and it stays there after the release.
void DesktopTest::dragMovesByThePointersMovement()
{
    QFETCH(QString, window);
    std::unique_ptr<TrainerRig> rig;
    std::unique_ptr<StartScreen> start;
    FakePlayer player;
    RecordingEffectOutput sounds;
    std::unique_ptr<StripWindow> strip;
    QWidget *w = nullptr;
    QPoint press;
    if (window == QLatin1String("main")) {
        rig = std::make_unique<TrainerRig>();
        QVERIFY(rig->main);
        w = rig->main.get();
    } else if (window == QLatin1String("start")) {
        start = std::make_unique<StartScreen>(m_tree.tree());
        start->show();
        w = start.get();
    } else {
        strip = std::make_unique<StripWindow>(m_tree.tree(), &player, &sounds);
        strip->show();
        w = strip.get();
        press = QPoint(3, strip->height() - 2);
    }
    QVERIFY(shownByWindowManager(w));
    if (press.isNull())
        press = backgroundPoint(w);
    QVERIFY(press.x() >= 0);
    const QPoint before = session->geometryOnScreen(xid(w)).topLeft();
    const QPoint at = before + press;
    QVERIFY(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1"}));
    QTest::qWait(200);
    QPoint moved;
    for (int step = 1; step <= 6; ++step) {
        moved = QPoint(15 * step, 15 * step);
        QVERIFY(session->xdotool({"mousemove", QString::number(at.x() + moved.x()), QString::number(at.y() + moved.y())}));
        QTRY_COMPARE(session->geometryOnScreen(xid(w)).topLeft(), before + moved);
    }
    QVERIFY(session->xdotool({"mouseup", "1"}));
    QTest::qWait(300);
    QCOMPARE(session->geometryOnScreen(xid(w)).topLeft(), before + moved);
    QTRY_COMPARE(w->frameGeometry().topLeft(), before + moved);
}

void DesktopTest::focusReturnsToTheOpener_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("history") << QStringLiteral("history");
    QTest::newRow("results") << QStringLiteral("results");
    QTest::newRow("course dialog") << QStringLiteral("course");
    QTest::newRow("course maker") << QStringLiteral("maker");
    QTest::newRow("settings") << QStringLiteral("settings");
}

// Closed with Esc, a window gives the keyboard back to the window that opened it, never to the
// invisible taskbar proxy: Ctrl+H works at once.
void DesktopTest::focusReturnsToTheOpener()
{
    QFETCH(QString, window);
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));
    QTRY_VERIFY(session->isViewable(xid(main.mirror())));
    QVERIFY(session->xdotool({"windowactivate", QString::number(xid(&main))}));
    QTRY_COMPARE(QApplication::activeWindow(), &main);

    QWidget *opened = nullptr;
    if (window == QLatin1String("history")) {
        QVERIFY(session->xdotool({"key", "ctrl+h"}));
        QTRY_VERIFY(main.exercises()->historyWindow() && main.exercises()->historyWindow()->isVisible());
        opened = main.exercises()->historyWindow();
    } else if (window == QLatin1String("results")) {
        main.chooseMode(MainWindow::Mode::ChooseWord);
        PracticePanel &p = *main.exercises()->practice();
        click(p.part<ButtonEx>("startbtn"));
        click(p.part<ClickLabel>("xuantext(0)"));
        click(p.part<ButtonEx>("jiaojuanbtn"));
        opened = main.exercises()->results();
    } else if (window == QLatin1String("maker")) {
        QVERIFY(session->xdotool({"key", "ctrl+n"}));
        QTRY_VERIFY(main.maker() && main.maker()->isVisible());
        opened = main.maker();
        QTRY_COMPARE(session->transientFor(xid(opened)), xid(&main));
    } else if (window == QLatin1String("settings")) {
        // Ctrl+, opens it owned by the main window, with the keyboard on its choice: Down chooses the digits.
        QVERIFY(session->xdotool({"key", "ctrl+comma"}));
        QTRY_VERIFY(main.settingsWindow() && main.settingsWindow()->isVisible());
        opened = main.settingsWindow();
        QTRY_COMPARE(session->transientFor(xid(opened)), xid(&main));
        QTRY_COMPARE(QApplication::activeWindow(), opened);
        QVERIFY(session->xdotool({"key", "Down"}));
        QTRY_COMPARE(AccentDisplay::instance().style(), AccentStyle::Digits);
        AccentDisplay::instance().setStyle(AccentStyle::Line);
    } else {
        main.chooseOption(MainWindow::Option::CourseChoice);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<CourseDialog *>(w); d && d->isVisible())
                opened = d;
        }
    }
    QVERIFY(opened);
    QVERIFY(shownByWindowManager(opened));
    QTRY_COMPARE(QApplication::activeWindow(), opened);

    QVERIFY(session->xdotool({"key", "Escape"}));
    QTRY_VERIFY(!session->isViewable(xid(opened)));
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    QTest::qWait(300); // a late focus change by the window manager would come now
    QCOMPARE(QApplication::activeWindow(), &main);
    QVERIFY(QApplication::activeWindow() != main.mirror());

    // The keyboard reaches the main window without a click.
    QVERIFY(session->xdotool({"key", "ctrl+h"}));
    QTRY_VERIFY(main.exercises()->historyWindow() && main.exercises()->historyWindow()->isVisible());
    main.exercises()->historyWindow()->hide();
}

// The program's first window has the keyboard without a click: Enter starts the trainer.
void DesktopTest::startScreenTakesTheKeyboard()
{
    StartScreen start(m_tree.tree());
    QSignalSpy opened(&start, &StartScreen::openMain);
    start.show();
    QVERIFY(shownByWindowManager(&start));
    QTRY_COMPARE(QApplication::activeWindow(), &start);
    QVERIFY(session->xdotool({"key", "Return"}));
    QTRY_COMPARE(opened.count(), 1);
}

void DesktopTest::fileDialogsGiveTheKeyboardBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("maker, 打开录音") << QStringLiteral("maker") << QStringLiteral("luyinbtn");
    QTest::newRow("maker, 打开词表") << QStringLiteral("maker") << QStringLiteral("cibiaobtn");
    QTest::newRow("history, 导出表格") << QStringLiteral("history") << QStringLiteral("daochubtn");
}

// A file dialog cancelled with Esc gives the keyboard back to the window that opened it, which
// then takes Esc itself: the main window never gets it.
void DesktopTest::fileDialogsGiveTheKeyboardBack()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));
    QVERIFY(session->xdotool({"windowactivate", QString::number(xid(&main))}));
    QTRY_COMPARE(QApplication::activeWindow(), &main);

    SkinWindow *opener = nullptr;
    if (window == QLatin1String("maker")) {
        QVERIFY(session->xdotool({"key", "ctrl+n"}));
        QTRY_VERIFY(main.maker() && main.maker()->isVisible());
        opener = qobject_cast<SkinWindow *>(main.maker());
    } else {
        // A course with a run, so that there is a table to export.
        main.chooseMode(MainWindow::Mode::ChooseWord);
        PracticePanel &p = *main.exercises()->practice();
        click(p.part<ButtonEx>("startbtn"));
        click(p.part<ClickLabel>("xuantext(0)"));
        click(p.part<ButtonEx>("jiaojuanbtn"));
        click(main.exercises()->results()->part<ButtonEx>("guanbibtn"));
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        QVERIFY(session->xdotool({"key", "ctrl+h"}));
        QTRY_VERIFY(main.exercises()->historyWindow() && main.exercises()->historyWindow()->isVisible());
        opener = main.exercises()->historyWindow();
    }
    QVERIFY(shownByWindowManager(opener));
    QTRY_COMPARE(QApplication::activeWindow(), opener);
    ButtonEx *b = opener->part<ButtonEx>(button);
    QVERIFY(b && b->isEnabled());
    // The dialog runs its own loop inside the click: it is answered from a timer, with Esc once it
    // has the keyboard (or cancelled after a while, so that the test fails instead of waiting).
    bool cancelledByKey = false;
    auto *poll = new QTimer(opener);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, poll, [poll, &cancelledByKey, ticks = 0]() mutable {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (++ticks > 300) {
            poll->stop();
            dialog->reject();
        } else if (QApplication::activeWindow() == dialog && session->isViewable(xid(dialog))) {
            poll->stop();
            cancelledByKey = session->xdotool({"key", "Escape"});
        }
    });
    poll->start();
    QTimer::singleShot(0, b, [b] { emit b->Click(); });
    QTRY_VERIFY(!poll->isActive() && !QApplication::activeModalWidget());
    QVERIFY(cancelledByKey);

    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(opener));
    QTest::qWait(300); // a late focus change by the window manager would come now
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(opener));
    // Esc now closes the opener, as it does before any dialog.
    QVERIFY(session->xdotool({"key", "Escape"}));
    QTRY_VERIFY(!opener->isVisible());
    QVERIFY(main.isVisible());
}

int main(int argc, char **argv)
{
    DesktopSession desktop;
    if (!desktop.start()) {
        fprintf(stderr, "No desktop for the test: %s\n", qPrintable(desktop.error()));
        return 1;
    }
    session = &desktop;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 0;
    {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        DesktopTest test;
        rc = QTest::qExec(&test, argc, argv);
    }
    session = nullptr;
    return rc;
}

#include "tst_desktop.moc"

// A second wordfern started on the tree of a trainer minimised to the taskbar brings that
// trainer's window back, above and active, and ends itself.
void DesktopTest::secondTrainerBringsTheFirstBack()
{
    TrainerRig rig;
    QVERIFY(rig.main);
    MainWindow &main = *rig.main;
    QVERIFY(shownByWindowManager(&main));
    TrainerLock lock;
    QCOMPARE(lock.claim(rig.tree.dir.path()), TrainerLock::Claim::Held);
    QObject::connect(&lock, &TrainerLock::raiseRequested, &main, [&] { bringForward({&main}); });
    main.minimizeToTaskbar();
    QTRY_VERIFY(!session->isViewable(xid(&main)));
    QTest::qWait(300);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(WF_BIN_DIR "/wordfern"), {QStringLiteral("--data"), rig.tree.dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
    QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, second.readAllStandardError().constData());
    QTRY_VERIFY(session->isViewable(xid(&main)));
    QTRY_COMPARE(session->stacking().value(session->stacking().size() - 1), xid(&main));
}
