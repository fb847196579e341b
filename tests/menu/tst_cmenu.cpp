/*
 * Drives a cMenu from outside and checks what it stores, what its QMenu shows and what reaches its
 * command hook. Tests create the object, call CreateMenu and then add items, whose identifiers
 * count up from 0 in the order of adding. A choice arrives at the hook through the event loop, so
 * a test must let that loop run before it looks at the result. PopupMenu blocks until the menu
 * closes, so key presses and clicks have to be scheduled with whenShown beforehand. The menu lives
 * in one member that is emptied after each test.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "menutestkit.h"
#include "ui/menu/cmenu.h"
#include "ui/widgets/fonts.h"

using wf::cMenu;

namespace {

// Every style value of the menu as text, to compare the whole set before and after a change.
QStringList styleValues(const cMenu &m)
{
    // The values go in by a fixed order, so two lists are equal exactly when every entry matches.
    // Style() is left out on purpose of the comparison: badStyleValuesAreIgnored expects it to
    // change while all these values stay.
    QStringList v;
    for (int n : {m.LeftBarWidth(), m.LeftBarStyle(), m.ItemSelectScope(), m.ItemIconStyle(),
                  m.ItemSelectEdgeStyle(), m.ItemSelectFillStyle(), m.SeparatorStyle()})
        v << QString::number(n);
    for (const QColor &c : {m.LeftBarStartColor(), m.LeftBarEndColor(), m.ItemTextEnabledColor(),
                            m.ItemTextDisabledColor(), m.ItemTextSelectColor(), m.ItemSelectEdgeColor(),
                            m.ItemSelectFillStartColor(), m.ItemSelectFillEndColor(), m.BackColor(),
                            m.SeparatorColor()})
        v << c.name();
    // The cache key stands for the picture's identity, so a replaced bar picture shows up without
    // comparing pixels.
    v << QString::number(m.LeftBarImage().cacheKey());
    return v;
}

// Runs `act` on the popup menu once it is on screen (PopupMenu blocks until the menu closes).
void whenShown(std::function<void(QMenu *)> act)
{
    // Call this before PopupMenu, since nothing after that call runs until the menu has closed.
    // The timer has no parent and frees itself once it has found a visible popup.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
            // Stopping comes before the action, because sending keys may run the event loop again
            // and a live timer would then start the action twice. deleteLater puts off the
            // deletion, so the captured action still exists while it runs.
            poll->stop();
            poll->deleteLater();
            act(menu);
        }
    });
    poll->start(5);
}

// The mini reader's fifteen items, in their order.
void addReaderItems(cMenu &m)
{
    const QIcon tick = menutest::tickIcon();
    struct Row { const char *alias, *text; int type; QIcon icon; };
    // The position of a row becomes the item's identifier, counting separators: "play" is 0,
    // "jsldcs" is 8 and "exit" is 14. The screenshot test relies on these positions for its key
    // presses and row offsets.
    const Row rows[] = {
        {"play", "自动跟读", 512, {}},      {"pause", "停止跟读", 512, {}},       {"sep1", "", 2048, {}},
        {"nojp", "不显示日语", 512, tick},  {"nofy", "不显示发音", 512, tick},    {"nocn", "不显示中文", 512, tick},
        {"sep2", "", 2048, {}},             {"zjldcs", "增加朗读次数", 0, {}},    {"jsldcs", "减少朗读次数", 0, {}},
        {"zjjgsj", "增加朗读间隔时间", 0, {}}, {"jsjgsj", "减少朗读间隔时间", 0, {}}, {"sep3", "", 2048, {}},
        {"kcxz", "课程选择", 0, {}},        {"sep4", "", 2048, {}},               {"exit", "退出(&X)", 0, menutest::exitIcon()},
    };
    for (const Row &r : rows)
        m.AddItem(QString::fromUtf8(r.alias), r.icon, QString::fromUtf8(r.text), r.type, 0);
}

// The match is exact, so blended pixels at the edges of antialiased glyphs do not count; one pixel
// of the pure colour is enough.
bool hasColour(const QImage &img, const QColor &c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

} // namespace

// Qt Test runs the private slots as tests, except for initTestCase and cleanup, which it calls
// itself, and the _data slots, which supply rows to the test of the same name.
class CMenuTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { wf::installFontSubstitutes(); }
    void cleanup();
    void refusedAlias_data();
    void refusedAlias();
    void itemAccessByAlias();
    void choosingFlipsCheckItems_data();
    void choosingFlipsCheckItems();
    void stateBitsOnlyAddToTheMenuItem();
    void createMenuAppliesPresetZero();
    void badStyleValuesAreIgnored();
    void keyboardChoiceReachesTheHook();
    void clickOnSeparatorClosesAndDoesNothing();
    void readerMenuScreenshot();

private:
    std::unique_ptr<cMenu> menu;
};

// Runs after every data row as well, and also when a failed check has left the test early, so no
// menu is carried over into the next one.
void CMenuTest::cleanup()
{
    menu.reset();
}

// The last alias of each list is the one that must be refused; those before it must be accepted.
// The last row deletes "a" first and still expects the second "a" to be refused, because a deleted
// item keeps its entry.
void CMenuTest::refusedAlias_data()
{
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<QString>("deleteBeforeLast");
    QTest::newRow("used alias") << QStringList{"a", "b", "a"} << QString();
    QTest::newRow("empty alias") << QStringList{"a", ""} << QString();
    QTest::newRow("empty alias first") << QStringList{""} << QString();
    QTest::newRow("deleted alias stays taken") << QStringList{"a", "b", "a"} << "a";
}

void CMenuTest::refusedAlias()
{
    QFETCH(QStringList, aliases);
    QFETCH(QString, deleteBeforeLast);
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    // QPointer turns null when the QMenu is destroyed, which lets the test see the deletion itself
    // and not just that hwnd() returns null.
    QPointer<QMenu> platform = menu->hwnd();
    // Stops one short of the end: for "a", "b", "a" it adds the first two, and for a list of one
    // it adds nothing.
    for (int i = 0; i + 1 < aliases.size(); ++i)
        menu->AddItem(aliases[i], QIcon(), "x", 0, 0);
    if (!deleteBeforeLast.isEmpty())
        menu->DeleteItem(deleteBeforeLast);
    try {
        menu->AddItem(aliases.last(), QIcon(), "x", 0, 0);
        QFAIL("the alias was accepted");
    } catch (const wf::MenuAliasError &e) {
        QCOMPARE(e.number(), 0x80040201u);
        QCOMPARE(e.source(), QStringLiteral("cMenu"));
        QCOMPARE(e.description(), QStringLiteral("菜单项别名相同."));
    }
    // A refused alias takes the whole menu down: the entries are gone, the QMenu is destroyed, and
    // even "b", which had been accepted, is no longer found. The getter must still be callable in
    // that state.
    QVERIFY(menu->menuItems().isEmpty());
    QVERIFY(!menu->hwnd());
    QVERIFY(platform.isNull());
    QCOMPARE(menu->GetItemText("b"), QString());
}

void CMenuTest::itemAccessByAlias()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    const QIcon icon = menutest::tickIcon();
    menu->AddItem("A", icon, "甲", 0, 0);
    menu->AddItem("a", QIcon(), "乙", 0, 0);   // letter case counts
    menu->AddItem("a ", QIcon(), "丙", 0, 0);  // nothing is trimmed
    QCOMPARE(menu->GetItemText("a"), QStringLiteral("乙"));
    // Copies of a QIcon share their cache key, so equal keys mean the same icon came back.
    QCOMPARE(menu->GetItemIcon("A").cacheKey(), icon.cacheKey());
    menu->SetItemText("a ", "丁");
    menu->SetItemIcon("a", icon);
    QCOMPARE(menu->GetItemText("a "), QStringLiteral("丁"));
    QCOMPARE(menu->GetItemIcon("a").cacheKey(), icon.cacheKey());
    // Identifiers are the order of adding.
    const QList<QAction *> actions = menu->hwnd()->actions();
    QCOMPARE(actions.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(actions[i]->data().toInt(), i);
    // Unknown aliases: setters change nothing, getters give nothing.
    menu->SetItemText("b", "x");
    menu->SetItemState("b", 8);
    QCOMPARE(menu->GetItemText("b"), QString());
    QVERIFY(menu->GetItemIcon("b").isNull());
    QCOMPARE(menu->GetItemState("b"), 0);
    QCOMPARE(menu->menuItems().size(), 3);
    // A deleted item leaves the menu but keeps its entry.
    menu->DeleteItem("A");
    QCOMPARE(menu->hwnd()->actions().size(), 2);
    QCOMPARE(menu->GetItemText("A"), QStringLiteral("甲"));
}

// Only a state of exactly 8 turns into 0; the other states listed for a check item turn into 8. So
// 10 (8 + 2) becomes 8, where toggling the bit would give 2, and 4 becomes 8 instead of 12. A
// normal item keeps its 0.
void CMenuTest::choosingFlipsCheckItems_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("check item twice") << 512 << 0 << QList<int>{8, 0};
    QTest::newRow("checked and disabled") << 512 << 10 << QList<int>{8, 0};
    QTest::newRow("other bits") << 512 << 4 << QList<int>{8};
    QTest::newRow("normal item") << 0 << 0 << QList<int>{0, 0};
}

void CMenuTest::choosingFlipsCheckItems()
{
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(QList<int>, after);
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    menu->AddItem("first", QIcon(), "第一", 0, 0);
    menu->AddItem("c", QIcon(), "不显示日语", type, state);
    QList<int> ids, seen;
    menu->setOnMenuCommand([&](int id) {
        ids << id;
        seen << menu->GetItemState("c");   // the hook sees the flipped state
    });
    // Index 1 because "first" takes identifier 0; this way a hook that always reported 0 would be
    // noticed.
    QAction *action = menu->hwnd()->actions().at(1);
    // The state rule alone: the disabled row is made choosable on the menu's side.
    action->setEnabled(true);
    for (int expected : after) {
        action->trigger();
        QVERIFY(ids.isEmpty());   // the choice arrives from the event loop, after the menu has closed
        QTRY_COMPARE(ids, QList<int>{1});
        QCOMPARE(seen, QList<int>{expected});
        QCOMPARE(menu->GetItemState("c"), expected);
        ids.clear();
        seen.clear();
    }
}

// Separates two things that SetItemState touches: the stored state, which decides the text colour,
// and the QAction, which decides whether the item can be chosen.
void CMenuTest::stateBitsOnlyAddToTheMenuItem()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    menu->setItemTextEnabledColor(QColor(0, 0, 200));
    menu->setItemTextDisabledColor(QColor(200, 0, 0));
    menu->AddItem("zj", QIcon(), "增加朗读次数", 0, 0);
    menu->SetItemState("zj", 2);
    QVERIFY(!menu->hwnd()->actions().at(0)->isEnabled());
    QVERIFY(hasColour(menu->hwnd()->grab().toImage(), QColor(200, 0, 0)));
    menu->SetItemState("zj", 0);
    QCOMPARE(menu->GetItemState("zj"), 0);
    // Clearing the state brings back 0 and the enabled colour, yet the action stays disabled. Code
    // that relies on state 0 to make an item choosable again would break on this.
    QVERIFY(!menu->hwnd()->actions().at(0)->isEnabled());
    const QImage img = menu->hwnd()->grab().toImage();
    QVERIFY(hasColour(img, QColor(0, 0, 200)));
    QVERIFY(!hasColour(img, QColor(200, 0, 0)));
}

void CMenuTest::createMenuAppliesPresetZero()
{
    const wf::MenuSystemColours sys = wf::MenuSystemColours::current();
    menu = std::make_unique<cMenu>();
    // Set before CreateMenu so that the checks below prove the call replaces an earlier style with
    // preset 0, and do not merely see initial values.
    menu->setStyle(4);
    menu->CreateMenu();
    QCOMPARE(menu->Style(), 0);
    QCOMPARE(menu->LeftBarWidth(), 20);
    QCOMPARE(menu->LeftBarStyle(), 0);
    QCOMPARE(menu->ItemSelectScope(), 2);
    QCOMPARE(menu->ItemSelectEdgeStyle(), 0);
    QCOMPARE(menu->ItemSelectEdgeColor(), sys.highlight);
    QCOMPARE(menu->ItemSelectFillStyle(), 1);
    QCOMPARE(menu->ItemSelectFillStartColor(), sys.highlight);
    QCOMPARE(menu->ItemTextSelectColor(), sys.highlightText);
    QCOMPARE(menu->BackColor(), sys.menu);
    QCOMPARE(menu->SeparatorStyle(), 6);
    QVERIFY(menu->LeftBarImage().isNull());
    // Preset 4 carries the 20 x 1024 bar picture.
    menu->setStyle(4);
    QCOMPARE(menu->LeftBarImage().size(), QSize(20, 1024));
    QCOMPARE(menu->ItemTextEnabledColor(), QColor(0, 0, 255));
}

void CMenuTest::badStyleValuesAreIgnored()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    menu->setStyle(2);
    const QStringList before = styleValues(*menu);
    menu->setLeftBarWidth(-1);
    menu->setLeftBarStyle(5);
    menu->setLeftBarStyle(-1);
    // A style number without a preset is remembered but applies nothing: Style() reports 7 while
    // the values of preset 2 remain.
    menu->setStyle(7);
    QCOMPARE(styleValues(*menu), before);
    QCOMPARE(menu->Style(), 7);
    // In-range values are taken as given.
    menu->setLeftBarWidth(0);
    menu->setLeftBarStyle(4);
    QCOMPARE(menu->LeftBarWidth(), 0);
    QCOMPARE(menu->LeftBarStyle(), 4);
}

void CMenuTest::keyboardChoiceReachesTheHook()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    menu->AddItem("play", QIcon(), "自动跟读", 512, 0);
    menu->AddItem("sep1", QIcon(), "", 2048, 0);
    menu->AddItem("off", QIcon(), "不可用", 0, 2);
    menu->AddItem("nojp", menutest::tickIcon(), "不显示日语", 512, 0);
    menu->AddItem("exit", QIcon(), "退出(&X)", 0, 0);
    QList<int> ids;
    menu->setOnMenuCommand([&](int id) { ids << id; });

    // Down reaches the first item, then skips the separator and the disabled item.
    whenShown([](QMenu *m) {
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
    });
    // Returns once the Return key has closed the menu. The Down keys went from item 0 straight to
    // 3, past separator 1 and disabled item 2.
    menu->PopupMenu(40, 40, 0);
    QVERIFY(!menu->hwnd()->isVisible());
    QTRY_COMPARE(ids, QList<int>{3});
    QCOMPARE(menu->GetItemState("nojp"), 8);

    // The underlined letter chooses its item too.
    whenShown([](QMenu *m) { QTest::keyClick(m, Qt::Key_X); });
    menu->PopupMenu(40, 40, 0);
    // The hook's list was not cleared, so the second choice is appended to the 3. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    QTRY_COMPARE(ids, (QList<int>{3, 4}));
}

void CMenuTest::clickOnSeparatorClosesAndDoesNothing()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    menu->AddItem("play", QIcon(), "自动跟读", 512, 0);
    menu->AddItem("sep1", QIcon(), "", 2048, 0);
    menu->AddItem("exit", QIcon(), "退出(&X)", 0, 0);
    int calls = 0;
    menu->setOnMenuCommand([&](int) { ++calls; });
    whenShown([](QMenu *m) {
        const QRect sep = m->actionGeometry(m->actions().at(1));
        QCOMPARE(sep.height(), 6);
        QTest::mouseMove(m, sep.center());
        QTest::mouseClick(m, Qt::LeftButton, {}, sep.center());
    });
    menu->PopupMenu(40, 40, 0);
    QVERIFY(!menu->hwnd()->isVisible());
    // Gives a wrongly queued choice time to arrive; without the wait the count would be 0 even if
    // the click had chosen something.
    QTest::qWait(20);
    QCOMPARE(calls, 0);
    QCOMPARE(menu->GetItemState("play"), 0);
}

void CMenuTest::readerMenuScreenshot()
{
    menu = std::make_unique<cMenu>();
    menu->CreateMenu();
    addReaderItems(*menu);
    menu->SetItemState("nofy", 8);
    menu->setStyle(0);
    QMenu *m = menu->hwnd();
    // As wide as its widest caption, eleven items of 19 and four separators of 6, in a frame of 1.
    QCOMPARE(m->sizeHint(), QSize(142 + 2, 11 * 19 + 4 * 6 + 2));
    // QMenu's own popup returns at once, unlike PopupMenu, so the test can send keys and grab the
    // picture from here.
    m->popup(QPoint(30, 30));
    QVERIFY(QTest::qWaitForWindowExposed(m));
    // Seven presses visit 0, 1, 3, 4, 5, 7 and 8, since the separators at 2 and 6 are skipped.
    for (int i = 0; i < 7; ++i)   // 自动跟读 停止跟读 不显示日语 不显示发音 不显示中文 增加朗读次数 减少朗读次数
        QTest::keyClick(m, Qt::Key_Down);
    QCOMPARE(m->activeAction(), m->actions().at(8));
    const QImage shot = m->grab().toImage();
    // A picture for a person to look at, when WF_SHOT_DIR names a folder; never into the sources.
    if (const QString dir = qEnvironmentVariable("WF_SHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/menu.png")));
    }
    const QRect row = m->actionGeometry(m->actions().at(8));
    // Above row 8 lie the frame, two items, a separator, three items, a separator and one item: 1
    // + 38 + 6 + 57 + 6 + 19 = 127.
    QCOMPARE(row.topLeft(), QPoint(1, 1 + 2 * 19 + 6 + 3 * 19 + 6 + 19));
    QCOMPARE(row.width(), 142);
    const QColor highlight = wf::MenuSystemColours::current().highlight;
    QCOMPARE(shot.pixelColor(row.topLeft()), highlight);
    QCOMPARE(shot.pixelColor(row.bottomRight()), highlight);
    QVERIFY(shot.pixelColor(row.left(), row.top() - 1) != highlight);
    QVERIFY(shot.pixelColor(0, row.top()) != highlight);   // the frame
    m->close();
}

QTEST_MAIN(CMenuTest)
#include "tst_cmenu.moc"
