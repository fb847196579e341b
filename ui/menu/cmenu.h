#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <functional>
#include <stdexcept>

#include "ui/menu/menustyle.h"

class QMenu;

namespace wf {

// The one error of the menu: AddItem with an alias that is empty or already in the table.
// number() 0x80040201, source() "cMenu", description() "菜单项别名相同.".
class MenuAliasError : public std::runtime_error {
public:
    MenuAliasError();
    unsigned number() const { return 0x80040201u; }
    QString source() const { return QStringLiteral("cMenu"); }
    QString description() const;
};

// Called with the chosen item's identifier, after a check item's state has flipped.
using MenuCommandHook = std::function<void(int id)>;

// A popup menu whose items this program measures and paints itself (icon, caption, normal / check /
// separator items, state bits, a left bar, highlight frames and fills, five colour presets).
//
// There is one menu per process: the platform menu, the item table, the style values and the hook
// are shared by all cMenu objects, so create one at a time. Use:
//
//     wf::cMenu menu;
//     menu.CreateMenu();                                   // empty menu, preset 0
//     menu.AddItem("play", QIcon(), "自动跟读", wf::MenuItemCheck, 0);   // identifier 0
//     menu.AddItem("sep1", QIcon(), "", wf::MenuItemSeparator, 0);       // identifier 1 ...
//     menu.setOnMenuCommand([&](int id) { ... menu.menuItems()[id].alias ... });
//     menu.PopupMenu(globalPos.x(), globalPos.y(), 0);     // returns when the menu has closed
//
// AddItem throws MenuAliasError for an empty or used alias, after releasing the menu (table emptied, menu
// destroyed); the object is unusable afterwards until CreateMenu is called again. The hook runs from
// the event loop after the menu has closed (never inside PopupMenu), so it may close windows.
// Choosing a separator closes the menu and calls nothing.
class cMenu {
public:
    cMenu() = default;
    ~cMenu();   // releases the menu: table emptied, platform menu destroyed
    cMenu(const cMenu &) = delete;
    cMenu &operator=(const cMenu &) = delete;

    // A new empty menu (any earlier one of the process is released first), preset 0 applied.
    void CreateMenu();
    // Appends an item; its identifier is the number of items added before it.
    void AddItem(const QString &itemAlias, const QIcon &itemIcon, const QString &itemText, int itemType,
                 int itemState);
    // Takes the item of that alias out of the menu; its table entry stays, so the alias stays taken.
    void DeleteItem(const QString &itemAlias);
    // Shows the menu at screen point (x, y) and returns when it closes; align holds MenuAlign bits.
    void PopupMenu(int x, int y, int align = MenuAlignTopLeft);

    // Setters do nothing and getters return a null icon, empty text or 0 for an unknown alias.
    void SetItemIcon(const QString &itemAlias, const QIcon &itemIcon);
    QIcon GetItemIcon(const QString &itemAlias) const;
    void SetItemText(const QString &itemAlias, const QString &itemText);
    QString GetItemText(const QString &itemAlias) const;
    // A current value shown at the item's right end, apart from its caption (empty: none); screen
    // readers get it as the item's description.
    void SetItemHint(const QString &itemAlias, const QString &hint);
    // The entry's state becomes itemState; the menu's own item only gains bits (once disabled by
    // bit 2, it stays disabled for the pointer and the keyboard although it is painted enabled).
    void SetItemState(const QString &itemAlias, int itemState);
    int GetItemState(const QString &itemAlias) const;

    // The platform menu (null before CreateMenu and after a release).
    QMenu *hwnd() const;
    // The item table, indexed by identifier.
    const QVector<MenuItem> &menuItems() const;

    void setOnMenuCommand(MenuCommandHook hook);

    // Style values; they take effect at the next painting.
    int LeftBarWidth() const;
    void setLeftBarWidth(int nBarWidth);              // negative: ignored
    int LeftBarStyle() const;
    void setLeftBarStyle(int nBarStyle);              // outside 0..4: ignored
    QPixmap LeftBarImage() const;
    void setLeftBarImage(const QPixmap &nBarImage);
    QColor LeftBarStartColor() const;
    void setLeftBarStartColor(const QColor &c);
    QColor LeftBarEndColor() const;
    void setLeftBarEndColor(const QColor &c);
    int ItemSelectScope() const;
    void setItemSelectScope(int v);
    QColor ItemTextEnabledColor() const;
    void setItemTextEnabledColor(const QColor &c);
    QColor ItemTextDisabledColor() const;
    void setItemTextDisabledColor(const QColor &c);
    QColor ItemTextSelectColor() const;
    void setItemTextSelectColor(const QColor &c);
    int ItemIconStyle() const;
    void setItemIconStyle(int v);
    int ItemSelectEdgeStyle() const;
    void setItemSelectEdgeStyle(int v);
    QColor ItemSelectEdgeColor() const;
    void setItemSelectEdgeColor(const QColor &c);
    int ItemSelectFillStyle() const;
    void setItemSelectFillStyle(int v);
    QColor ItemSelectFillStartColor() const;
    void setItemSelectFillStartColor(const QColor &c);
    QColor ItemSelectFillEndColor() const;
    void setItemSelectFillEndColor(const QColor &c);
    QColor BackColor() const;
    void setBackColor(const QColor &c);
    int SeparatorStyle() const;
    void setSeparatorStyle(int v);
    QColor SeparatorColor() const;
    void setSeparatorColor(const QColor &c);
    int Style() const;
    void setStyle(int nMenuStyle);                    // 0..4 applies a preset; other values only stored

    // All style values at once.
    const MenuStyle &style() const;

    // Height m of a normal item (the menu-bar height of the desktop); separators are 6 high.
    static int menuBarHeight();
    static void setMenuBarHeight(int m);

private:
    void release();
    int itemCount = 0;   // identifier of the next item
};

} // namespace wf
