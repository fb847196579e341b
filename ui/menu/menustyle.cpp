/*
 * Turns a menu's style values into pixels: it fills a style from one of five presets, works out an
 * item's font and size, and paints one item at a time. Nothing is kept between calls; the style,
 * the item and the selected flag come in as arguments, and desktop colours are read from the
 * palette. Painting splits the item's rectangle into an icon cell and a text cell, lays down the
 * background and the left bar, then takes one of four courses: separator, disabled, selected or
 * normal. The bar is drawn in menu coordinates rather than item coordinates, so item rectangles
 * must be in menu coordinates too.
 */
#include "ui/menu/menustyle.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "core/base/codepage.h"
#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"

namespace wf {

// Grey text comes from the palette's Disabled group; the other four colours come from the Active
// group, so they don't change when the window loses focus.
MenuSystemColours MenuSystemColours::fromPalette(const QPalette &pal)
{
    MenuSystemColours c;
    c.menu = pal.color(QPalette::Active, QPalette::Window);
    c.menuText = pal.color(QPalette::Active, QPalette::WindowText);
    c.greyText = pal.color(QPalette::Disabled, QPalette::WindowText);
    c.highlight = pal.color(QPalette::Active, QPalette::Highlight);
    c.highlightText = pal.color(QPalette::Active, QPalette::HighlightedText);
    return c;
}

// Asks for the palette registered for QMenu, which may differ from the application's general one.
MenuSystemColours MenuSystemColours::current()
{
    return fromPalette(QApplication::palette("QMenu"));
}

// Overwrites every value set below, so individual settings made earlier are lost; apply a preset
// first and adjust afterwards. The desktop colours are copied in, so a later palette change needs
// a new call.
bool applyMenuPreset(MenuStyle &s, int n, const MenuSystemColours &sys)
{
    // Stored before the range check: with n = 7 the style number becomes 7, the other values stay
    // as they were and the result is false.
    s.style = n;
    if (n < 0 || n > 4)
        return false;
    const QColor black(0, 0, 0), white(255, 255, 255), blue(0, 0, 255), steel(49, 106, 197);
    // Columns of the five presets, one row per value.
    const int barStyle[5] = {0, 0, 3, 0, 4};
    const int scope[5] = {2, 2, 2, 1, 2};
    const int iconStyle[5] = {0, 3, 0, 2, 0};
    const int edgeStyle[5] = {0, 0, 5, 6, 2};
    const int fillStyle[5] = {1, 1, 2, 0, 3};
    const int sepStyle[5] = {6, 0, 6, 6, 4};
    const QColor barStart[5] = {sys.menu, sys.menu, black, sys.menu, sys.menu};
    const QColor barEnd[5] = {sys.menu, sys.menu, white, sys.menu, sys.menu};
    const QColor textEnabled[5] = {sys.menuText, sys.menuText, sys.menuText, sys.menuText, blue};
    const QColor textDisabled[5] = {sys.greyText, sys.greyText, sys.greyText, sys.greyText, steel};
    const QColor textSelect[5] = {sys.highlightText, sys.menuText, sys.highlightText, blue, QColor(255, 0, 0)};
    const QColor edge[5] = {sys.highlight, steel, sys.highlight, sys.highlight, black};
    const QColor fillStart[5] = {sys.highlight, QColor(180, 195, 210), black, sys.highlight, QColor(255, 255, 0)};
    const QColor fillEnd[5] = {sys.highlight, QColor(180, 195, 210), white, sys.highlight, QColor(0, 255, 0)};
    const QColor back[5] = {sys.menu, sys.menu, sys.menu, sys.menu, QColor(230, 230, 255)};
    const QColor sep[5] = {sys.greyText, QColor(192, 192, 192), sys.greyText, sys.greyText, QColor(255, 0, 255)};

    // Only preset 4 builds the picture; switching to another preset clears whatever picture was
    // set before.
    s.leftBarImage = n == 4 ? menuBarPicture() : QPixmap();
    s.leftBarWidth = 20;
    s.leftBarStyle = barStyle[n];
    s.leftBarStartColor = barStart[n];
    s.leftBarEndColor = barEnd[n];
    s.itemSelectScope = scope[n];
    s.itemTextEnabledColor = textEnabled[n];
    s.itemTextDisabledColor = textDisabled[n];
    s.itemTextSelectColor = textSelect[n];
    s.itemIconStyle = iconStyle[n];
    s.itemSelectEdgeStyle = edgeStyle[n];
    s.itemSelectEdgeColor = edge[n];
    s.itemSelectFillStyle = fillStyle[n];
    s.itemSelectFillStartColor = fillStart[n];
    s.itemSelectFillEndColor = fillEnd[n];
    s.backColor = back[n];
    s.separatorStyle = sepStyle[n];
    s.separatorColor = sep[n];
    return true;
}

// The picture is 20 pixels wide, the bar width that the presets set. A new QImage has undefined
// content, but the first gradient covers every pixel, so no clearing is needed.
QPixmap menuBarPicture()
{
    // A deep blue band that lightens downwards, with a thin light line along its right edge.
    QImage img(20, 1024, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 1024);
    g.setColorAt(0.0, QColor(24, 48, 120));
    g.setColorAt(0.35, QColor(52, 96, 180));
    g.setColorAt(1.0, QColor(150, 185, 235));
    p.fillRect(img.rect(), g);
    QLinearGradient side(0, 0, 20, 0);
    side.setColorAt(0.0, QColor(255, 255, 255, 40));
    side.setColorAt(0.8, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, 19, 1024), side);
    p.fillRect(QRect(19, 0, 1, 1024), QColor(220, 230, 250));
    // Painting has to end before the image is converted to a pixmap.
    p.end();
    return QPixmap::fromImage(img);
}

// Each channel moves from s towards e by the fraction t, rounded down even when falling: from 200
// to 100 at t = 0.333 the step is floor(-33.3) = -34, giving 166. Alpha is dropped, so the result
// is always opaque.
QColor menuGradientColour(const QColor &s, const QColor &e, double t)
{
    auto part = [t](int a, int b) { return qBound(0, a + int(std::floor(t * (b - a))), 255); };
    return QColor(part(s.red(), e.red()), part(s.green(), e.green()), part(s.blue(), e.blue()));
}

// The pixel size replaces the size given to cjkFont. A height of 20 gives 13 pixels; heights of 15
// and below stay at 8.
QFont menuFont(int menuBarHeight)
{
    QFont f = cjkFont(QStringLiteral("黑体"), 9);
    f.setPixelSize(qMax(8, menuBarHeight - 7));
    return f;
}

// With m = 20, a text length of 8 and a bar of 20, the width is (2 * 20 * 8 + 5 * 20) / 5 = 84. A
// separator's width follows the same formula; only its height is fixed.
QSize measureMenuItem(const MenuItem &item, const MenuStyle &style, int m)
{
    // A hint adds its own length plus 2 units of gap between it and the caption.
    const int bytes = cp936Length(item.text) + (item.hint.isEmpty() ? 0 : cp936Length(item.hint) + 2);
    // m / 2.5 * L + W, as the exact fraction (2mL + 5W) / 5; a fifth never ends in a half.
    const int width = qRound((2.0 * m * bytes + 5.0 * style.leftBarWidth) / 5.0);
    return QSize(width, item.type == MenuItemSeparator ? 6 : m);
}

namespace {

// Drawing helpers in the desktop's rectangle convention: right and bottom are not part of the area.
struct Box {
    // Box {0, 0, 20, 5} covers columns 0 to 19 and rows 0 to 4, so r - l is the width and
    // neighbouring boxes share a border value without overlapping.
    int l, t, r, b;
    QRect rect() const { return QRect(l, t, r - l, b - t); }
};

// Empty or inverted boxes draw nothing, so callers can shrink a box without checking it first.
void fill(QPainter &p, const Box &x, const QColor &c)
{
    if (x.r > x.l && x.b > x.t)
        p.fillRect(x.rect(), c);
}

QColor shadowColour() { return QApplication::palette().color(QPalette::Active, QPalette::Dark); }
QColor lightColour() { return QApplication::palette().color(QPalette::Active, QPalette::Light); }

// Thin edge on all four sides: sunken has the shadow on top and left, raised the light there.
void thinEdge(QPainter &p, const Box &x, bool sunken)
{
    const QColor tl = sunken ? shadowColour() : lightColour();
    const QColor br = sunken ? lightColour() : shadowColour();
    // Bottom and right are filled last, so the top-right and bottom-left corner pixels take their
    // colour.
    fill(p, {x.l, x.t, x.r, x.t + 1}, tl);
    fill(p, {x.l, x.t, x.l + 1, x.b}, tl);
    fill(p, {x.l, x.b - 1, x.r, x.b}, br);
    fill(p, {x.r - 1, x.t, x.r, x.b}, br);
}

// Style 0 and every number not listed give a solid line.
Qt::PenStyle penStyle(int desktopStyle)
{
    switch (desktopStyle) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// An outline one pixel wide in a pen style, with the inside filled (gaps of the pen stay as they were).
void penRectangle(QPainter &p, const Box &x, int style, const QColor &colour, const QColor &inside)
{
    if (x.r <= x.l || x.b <= x.t)
        return;
    // For a box one row high the inset box is inverted and fill skips it, leaving just the line.
    fill(p, {x.l + 1, x.t + 1, x.r - 1, x.b - 1}, inside);
    // The hint, pen and brush set here must not leak into later drawing on the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour, 0, penStyle(style));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence the - 1 below; a single row would leave a height of 0, so it is drawn as a line.
    if (x.b - x.t == 1)
        p.drawLine(x.l, x.t, x.r - 1, x.t);
    else
        p.drawRect(QRect(x.l, x.t, x.r - x.l - 1, x.b - x.t - 1));
    p.restore();
}

QPixmap icon16(const QIcon &icon, QIcon::Mode mode)
{
    return icon.pixmap(QSize(16, 16), 1.0, mode);
}

// QIcon may return a pixmap smaller than asked for; drawing into a 16 by 16 rectangle scales it up
// to the full size.
void drawIcon(QPainter &p, const QIcon &icon, int x, int y, QIcon::Mode mode = QIcon::Normal)
{
    if (!icon.isNull())
        p.drawPixmap(QRect(x, y, 16, 16), icon16(icon, mode));
}

// SourceIn keeps the icon's alpha and replaces its colour, which is why the image is first
// converted to a format with alpha. The icon must not be null, or there is no image to paint on;
// paintSelectedIcon returns earlier in that case.
void drawSilhouette(QPainter &p, const QIcon &icon, int x, int y, const QColor &colour)
{
    QImage img = icon16(icon, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter ip(&img);
    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ip.fillRect(img.rect(), colour);
    ip.end();
    p.drawImage(QRect(x, y, 16, 16), img);
}

// The caption at the left of the text cell; the hint, if any, at its right end.
void drawCaption(QPainter &p, const Box &t, const MenuItem &item, const QColor &colour)
{
    p.save();
    p.setPen(colour);
    // An ampersand in the caption underlines the next letter; the hint is drawn without that flag,
    // so its ampersands appear as typed. The font is whatever the painter already has.
    p.drawText(t.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, item.text);
    if (!item.hint.isEmpty())
        p.drawText(t.rect().adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, item.hint);
    p.restore();
}

// Paints the bar for the full menu height whichever item is being drawn, so a vertical gradient
// runs on across items instead of restarting in each.
void paintLeftBar(QPainter &p, const MenuStyle &s, int menuHeight)
{
    const int w = s.leftBarWidth;
    const int h = menuHeight;   // rows 0 .. h - 1
    if (w <= 0 || h <= 0)
        return;
    switch (s.leftBarStyle) {
    case MenuFillSolid:
        fill(p, {0, 0, w, h}, s.leftBarStartColor);
        break;
    case MenuFillLeftToRight:
        // The fraction stops short of 1: with w = 20 the last column uses 19 / 20 = 0.95.
        for (int x = 0; x < w; ++x)
            fill(p, {x, 0, x + 1, h}, menuGradientColour(s.leftBarStartColor, s.leftBarEndColor, double(x) / w));
        break;
    case MenuFillTopToBottom:
        for (int y = 0; y < h; ++y)
            fill(p, {0, y, w, y + 1}, menuGradientColour(s.leftBarStartColor, s.leftBarEndColor, double(y) / h));
        break;
    case MenuBarPicture:
        // The picture is cropped from its top-left corner, not scaled.
        if (!s.leftBarImage.isNull())
            p.drawPixmap(QPoint(0, 0), s.leftBarImage, QRect(0, 0, w, h));
        break;
    default:
        break;
    }
}

// The geometry of one item: its rectangle, the icon cell and the text cell.
struct ItemCells {
    Box item, icon, text;
    double iconTop;   // where a 16-pixel icon sits centred in the item
};

// For a bar 20 wide and an item 100 wide and 20 high at (0, 0), the icon cell spans columns 21 to
// 40, the text starts at 44 and iconTop is 2.5. Such halves are why callers round iconTop before
// drawing.
ItemCells itemCells(const QRect &rect, const MenuStyle &s)
{
    // Right and bottom are computed from width and height because QRect::right() and bottom() are
    // one less than a Box needs.
    const Box R{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    const int iconLeft = s.leftBarStyle != MenuFillNone ? s.leftBarWidth + 1 : R.l;
    const Box C{iconLeft, R.t, iconLeft + 20, R.b};
    return {R, C, Box{C.l + 23, R.t, R.r, R.b}, (R.b - R.t - 15) / 2.0 + R.t};
}

void paintSeparator(QPainter &p, const Box &R, const MenuStyle &s)
{
    // One row, two below the item's top. The etched style uses this row for the shadow and the
    // next for the light, the middle two of a separator 6 high.
    const Box line{s.leftBarWidth + 4, R.t + 2, R.r, R.t + 3};
    if (s.separatorStyle == MenuSeparatorEtched) {
        fill(p, {line.l, line.t, line.r, line.t + 1}, shadowColour());
        fill(p, {line.l, line.t + 1, line.r, line.t + 2}, lightColour());
    } else if (s.separatorStyle != MenuLineNone) {
        penRectangle(p, line, s.separatorStyle, s.separatorColor, s.backColor);
    }
}

// The selection's edge and fill.
void paintSelection(QPainter &p, const ItemCells &cells, const MenuItem &item, const MenuStyle &s)
{
    // Starts with the whole item, bar included; the scope bits then move the left edge to the icon
    // cell or to 2 pixels before the text.
    Box S = cells.item;
    if (s.itemSelectScope & MenuSelectFromIcon)
        S.l = cells.icon.l;
    else if (s.itemSelectScope & MenuSelectFromCaption)
        S.l = cells.text.l - 2;
    // Items without an icon and check items start at the icon cell whatever was chosen above,
    // unless the scope equals MenuSelectFromIconAlways exactly; this is a comparison, not a bit
    // test.
    if (s.itemSelectScope != MenuSelectFromIconAlways && (item.icon.isNull() || item.type == MenuItemCheck))
        S.l = cells.icon.l;

    if (s.itemSelectEdgeStyle == MenuEdgeThinSunken || s.itemSelectEdgeStyle == MenuEdgeThinRaised)
        thinEdge(p, S, s.itemSelectEdgeStyle == MenuEdgeThinSunken);
    else if (s.itemSelectEdgeStyle != MenuLineNone)
        penRectangle(p, S, s.itemSelectEdgeStyle, s.itemSelectEdgeColor, s.backColor);

    // The fill is inset by one pixel even when no edge was drawn, so a rim of background then
    // remains around it.
    S = {S.l + 1, S.t + 1, S.r - 1, S.b - 1};
    const QColor &a = s.itemSelectFillStartColor, &b = s.itemSelectFillEndColor;
    if (s.itemSelectFillStyle == MenuFillSolid) {
        fill(p, S, a);
    } else if (s.itemSelectFillStyle == MenuFillLeftToRight) {
        for (int x = S.l; x < S.r; ++x)
            fill(p, {x, S.t, x + 1, S.b}, menuGradientColour(a, b, double(x - S.l) / (S.r - S.l + 1)));
    } else if (s.itemSelectFillStyle == MenuFillTopToBottom) {
        for (int y = S.t; y < S.b; ++y)
            fill(p, {S.l, y, S.r, y + 1}, menuGradientColour(a, b, double(y - S.t) / (S.b - S.t + 1)));
    }
}

// The icon of a selected normal item, in the icon style.
void paintSelectedIcon(QPainter &p, const ItemCells &cells, const MenuItem &item, const MenuStyle &s)
{
    const int iconX = cells.icon.l + 2;
    drawIcon(p, item.icon, iconX, roundHalfEven(cells.iconTop));
    // Leaves before the edge and the shadow, so an empty cell gets no frame and drawSilhouette
    // never receives a null icon.
    if (item.icon.isNull())
        return;
    if (s.itemIconStyle == MenuIconSunken || s.itemIconStyle == MenuIconRaised) {
        thinEdge(p, cells.icon, s.itemIconStyle == MenuIconSunken);
    } else if (s.itemIconStyle == MenuIconShadow) {
        // The grey shape goes down first and the coloured icon over it, two columns further left
        // and higher up, so the icon seems to float.
        drawSilhouette(p, item.icon, cells.icon.l + 3, roundHalfEven(cells.iconTop + 1), QColor(128, 128, 128));
        drawIcon(p, item.icon, cells.icon.l + 1, roundHalfEven(cells.iconTop - 1));
    }
}

} // namespace

void paintMenuItem(QPainter &p, const MenuItem &item, const QRect &rect, bool selected, int menuHeight,
                   const MenuStyle &s)
{
    const ItemCells cells = itemCells(rect, s);
    const Box &R = cells.item;
    const int W = s.leftBarWidth;
    const int iconX = cells.icon.l + 2;
    const int iconY = roundHalfEven(cells.iconTop);
    const bool isCheck = item.type == MenuItemCheck;
    // A check item shows its icon, which is its check mark, only while checked.
    const bool showIcon = !isCheck || (item.state & MenuStateChecked) != 0;

    // Must come before the bar: it begins at column W - 1, which is the bar's last column, and
    // would otherwise cover it.
    fill(p, {W - 1, R.t, R.r, R.b}, s.backColor);
    paintLeftBar(p, s, menuHeight);

    if (item.type == MenuItemSeparator) {
        paintSeparator(p, R, s);
        return;
    }
    // Tested before the selection, so a disabled item shows no highlight even when selected.
    if (item.state & MenuStateDisabled) {
        drawCaption(p, cells.text, item, s.itemTextDisabledColor);
        if (showIcon)
            drawIcon(p, item.icon, iconX, iconY, QIcon::Disabled);
        return;
    }
    if (selected) {
        paintSelection(p, cells, item, s);
        drawCaption(p, cells.text, item, s.itemTextSelectColor);
        // A check mark is drawn plainly under the selection; the icon styles apply to normal items
        // only.
        if (!isCheck)
            paintSelectedIcon(p, cells, item, s);
        else if (showIcon)
            drawIcon(p, item.icon, iconX, iconY);
        return;
    }
    // Without a bar this starts at column 0 and so clears the strip on the left that the first
    // fill did not reach.
    fill(p, {s.leftBarStyle != MenuFillNone ? W : 0, R.t, R.r, R.b}, s.backColor);
    drawCaption(p, cells.text, item, s.itemTextEnabledColor);
    if (showIcon)
        drawIcon(p, item.icon, iconX, iconY);
}

} // namespace wf
