#pragma once
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QPalette;

namespace wf {

// Item types and state bits of the self-drawn popup menu.
inline constexpr int MenuItemNormal = 0;
inline constexpr int MenuItemCheck = 512;
inline constexpr int MenuItemSeparator = 2048;
inline constexpr int MenuStateDisabled = 2;
inline constexpr int MenuStateChecked = 8;

// Where PopupMenu puts the menu against its point: the top-left corner at the point unless bits say
// otherwise.
inline constexpr int MenuAlignTopLeft = 0;
inline constexpr int MenuAlignCentre = 0x4;   // horizontally centred on the point
inline constexpr int MenuAlignRight = 0x8;    // right edge at the point
inline constexpr int MenuAlignVCentre = 0x10; // vertically centred on the point
inline constexpr int MenuAlignBottom = 0x20;  // bottom edge at the point

// The numbered looks of MenuStyle's fields. Edges and separators take a pen style 0..4 (solid, dash,
// dot, dash-dot, dash-dot-dot) or one of these.
inline constexpr int MenuLineNone = 5;
inline constexpr int MenuSeparatorEtched = 6;
inline constexpr int MenuEdgeThinSunken = 6;
inline constexpr int MenuEdgeThinRaised = 7;
// Left bars and selection fills.
inline constexpr int MenuFillNone = 0;
inline constexpr int MenuFillSolid = 1;
inline constexpr int MenuFillLeftToRight = 2;
inline constexpr int MenuFillTopToBottom = 3;
inline constexpr int MenuBarPicture = 4;
// Icons of a selected item.
inline constexpr int MenuIconPlain = 0;
inline constexpr int MenuIconSunken = 1;
inline constexpr int MenuIconRaised = 2;
inline constexpr int MenuIconShadow = 3;
// Where a selection starts (bits): from the icon cell, else two pixels left of the caption; only
// the value MenuSelectFromIconAlways keeps that start for items without an icon.
inline constexpr int MenuSelectFromCaption = 1;
inline constexpr int MenuSelectFromIcon = 2;
inline constexpr int MenuSelectFromIconAlways = 4;

// One entry of the menu's item table. A null icon means "no icon".
struct MenuItem {
    QIcon icon;
    QString alias;   // unique key, compared as exact text
    QString text;    // caption; "&" underlines the character after it
    QString hint;    // a current value shown at the item's right end, apart from the caption; may be empty
    int type = MenuItemNormal;
    int state = 0;
};

// The look of the menu. Colours start black, numbers 0, as before any preset is applied.
struct MenuStyle {
    int leftBarWidth = 0;
    int leftBarStyle = 0;         // 0 none, 1 one colour, 2 left-to-right, 3 top-to-bottom, 4 picture
    QPixmap leftBarImage;
    QColor leftBarStartColor = Qt::black;
    QColor leftBarEndColor = Qt::black;
    int itemSelectScope = 0;      // bit 2: from the icon cell; else bit 1: two pixels left of the caption
    QColor itemTextEnabledColor = Qt::black;
    QColor itemTextDisabledColor = Qt::black;
    QColor itemTextSelectColor = Qt::black;
    int itemIconStyle = 0;        // 0 plain, 1 sunken cell, 2 raised cell, 3 shadow
    int itemSelectEdgeStyle = 0;  // 0..4 pen styles, 5 none, 6 thin sunken, 7 thin raised
    QColor itemSelectEdgeColor = Qt::black;
    int itemSelectFillStyle = 0;  // 0 none, 1 one colour, 2 left-to-right, 3 top-to-bottom
    QColor itemSelectFillStartColor = Qt::black;
    QColor itemSelectFillEndColor = Qt::black;
    QColor backColor = Qt::black;
    int separatorStyle = 0;       // 0..4 pen styles, 5 none, 6 etched
    QColor separatorColor = Qt::black;
    int style = 0;                // the preset last applied, or the last value given
};

// System colours a preset takes from the platform.
struct MenuSystemColours {
    QColor menu, menuText, greyText, highlight, highlightText;
    static MenuSystemColours fromPalette(const QPalette &palette);
    static MenuSystemColours current();   // the application's palette for menus
};

// Applies preset n (0..4) with the given system colours and returns true; for any other n it only
// stores n in style.style and returns false.
bool applyMenuPreset(MenuStyle &style, int n, const MenuSystemColours &colours);

// The 20 x 1024 picture of the left bar of preset 4.
QPixmap menuBarPicture();

// Gradient colour: each part is start + floor(t * (end - start)).
QColor menuGradientColour(const QColor &start, const QColor &end, double t);

// Size of one item: width round(menuBarHeight / 2.5 * L + leftBarWidth), L the caption's byte length
// in code page 936 (with a hint, its length and two more are added); height 6 for a separator,
// menuBarHeight otherwise.
QSize measureMenuItem(const MenuItem &item, const MenuStyle &style, int menuBarHeight);

// Paints one item into r (the item's rectangle in menu coordinates, whose items start at (0, 0)).
// menuHeight is the height of all items together; the left bar runs over it. Areas the item does not
// paint (with no left bar: the margin of separators and disabled items) keep what is under them.
void paintMenuItem(QPainter &p, const MenuItem &item, const QRect &r, bool selected,
                   int menuHeight, const MenuStyle &style);

// The caption font for a given menu-bar height (12 pixels for the usual 19), the sans-serif CJK face
// once installFontSubstitutes() has run. paintMenuItem draws captions in the painter's font; the menu
// sets this one on itself.
QFont menuFont(int menuBarHeight);

} // namespace wf
