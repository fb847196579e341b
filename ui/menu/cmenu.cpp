/*
 * Builds and runs one popup menu for the whole process. Every cMenu works on the same MenuHost, so
 * what one object changes shows in all of them. An item's id is its index in the host's table; the
 * item's QAction carries it as data, and MenuItemStyle uses it to size and paint the row from the
 * table. A choice travels from the action through the event loop to MenuHost::command(), which
 * switches check items and calls the hook. CreateMenu() comes first, then AddItem() for each row,
 * then PopupMenu().
 */
#include "ui/menu/cmenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace wf {

MenuAliasError::MenuAliasError() : std::runtime_error("菜单项别名相同.") {}

QString MenuAliasError::description() const
{
    return QString::fromUtf8(what());
}

namespace {

// Declared ahead because MenuHost points to it, while MenuWindow itself needs the complete
// MenuHost. The MenuHost methods that look into the menu are therefore defined after both.
class MenuWindow;

// What every cMenu of the process shares: the menu, its item table, the style values, the hook.
class MenuHost {
public:
    static MenuHost &instance()
    {
        static MenuHost host;
        return host;
    }

    // Turns null by itself when the menu is deleted, which the methods below rely on.
    QPointer<MenuWindow> menu;
    // Indexed by item id. DeleteItem() leaves its entry here, so that the ids of the later items
    // still fit.
    QVector<MenuItem> items;
    MenuStyle style;
    MenuCommandHook hook;
    int menuBarHeight = 19;

    // Finds deleted items too: their alias stays taken, and their text and state can still be
    // read, until the table is cleared.
    int indexOf(const QString &alias) const
    {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].alias == alias)
                return i;
        return -1;
    }

    QAction *actionOf(int id) const;
    void destroyMenu();
    void command(int id);

    // Height of the items still in the menu, over which the left bar runs.
    int itemsHeight() const;
};

// Width of the line around the menu. Items are painted as if they started at (0, 0).
constexpr int frameWidth = 1;

// Sizes and paints the items from the table; no margins inside the frame.
class MenuItemStyle : public QProxyStyle {
public:
    // Builds a base style of its own from the name, since a QProxyStyle given the application's
    // style object would take ownership of it.
    MenuItemStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
            return frameWidth;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuTearoffHeight:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        // The size QMenu has worked out is kept, so that the base style cannot pad the menu beyond
        // its items and frame.
        if (type == CT_Menu)
            return size;
        if (type == CT_MenuItem) {
            if (const MenuItem *item = itemOf(option)) {
                MenuHost &host = MenuHost::instance();
                return measureMenuItem(*item, host.style, host.menuBarHeight);
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuItem) {
            if (const MenuItem *item = itemOf(option)) {
                const MenuHost &host = MenuHost::instance();
                painter->save();
                // Takes the frame out of the rectangle and puts it back through the painter: the
                // first item, at (1, 1) in the menu, is handed over as starting at (0, 0) and
                // still lands on its own pixels.
                const QRect r = option->rect.translated(-frameWidth, -frameWidth);
                painter->translate(frameWidth, frameWidth);   // the menu's clip keeps the item to its place
                paintMenuItem(*painter, *item, r, option->state & State_Selected, host.itemsHeight(),
                              host.style);
                painter->restore();
                return;
            }
        }
        // Left as it is, with the menu colour from PE_PanelMenu showing.
        if (element == CE_MenuEmptyArea)
            return;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelMenu) {
            // What shows where an item paints nothing: the desktop's menu colour.
            painter->fillRect(option->rect, MenuSystemColours::current().menu);
            return;
        }
        if (element == PE_FrameMenu) {
            painter->save();
            painter->setPen(QApplication::palette().color(QPalette::Active, QPalette::Dark));
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom lines just beyond the rectangle's size,
            // so a menu of 100 by 60 needs a rectangle of 99 by 59 to keep them inside.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        // A chosen item neither blinks nor fades, so that the menu is gone at once.
        if (hint == SH_Menu_FlashTriggeredItem || hint == SH_Menu_FadeOutOnHide)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    // The menu puts the item's action into the option (see MenuWindow::initStyleOption).
    static const MenuItem *itemOf(const QStyleOption *option)
    {
        // Options that MenuWindow did not fill carry no action; the null sends the caller on to
        // the base style.
        const auto *action = qobject_cast<const QAction *>(option->styleObject);
        if (!action)
            return nullptr;
        const MenuHost &host = MenuHost::instance();
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // An action without a number would read as 0, the first item, which ok rules out. The
        // pointer leads into the table, so it holds only until the table next changes.
        return ok && id >= 0 && id < host.items.size() ? &host.items[id] : nullptr;
    }
};

// A QMenu that is painted by MenuItemStyle and passes each item's action along in the style
// option, the link from a painted row back to its table entry.
class MenuWindow : public QMenu {
public:
    MenuWindow()
    {
        // Qt would otherwise hide separators at the ends and merge neighbouring ones, while
        // itemsHeight() counts every one of them.
        setSeparatorsCollapsible(false);
        setToolTipsVisible(false);
        // One style for the process, owned by the application.
        static MenuItemStyle *itemStyle = [] {
            auto *s = new MenuItemStyle;
            s->setParent(qApp);
            return s;
        }();
        // QWidget::setStyle() takes no ownership, so the style needs the parent it was given
        // above.
        setStyle(itemStyle);
        setFont(menuFont(MenuHost::instance().menuBarHeight));
    }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        // The cast only suits the type of the field; itemOf() takes the pointer back as const.
        option->styleObject = const_cast<QAction *>(action);
    }

    // A separator takes no highlight, but a click on it closes the menu, as on any other item.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QAction *a = actionAt(e->position().toPoint());
        if (a && a->isSeparator() && e->button() == Qt::LeftButton) {
            close();
            return;
        }
        QMenu::mouseReleaseEvent(e);
    }
};

// Null without a menu, and also for an item that DeleteItem() took out although its table entry
// remains; the setters then change the table alone.
QAction *MenuHost::actionOf(int id) const
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

void MenuHost::destroyMenu()
{
    // With the table empty, a choice still waiting in the event loop fails the range check in
    // command() and is dropped.
    items.clear();
    if (menu) {
        menu->hide();
        delete menu.data();
    }
}

// Runs later than the click, so the id is checked against the table as it is now.
void MenuHost::command(int id)
{
    if (id < 0 || id >= items.size())
        return;
    MenuItem &item = items[id];
    // The whole state is replaced: afterwards it is either MenuStateChecked or 0. This comes
    // before the hook, so that GetItemState() called from there gives the new state.
    if (item.type == MenuItemCheck)
        item.state = item.state == MenuStateChecked ? 0 : MenuStateChecked;
    // The hook may rebuild the menu and with it the table, so item must not be used after this
    // call.
    if (hook)
        hook(id);
}

int MenuHost::itemsHeight() const
{
    int h = 0;
    if (!menu)
        return h;
    // Goes over the actions and not the table, so deleted items add nothing. Three plain items and
    // a separator at the starting bar height make 3 * 19 + 6 = 63.
    for (QAction *a : menu->actions()) {
        const int id = a->data().toInt();
        if (id >= 0 && id < items.size())
            h += items[id].type == MenuItemSeparator ? 6 : menuBarHeight;
    }
    return h;
}

} // namespace

cMenu::~cMenu()
{
    release();
}

// Only the menu and its items go; the style values, the hook and the bar height stay with the
// host.
void cMenu::release()
{
    MenuHost::instance().destroyMenu();
}

void cMenu::CreateMenu()
{
    MenuHost &host = MenuHost::instance();
    host.destroyMenu();
    // Ids start at 0 again, in step with the table just emptied.
    itemCount = 0;
    host.menu = new MenuWindow;
    QObject::connect(host.menu.data(), &QMenu::triggered, host.menu.data(), [](QAction *a) {
        // Read now and passed on as a number, because the action may be deleted before the queued
        // call runs.
        const int id = a->data().toInt();
        // The choice reaches the program after the menu has closed, from the event loop.
        QMetaObject::invokeMethod(qApp, [id] { MenuHost::instance().command(id); }, Qt::QueuedConnection);
    });
    // Each new menu begins with preset 0, so style values of its own belong after CreateMenu().
    setStyle(0);
}

void cMenu::AddItem(const QString &itemAlias, const QIcon &itemIcon, const QString &itemText, int itemType,
                    int itemState)
{
    MenuHost &host = MenuHost::instance();
    // A refused alias takes the whole menu down before the exception leaves, so the caller has to
    // begin again at CreateMenu().
    if (itemAlias.isEmpty() || host.indexOf(itemAlias) >= 0) {
        release();
        throw MenuAliasError();
    }
    MenuItem item;
    item.icon = itemIcon;
    item.alias = itemAlias;
    item.text = itemText;
    item.type = itemType;
    item.state = itemState;
    const int id = itemCount;
    // The id doubles as the index: for the third item added after CreateMenu(), with id 2, the
    // table grows from 2 entries to 3.
    if (host.items.size() <= id)
        host.items.resize(id + 1);
    host.items[id] = item;
    if (host.menu) {
        // The text is held twice: painting takes it from the table, while Qt's own handling of the
        // menu, such as key presses, goes by the action. The menu is the action's parent and
        // deletes it.
        auto *action = new QAction(itemText, host.menu);
        action->setData(id);
        action->setSeparator(itemType == MenuItemSeparator);
        action->setEnabled(!(itemState & MenuStateDisabled));
        host.menu->addAction(action);
    }
    ++itemCount;
}

void cMenu::DeleteItem(const QString &itemAlias)
{
    MenuHost &host = MenuHost::instance();
    const int id = host.indexOf(itemAlias);
    // An action found here also proves that host.menu is not null. An unknown alias, or an item
    // deleted before, changes nothing.
    if (QAction *a = id >= 0 ? host.actionOf(id) : nullptr) {
        host.menu->removeAction(a);
        delete a;
    }
}

void cMenu::PopupMenu(int x, int y, int align)
{
    MenuHost &host = MenuHost::instance();
    if (!host.menu)
        return;
    // The point is in screen coordinates and names the menu's top left corner unless a flag moves
    // it. A menu of 120 by 80 at (500, 400), aligned right and bottom, opens at (380, 320). Right
    // goes before centre and bottom before the vertical centre when both are given.
    const QSize size = host.menu->sizeHint();
    QPoint at(x, y);
    if (align & MenuAlignRight)
        at.rx() -= size.width();
    else if (align & MenuAlignCentre)
        at.rx() -= size.width() / 2;
    if (align & MenuAlignBottom)
        at.ry() -= size.height();
    else if (align & MenuAlignVCentre)
        at.ry() -= size.height() / 2;
    // Runs an event loop of its own and returns once the menu has closed.
    host.menu->exec(at);
}

// An unknown alias is passed over in silence by the setters and answered with an empty value by
// the getters; only AddItem() throws.
void cMenu::SetItemIcon(const QString &itemAlias, const QIcon &itemIcon)
{
    MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    if (i < 0)
        return;
    host.items[i].icon = itemIcon;
    // The action holds no icon: the picture comes from the table, so a repaint is enough to show
    // the new one.
    if (host.menu)
        host.menu->update();
}

QIcon cMenu::GetItemIcon(const QString &itemAlias) const
{
    const MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    return i < 0 ? QIcon() : host.items[i].icon;
}

void cMenu::SetItemText(const QString &itemAlias, const QString &itemText)
{
    MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    if (i < 0)
        return;
    host.items[i].text = itemText;
    // Besides keeping the action in step, this makes QMenu lay its items out again for the width
    // of the new text.
    if (QAction *a = host.actionOf(i))
        a->setText(itemText);
}

void cMenu::SetItemHint(const QString &itemAlias, const QString &hint)
{
    MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    if (i < 0)
        return;
    host.items[i].hint = hint;
    if (QAction *a = host.actionOf(i)) {
        a->setStatusTip(hint);
        // Text "Open" with hint "a file" gives "Open a file". The text is joined as it stands now,
        // so a later SetItemText() does not reach the tool tip.
        a->setToolTip(hint.isEmpty() ? host.items[i].text : host.items[i].text + QLatin1Char(' ') + hint);
    }
}

QString cMenu::GetItemText(const QString &itemAlias) const
{
    const MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    return i < 0 ? QString() : host.items[i].text;
}

void cMenu::SetItemState(const QString &itemAlias, int itemState)
{
    MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    if (i < 0)
        return;
    // The table takes the state exactly as given, and painting goes by the table.
    host.items[i].state = itemState;
    // The menu's own item only gains bits: a disabled one is never enabled again.
    if (QAction *a = host.actionOf(i); a && (itemState & MenuStateDisabled))
        a->setEnabled(false);
    if (host.menu)
        host.menu->update();
}

int cMenu::GetItemState(const QString &itemAlias) const
{
    const MenuHost &host = MenuHost::instance();
    const int i = host.indexOf(itemAlias);
    return i < 0 ? 0 : host.items[i].state;
}

// Null before CreateMenu() and after release(). The host keeps ownership, so a pointer held by the
// caller ends with the next CreateMenu().
QMenu *cMenu::hwnd() const
{
    return MenuHost::instance().menu.data();
}

// The live table and not a copy: it includes deleted items, grows with AddItem() and is emptied by
// release().
const QVector<MenuItem> &cMenu::menuItems() const
{
    return MenuHost::instance().items;
}

// There is one hook for the process, so a second cMenu's hook replaces the first. With an empty
// one, check items still switch but nothing is reported.
void cMenu::setOnMenuCommand(MenuCommandHook hook)
{
    MenuHost::instance().hook = std::move(hook);
}

const MenuStyle &cMenu::style() const
{
    return MenuHost::instance().style;
}

int cMenu::menuBarHeight()
{
    return MenuHost::instance().menuBarHeight;
}

void cMenu::setMenuBarHeight(int m)
{
    MenuHost &host = MenuHost::instance();
    host.menuBarHeight = m;
    // Without a menu the height is only kept, and MenuWindow takes its font from it when it is
    // created.
    if (host.menu)
        host.menu->setFont(menuFont(m));
}

void cMenu::setStyle(int nMenuStyle)
{
    applyMenuPreset(MenuHost::instance().style, nMenuStyle, MenuSystemColours::current());
}

void cMenu::setLeftBarWidth(int v)
{
    // A negative width is ignored and the old one stays.
    if (v >= 0)
        MenuHost::instance().style.leftBarWidth = v;
}

void cMenu::setLeftBarStyle(int v)
{
    // Values outside 0 to 4 are ignored, so 5 leaves the style as it was.
    if (v >= 0 && v <= 4)
        MenuHost::instance().style.leftBarStyle = v;
}

// The remaining values are stored as given.
#define WF_MENU_VALUE(Type, Name, field)                                                                  \
    Type cMenu::Name() const { return MenuHost::instance().style.field; }
// Pastes the name behind "set", so LeftBarImage becomes setLeftBarImage(). These setters ask for
// no repaint: an open menu shows the new value when it is next painted.
#define WF_MENU_SETTER(Type, Name, field)                                                                 \
    void cMenu::set##Name(const Type &v) { MenuHost::instance().style.field = v; }

// The first three get a getter alone, because their setters above check the value or apply a whole
// preset.
WF_MENU_VALUE(int, LeftBarWidth, leftBarWidth)
WF_MENU_VALUE(int, LeftBarStyle, leftBarStyle)
WF_MENU_VALUE(int, Style, style)
WF_MENU_VALUE(QPixmap, LeftBarImage, leftBarImage)
WF_MENU_SETTER(QPixmap, LeftBarImage, leftBarImage)
WF_MENU_VALUE(QColor, LeftBarStartColor, leftBarStartColor)
WF_MENU_SETTER(QColor, LeftBarStartColor, leftBarStartColor)
WF_MENU_VALUE(QColor, LeftBarEndColor, leftBarEndColor)
WF_MENU_SETTER(QColor, LeftBarEndColor, leftBarEndColor)
WF_MENU_VALUE(QColor, ItemTextEnabledColor, itemTextEnabledColor)
WF_MENU_SETTER(QColor, ItemTextEnabledColor, itemTextEnabledColor)
WF_MENU_VALUE(QColor, ItemTextDisabledColor, itemTextDisabledColor)
WF_MENU_SETTER(QColor, ItemTextDisabledColor, itemTextDisabledColor)
WF_MENU_VALUE(QColor, ItemTextSelectColor, itemTextSelectColor)
WF_MENU_SETTER(QColor, ItemTextSelectColor, itemTextSelectColor)
WF_MENU_VALUE(QColor, ItemSelectEdgeColor, itemSelectEdgeColor)
WF_MENU_SETTER(QColor, ItemSelectEdgeColor, itemSelectEdgeColor)
WF_MENU_VALUE(QColor, ItemSelectFillStartColor, itemSelectFillStartColor)
WF_MENU_SETTER(QColor, ItemSelectFillStartColor, itemSelectFillStartColor)
WF_MENU_VALUE(QColor, ItemSelectFillEndColor, itemSelectFillEndColor)
WF_MENU_SETTER(QColor, ItemSelectFillEndColor, itemSelectFillEndColor)
WF_MENU_VALUE(QColor, BackColor, backColor)
WF_MENU_SETTER(QColor, BackColor, backColor)
WF_MENU_VALUE(QColor, SeparatorColor, separatorColor)
WF_MENU_SETTER(QColor, SeparatorColor, separatorColor)

#undef WF_MENU_VALUE
#undef WF_MENU_SETTER

#define WF_MENU_NUMBER(Name, field)                                                                       \
    int cMenu::Name() const { return MenuHost::instance().style.field; }                                 \
    void cMenu::set##Name(int v) { MenuHost::instance().style.field = v; }

WF_MENU_NUMBER(ItemSelectScope, itemSelectScope)
WF_MENU_NUMBER(ItemIconStyle, itemIconStyle)
WF_MENU_NUMBER(ItemSelectEdgeStyle, itemSelectEdgeStyle)
WF_MENU_NUMBER(ItemSelectFillStyle, itemSelectFillStyle)
WF_MENU_NUMBER(SeparatorStyle, separatorStyle)

#undef WF_MENU_NUMBER

} // namespace wf
