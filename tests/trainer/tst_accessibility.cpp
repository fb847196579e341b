// What a screen reader learns from the real windows: the self-drawn controls' name, role, state and
// action, and the rows of the word list and the results list.
#include "trainer/wordlistmodel.h"
#include "support/windowrig.h"
#include "course/coursedialog.h"
#include "trainer/exercises.h"
#include "trainer/historywindow.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/startscreen.h"
#include "ui/widgets/xpcheckbox.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QSignalSpy>

using namespace wf;
using namespace wf::testing;

namespace {

QString spoken(QAccessibleInterface *a)
{
    QStringList words{a->text(QAccessible::Name)};
    switch (a->role()) {
    case QAccessible::Button: words << QStringLiteral("button"); break;
    case QAccessible::CheckBox: words << QStringLiteral("check box"); break;
    case QAccessible::RadioButton: words << QStringLiteral("radio button"); break;
    default: words << QString::number(a->role());
    }
    if (a->state().checked)
        words << QStringLiteral("checked");
    if (a->state().disabled)
        words << QStringLiteral("disabled");
    return words.join(QStringLiteral(", "));
}

// The controls Tab visits in `window`, from the one that has its focus, by object name; stops when
// the focus is back where it started (or after 40 steps). Shift+Tab when `back`. The keys go to the
// window's own focus widget, so that the round does not depend on which window the platform made
// active.
QStringList tabRound(QWidget *window, bool back)
{
    QStringList names;
    QWidget *first = window->focusWidget();
    if (!first) {
        QTest::keyClick(window, Qt::Key_Tab);
        first = window->focusWidget();
    }
    for (QWidget *focus = first; focus && names.size() < 40;) {
        names << (focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                : focus->objectName());
        QTest::keyClick(focus, back ? Qt::Key_Backtab : Qt::Key_Tab);
        focus = window->focusWidget();
        if (focus == first)
            break;
    }
    return names;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { prepareWindowTests(); }
    void init()
    {
        m_rig = std::make_unique<TrainerRig>();
        QVERIFY2(m_rig->tree.ok, "the demo data tree is built next to the tests");
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->main.get()));
    }
    void cleanup()
    {
        m_start.reset();
        m_rig.reset();
    }

    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
    void listsReportTheirRows();
    void tabGoesRoundEveryWindow_data();
    void tabGoesRoundEveryWindow();
    void windowButtonsComeLastInTheTabOrder_data();
    void windowButtonsComeLastInTheTabOrder();
    void everyFocusableControlHasAName_data();
    void everyFocusableControlHasAName();

private:
    // A shown start screen on the rig's tree, kept until the test ends.
    StartScreen *startScreen()
    {
        m_start = std::make_unique<StartScreen>(m_rig->tree.tree());
        m_start->show();
        return m_start.get();
    }

    std::unique_ptr<TrainerRig> m_rig;
    std::unique_ptr<StartScreen> m_start;
};

void TestAccessibility::controlsSayWhatTheyAre_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("saidAfter");
    QTest::newRow("start screen") << "startfrm" << "startbtn(0)" << "学习单词, button"
                                  << QAccessibleActionInterface::pressAction() << "学习单词, button";
    QTest::newRow("mode button") << "main" << "mianbtn(0)" << "逐词浏览, button"
                                 << QAccessibleActionInterface::pressAction() << "逐词浏览, button";
    QTest::newRow("button drawn as a sign") << "main" << "cishubtn(1)" << "增加朗读次数, button"
                                            << QAccessibleActionInterface::pressAction() << "增加朗读次数, button";
    QTest::newRow("check box") << "main" << "richeck" << "显示日语, check box, checked"
                               << QAccessibleActionInterface::toggleAction() << "显示日语, check box";
    QTest::newRow("practice start") << "ceshipic" << "startbtn" << "开始, button"
                                    << QAccessibleActionInterface::pressAction() << "开始, button, disabled";
}

void TestAccessibility::controlsSayWhatTheyAre()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, said);
    QFETCH(QString, action);
    QFETCH(QString, saidAfter);
    MainWindow &main = *m_rig->main;
    QWidget *w = nullptr;
    if (window == QLatin1String("startfrm")) {
        w = startScreen()->part<ButtonEx>(control);
    } else if (window == QLatin1String("ceshipic")) {
        main.exercises()->enterPractice(Direction::MeaningToWord);
        w = main.exercises()->practice()->part<ButtonEx>(control);
    } else {
        w = main.part<QWidget>(control);
    }
    QVERIFY(w);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a);
    QCOMPARE(spoken(a), said);
    QVERIFY(a->state().focusable);
    QVERIFY(a->actionInterface());
    QCOMPARE(a->actionInterface()->actionNames(), QStringList{action});

    // The action is the click a learner makes, with its effects.
    QSignalSpy clicks(w, SIGNAL(Click()));
    a->actionInterface()->doAction(action);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(spoken(a), saidAfter);
    if (control == QLatin1String("richeck"))
        QVERIFY(!main.readingArea().stripLineShown(0));

    // Disabled, it says so and offers nothing to do.
    w->setEnabled(false);
    QVERIFY(spoken(a).endsWith(QLatin1String(", disabled")));
    QVERIFY(a->actionInterface()->actionNames().isEmpty());
}

void TestAccessibility::listsReportTheirRows()
{
    MainWindow &main = *m_rig->main;
    auto *list = main.part<QTreeView>(QStringLiteral("ListView1"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(list);
    QVERIFY(a && a->tableInterface());
    QCOMPARE(a->tableInterface()->rowCount(), list->model()->rowCount());
    QVERIFY(a->tableInterface()->rowCount() > 0);
    for (int row : {0, 2}) {
        for (int column = 0; column < a->tableInterface()->columnCount(); ++column) {
            QAccessibleInterface *cell = a->tableInterface()->cellAt(row, column);
            QVERIFY(cell);
            // The reading says its accent after it: 私 is flat, あの人 falls after its second mora.
            const QString accent = column != WordListModel::FyColumn ? QString()
                                   : row == 0                       ? QStringLiteral(" 平板型 0")
                                                                    : QStringLiteral(" 中高型 2");
            QCOMPARE(cell->text(QAccessible::Name),
                     list->model()->index(row, column).data(Qt::DisplayRole).toString() + accent);
        }
    }

    // The results of a practice handed in without an answer: one row a question.
    main.exercises()->enterPractice(Direction::MeaningToWord);
    PracticePanel *p = main.exercises()->practice();
    for (const char *button : {"startbtn", "jiaojuanbtn"}) {
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(p->part<ButtonEx>(button));
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    ResultsWindow *results = main.exercises()->results();
    QTRY_VERIFY(results && results->isVisible());
    auto *rows = results->part<QTreeWidget>(QStringLiteral("ListView1"));
    QAccessibleInterface *r = QAccessible::queryAccessibleInterface(rows);
    QVERIFY(r && r->tableInterface());
    QVERIFY(rows->topLevelItemCount() > 0);
    QTRY_COMPARE(r->tableInterface()->rowCount(), rows->topLevelItemCount()); // once laid out
    QCOMPARE(r->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), rows->topLevelItem(0)->text(0));
}

void TestAccessibility::tabGoesRoundEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // From the control each window opens with; disabled and hidden controls are passed over (the
    // history of a course without runs has nothing to export; the results of a kept run offer no
    // retry).
    QTest::newRow("start screen") << "startfrm" << QStringList{"startbtn(0)", "startbtn(1)", "exitbtn"};
    QTest::newRow("course dialog") << "kcxz" << QStringList{"btn(0)", "btn(1)", "btn(2)", "List1", "List2", "btn(3)"};
    QTest::newRow("results") << "score" << QStringList{"ListView1", "cuocheck", "lishibtn", "guanbibtn"};
    QTest::newRow("history") << "history" << QStringList{"guanbibtn", "gendubtn", "runList", "missedList"};
}

void TestAccessibility::tabGoesRoundEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    MainWindow &main = *m_rig->main;
    QWidget *w = nullptr;
    if (window == QLatin1String("startfrm")) {
        w = startScreen();
    } else if (window == QLatin1String("kcxz")) {
        main.chooseOption(MainWindow::Option::CourseChoice);
        w = main.courseChooser();
    } else if (window == QLatin1String("history")) {
        QTest::keyClick(&main, Qt::Key_H, Qt::ControlModifier);
        QTRY_VERIFY(main.exercises()->historyWindow() && main.exercises()->historyWindow()->isVisible());
        w = main.exercises()->historyWindow();
    } else {
        main.exercises()->enterPractice(Direction::MeaningToWord);
        PracticePanel *p = main.exercises()->practice();
        for (const char *button : {"startbtn", "jiaojuanbtn"})
            click(p->part<ButtonEx>(button));
        QTRY_VERIFY(main.exercises()->results() && main.exercises()->results()->isVisible());
        w = main.exercises()->results();
    }
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    const QStringList forth = tabRound(w, false);
    QCOMPARE(forth, order);
    QStringList backwards = tabRound(w, true);
    std::reverse(backwards.begin() + 1, backwards.end());
    QCOMPARE(backwards, order);
}

void TestAccessibility::windowButtonsComeLastInTheTabOrder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("first"); // the panel's first control
    QTest::newRow("今日复习") << int(MainWindow::Mode::Review) << "fushibtn(0)";
    QTest::newRow("看词义选单词") << int(MainWindow::Mode::ChooseWord) << "startbtn";
    QTest::newRow("听写单词") << int(MainWindow::Mode::Dictation) << "lstartbtn";
    QTest::newRow("无敌枪手") << int(MainWindow::Mode::Game) << "gamecom";
}

// Whatever panel is shown, Tab reaches the window's ✕ last, and Shift+Tab from the panel's first
// control goes back into the window, never to ✕ (Space there would end the program).
void TestAccessibility::windowButtonsComeLastInTheTabOrder()
{
    QFETCH(int, mode);
    QFETCH(QString, first);
    MainWindow &main = *m_rig->main;
    main.chooseMode(static_cast<MainWindow::Mode>(mode));
    main.part<QWidget>("mianbtn(0)")->setFocus(Qt::TabFocusReason);
    const QStringList forth = tabRound(&main, false);
    QVERIFY2(forth.size() > 3, qPrintable(forth.join(QLatin1Char(' '))));
    QCOMPARE(forth.mid(forth.size() - 3), (QStringList{"helpbtn", "Minimize", "exitbtn"}));
    QVERIFY2(forth.contains(first), qPrintable(forth.join(QLatin1Char(' '))));

    QWidget *start = nullptr;
    for (QWidget *w : main.findChildren<QWidget *>(first)) {
        if (w->isVisible())
            start = w;
    }
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Backtab);
    QVERIFY(main.focusWidget());
    QVERIFY2(!QStringList({"helpbtn", "Minimize", "exitbtn"}).contains(main.focusWidget()->objectName()),
             qPrintable(main.focusWidget()->objectName()));
}

void TestAccessibility::everyFocusableControlHasAName_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= int(MainWindow::Mode::Review); ++mode)
        QTest::addRow("%s", QMetaEnum::fromType<MainWindow::Mode>().valueToKey(mode)) << mode;
}

// In every mode, a screen reader finds a name on each control the keyboard can reach in the main
// window (the reading setters were bare editable texts once).
void TestAccessibility::everyFocusableControlHasAName()
{
    QFETCH(int, mode);
    MainWindow &main = *m_rig->main;
    main.chooseMode(static_cast<MainWindow::Mode>(mode));
    QStringList nameless;
    int reachable = 0;
    for (QWidget *w : main.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&main) || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        ++reachable;
        if (a->text(QAccessible::Name).trimmed().isEmpty())
            nameless << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    QVERIFY(reachable > 10);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    if (mode == 0) {
        QCOMPARE(QAccessible::queryAccessibleInterface(main.part<QWidget>("cishutext"))->text(QAccessible::Name),
                 QStringLiteral("朗读次数"));
        QCOMPARE(QAccessible::queryAccessibleInterface(main.part<QWidget>("miaotext"))->text(QAccessible::Name),
                 QStringLiteral("间隔秒数"));
    }
}

QTEST_MAIN(TestAccessibility)

#include "tst_accessibility.moc"
