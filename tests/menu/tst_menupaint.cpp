/*
 * Checks the measuring and painting of single menu items pixel by pixel, without opening a menu. A
 * test takes a preset style in fixed desktop colours, alters the fields it is about, and has
 * render paint one item onto a picture prefilled with a marker colour. The helpers then read
 * single pixels, the box around a colour or the leftmost drawn column. Etched lines and sunken
 * frames are compared with the application palette instead, because their colours are not part of
 * the style.
 */
#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "menutestkit.h"
#include "ui/widgets/fonts.h"
#include "ui/menu/menustyle.h"

using namespace menutest;
using wf::MenuItem;

namespace {

// A pixel that still has this colour after painting was left alone by the painting code, which
// iconStyles uses to check the ground beside a highlight.
const QColor untouched(250, 0, 250);

// Empty text gives the alias "sep" but does not make a separator; the type alone decides that.
// equalEndsMakeAPlainColour depends on it to highlight an item without a caption.
MenuItem item(const QString &text, int type = wf::MenuItemNormal, int state = 0, const QIcon &icon = QIcon())
{
    MenuItem it;
    it.alias = text.isEmpty() ? QStringLiteral("sep") : text;
    it.text = text;
    it.type = type;
    it.state = state;
    it.icon = icon;
    return it;
}

// Paints one item onto a picture of the menu's size that starts out in a colour no painting uses.
QImage render(const MenuItem &it, const QRect &r, bool selected, const wf::MenuStyle &s, int menuHeight = -1)
{
    // Without a given height the menu ends with the item: a rectangle at y = 19 of height 19 has
    // bottom 37, so the menu is 38 high.
    if (menuHeight < 0)
        menuHeight = r.bottom() + 1;
    // The picture begins at 0 even when the item does not, so coordinates in the picture equal
    // those of the menu. RGB32 has no alpha, which keeps pixel comparisons exact.
    QImage img(r.x() + r.width(), qMax(menuHeight, r.bottom() + 1), QImage::Format_RGB32);
    img.fill(untouched);
    QPainter p(&img);
    p.setFont(wf::menuFont(19));
    wf::paintMenuItem(p, it, r, selected, menuHeight, s);
    return img;
}

QColor at(const QImage &img, int x, int y) { return img.pixelColor(x, y); }
// Going through rgb() drops any alpha and yields a plain RGB colour, the form in which pixels are
// read back from the picture.
QColor paletteColour(QPalette::ColorRole role) { return QColor(QApplication::palette().color(role).rgb()); }

// Bounding box of the pixels of one colour.
QRect boxOf(const QImage &img, const QColor &c, const QRect &within)
{
    // Starts as a null rectangle and stays null if the colour is absent. Pixels at (2, 2) and (17,
    // 17) give QRect(2, 2, 16, 16); gaps inside the box do not show.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (img.pixelColor(x, y) == c)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Leftmost x in a row range whose pixel is not the given ground colour.
int leftmostInk(const QImage &img, const QRect &within, const QColor &ground)
{
    // Goes column by column, so the first hit has the smallest x whatever its row. The -1 for an
    // empty area fails a lower bound such as ink >= 23.
    for (int x = within.left(); x <= within.right(); ++x)
        for (int y = within.top(); y <= within.bottom(); ++y)
            if (img.pixelColor(x, y) != ground)
                return x;
    return -1;
}

} // namespace

// Each test paints its own pictures and shares no state with the others beyond the font
// substitutes, which must be installed before captions are measured or drawn.
class MenuPaintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { wf::installFontSubstitutes(); }
    void measuring_data();
    void measuring();
    void iconAndCaptionPlace_data();
    void iconAndCaptionPlace();
    void presetZeroHighlightAndSeparator();
    void neverHighlighted_data();
    void neverHighlighted();
    void checkItemShowsIconOnlyWhileChecked_data();
    void checkItemShowsIconOnlyWhileChecked();
    void highlightStart_data();
    void highlightStart();
    void leftToRightBarGradient();
    void equalEndsMakeAPlainColour_data();
    void equalEndsMakeAPlainColour();
    void iconStyles();
    void mnemonicIsUnderlinedNotShown();
};

// The sizes hold for the substitute fonts. The ampersand is counted in the width although it is
// not drawn: two full and four half characters take as much room as four full ones, 81. A
// separator is 6 high whatever m is given, here 19, while normal items take m as their height.
void MenuPaintTest::measuring_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("m");
    QTest::addColumn<QSize>("size");
    QTest::newRow("four characters") << "自动跟读" << wf::MenuItemCheck << 19 << QSize(81, 19);
    QTest::newRow("eight characters") << "增加朗读间隔时间" << wf::MenuItemNormal << 19 << QSize(142, 19);
    QTest::newRow("ampersand counts") << "退出(&X)" << wf::MenuItemNormal << 19 << QSize(81, 19);
    QTest::newRow("separator") << "" << wf::MenuItemSeparator << 19 << QSize(20, 6);
    QTest::newRow("taller bar") << "ab" << wf::MenuItemNormal << 20 << QSize(36, 20);
}

void MenuPaintTest::measuring()
{
    QFETCH(QString, caption);
    QFETCH(int, type);
    QFETCH(int, m);
    QFETCH(QSize, size);
    QCOMPARE(wf::measureMenuItem(item(caption, type), preset(0), m), size);
}

// The expected rows follow top + (m - 15) / 2 with halves going to the even number: m 20 at top 0
// gives 2.5 and so 2, at top 1 it gives 3.5 and so 4. Ordinary rounding up of halves would fail
// the first of these.
void MenuPaintTest::iconAndCaptionPlace_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("iconY");
    QTest::newRow("m 19") << 19 << 0 << 2;
    QTest::newRow("m 19, second row") << 19 << 19 << 21;
    QTest::newRow("m 20: 2.5 rounds down to even") << 20 << 0 << 2;
    QTest::newRow("m 20 at 1: 3.5 rounds up to even") << 20 << 1 << 4;
    QTest::newRow("m 21") << 21 << 0 << 3;
}

void MenuPaintTest::iconAndCaptionPlace()
{
    QFETCH(int, m);
    QFETCH(int, top);
    QFETCH(int, iconY);
    const QColor red(255, 0, 0);
    const wf::MenuStyle s = preset(0);
    const QRect r(0, top, 142, m);
    const QImage img = render(item("增加朗读次数", wf::MenuItemNormal, 0, plainIcon(red)), r, false, s);
    QCOMPARE(boxOf(img, red, r), QRect(2, iconY, 16, 16));
    // The caption begins at the caption cell, 23 pixels in; nothing else is drawn between.
    const QRect captionArea(19, top, r.width() - 19, m);
    const int ink = leftmostInk(img, captionArea, s.backColor);
    // The range leaves two pixels for the blank margin that a glyph may have on its left.
    QVERIFY2(ink >= 23 && ink <= 25, qPrintable(QString::number(ink)));
}

void MenuPaintTest::presetZeroHighlightAndSeparator()
{
    const wf::MenuStyle s = preset(0);
    const QColor hl = colours().highlight;
    const QRect r(0, 19, 142, 19);
    const QImage sel = render(item("课程选择"), r, true, s);
    // From the item's left edge to its right edge, frame and fill in the highlight colour.
    for (const QPoint &p : {QPoint(0, 19), QPoint(0, 37), QPoint(141, 19), QPoint(141, 37), QPoint(10, 28)})
        QCOMPARE(at(sel, p.x(), p.y()), hl);
    // A null box has left 0, so this also fails when no caption was painted in the selection
    // colour.
    QCOMPARE(boxOf(sel, colours().highlightText, r).left() >= 23, true);

    // An etched line two pixels below the separator's top, from x = 24.
    const QImage sep = render(item("", wf::MenuItemSeparator), QRect(0, 0, 142, 6), false, s);
    const QColor shadow = paletteColour(QPalette::Dark);
    const QColor light = paletteColour(QPalette::Light);
    // Pixels on both sides of the line's start and the one above it pin its place; the light row
    // directly beneath the dark one makes the etched look.
    QCOMPARE(at(sep, 23, 2), s.backColor);
    QCOMPARE(at(sep, 24, 2), shadow);
    QCOMPARE(at(sep, 141, 2), shadow);
    QCOMPARE(at(sep, 24, 3), light);
    QCOMPARE(at(sep, 24, 1), s.backColor);
}

void MenuPaintTest::neverHighlighted_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("height");
    QTest::newRow("separator") << wf::MenuItemSeparator << 0 << 6;
    QTest::newRow("disabled item") << wf::MenuItemNormal << wf::MenuStateDisabled << 19;
    QTest::newRow("disabled checked check item") << wf::MenuItemCheck << 10 << 19;
}

// Paints the same item with and without selection and expects identical pictures, so not even a
// frame or a changed text colour may give the selection away.
void MenuPaintTest::neverHighlighted()
{
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(int, height);
    const wf::MenuStyle s = preset(0);
    const QRect r(0, 0, 142, height);
    const MenuItem it = item(type == wf::MenuItemSeparator ? QString() : QStringLiteral("减少朗读次数"), type, state,
                             plainIcon(QColor(255, 0, 0)));
    const QImage on = render(it, r, true, s);
    QCOMPARE(on, render(it, r, false, s));
    QVERIFY(boxOf(on, colours().highlight, r).isNull());
    // Grey caption pixels prove that the disabled items were really painted; a separator has no
    // caption to look for.
    if (type != wf::MenuItemSeparator)
        QVERIFY(!boxOf(on, colours().greyText, r).isNull());
}

void MenuPaintTest::checkItemShowsIconOnlyWhileChecked_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("iconStyle");
    QTest::addColumn<bool>("shown");
    QTest::newRow("clear") << 0 << false << 0 << false;
    QTest::newRow("clear, highlighted") << 0 << true << 0 << false;
    QTest::newRow("checked") << 8 << false << 0 << true;
    QTest::newRow("checked, highlighted, no icon style") << 8 << true << 2 << true;
}

// An unchecked item must leave no red pixel, so its expected box is null, while a checked one
// shows the icon at its usual place even when highlighted with an icon style of 2.
void MenuPaintTest::checkItemShowsIconOnlyWhileChecked()
{
    QFETCH(int, state);
    QFETCH(bool, selected);
    QFETCH(int, iconStyle);
    QFETCH(bool, shown);
    const QColor red(255, 0, 0);
    wf::MenuStyle s = preset(0);
    s.itemIconStyle = iconStyle;
    const QRect r(0, 0, 142, 19);
    const QImage img = render(item("不显示日语", wf::MenuItemCheck, state, plainIcon(red)), r, selected, s);
    QCOMPARE(boxOf(img, red, r), shown ? QRect(2, 2, 16, 16) : QRect());
    // A check item never gets an icon frame: the icon cell's corners keep the item's own colours.
    const QColor corner = selected ? colours().highlight : s.backColor;
    QCOMPARE(at(img, 20, 17), corner);
}

// Scope 1 starts the highlight at 42, two pixels before the caption, but falls back to the icon
// cell at 21 for an item without an icon and for a check item, even a checked one. Scope 0 falls
// back in the same way without an icon; scope 4 does not.
void MenuPaintTest::highlightStart_data()
{
    // A one-colour bar of width 20 puts the icon cell at 21 and the caption at 44.
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("left");
    QTest::newRow("icon cell") << 2 << true << wf::MenuItemNormal << 21;
    QTest::newRow("caption, with icon") << 1 << true << wf::MenuItemNormal << 42;
    QTest::newRow("caption, no icon: icon cell") << 1 << false << wf::MenuItemNormal << 21;
    QTest::newRow("caption, check item: icon cell") << 1 << true << wf::MenuItemCheck << 21;
    QTest::newRow("item edge") << 0 << true << wf::MenuItemNormal << 19;
    QTest::newRow("item edge, no icon: icon cell") << 0 << false << wf::MenuItemNormal << 21;
    QTest::newRow("4: item edge even without icon") << 4 << false << wf::MenuItemNormal << 19;
}

void MenuPaintTest::highlightStart()
{
    QFETCH(int, scope);
    QFETCH(bool, hasIcon);
    QFETCH(int, type);
    QFETCH(int, left);
    wf::MenuStyle s = preset(0);
    s.leftBarStyle = 1;
    s.leftBarStartColor = QColor(0, 0, 128);
    s.itemSelectScope = scope;
    // The item starts left of the bar's edge so that "the item's left edge" is told apart from the cell.
    const QRect r(19, 0, 160, 19);
    const QIcon icon = hasIcon ? plainIcon(QColor(255, 0, 0)) : QIcon();
    // State 8 lets the check item show its icon, so its row tests the type and not a missing icon.
    const QImage img = render(item("课程选择", type, 8, icon), r, true, s);
    // The frame's top row, which no icon reaches.
    QCOMPARE(boxOf(img, colours().highlight, QRect(0, 0, r.right() + 1, 1)), QRect(left, 0, 179 - left, 1));
}

void MenuPaintTest::leftToRightBarGradient()
{
    wf::MenuStyle s = preset(0);
    s.leftBarStyle = 2;
    s.leftBarStartColor = Qt::white;
    s.leftBarEndColor = Qt::black;
    // The whole bar is painted with every item, over the menu's whole height.
    const QImage img = render(item("课程选择"), QRect(0, 19, 100, 19), false, s, 57);
    for (int y : {0, 25, 56}) {
        QCOMPARE(at(img, 0, y), QColor(255, 255, 255));
        // The step is 255 / 20 = 12.75 per column with the fraction cut off: 242.25 becomes 242
        // and, in column 19, 12.75 becomes 12. The last column therefore stops short of the end
        // colour.
        QCOMPARE(at(img, 1, y), QColor(242, 242, 242));
        QCOMPARE(at(img, 19, y), QColor(12, 12, 12));
    }
    QCOMPARE(at(img, 20, 25), s.backColor);
}

void MenuPaintTest::equalEndsMakeAPlainColour_data()
{
    QTest::addColumn<int>("barStyle");
    QTest::addColumn<int>("fillStyle");
    QTest::newRow("bar left to right") << 2 << 0;
    QTest::newRow("bar top to bottom") << 3 << 0;
    QTest::newRow("highlight left to right") << 0 << 2;
    QTest::newRow("highlight top to bottom") << 0 << 3;
}

// Covers gradients whose two ends are the same, where there is no colour difference to spread and
// the area must still be filled.
void MenuPaintTest::equalEndsMakeAPlainColour()
{
    QFETCH(int, barStyle);
    QFETCH(int, fillStyle);
    const QColor c(90, 140, 30);
    wf::MenuStyle s = preset(0);
    s.leftBarStyle = barStyle;
    s.leftBarStartColor = s.leftBarEndColor = c;
    s.itemSelectFillStyle = fillStyle;
    s.itemSelectFillStartColor = s.itemSelectFillEndColor = c;
    s.itemSelectEdgeStyle = 5;
    const QRect r(0, 0, 120, 19);
    // The bar rows paint unselected and the highlight rows selected, so a highlight cannot cover
    // the bar under test. The empty caption puts no ink into the area.
    const QImage img = render(item(""), r, fillStyle != 0, s, 38);
    // The bar is expected over the full menu height of 38, the highlight without its outermost
    // pixels, which belong to the edge.
    const QRect area = barStyle ? QRect(0, 0, 20, 38) : QRect(1, 1, 118, 17);
    QCOMPARE(boxOf(img, c, area), area);
}

void MenuPaintTest::iconStyles()
{
    const QColor red(255, 0, 0);
    const QRect r(0, 0, 142, 19);
    const MenuItem it = item("退出(&X)", wf::MenuItemNormal, 0, plainIcon(red));
    wf::MenuStyle s = preset(0);
    // Starting the highlight at the caption leaves the icon cell free, so its shadow and frame can
    // be read there.
    s.itemSelectScope = 1;

    s.itemIconStyle = 3;   // grey silhouette one down and right, icon one up and left
    QImage img = render(it, r, true, s);
    // The icon normally covers 2 to 17 both ways. Moved up and left it covers 1 to 16 and its
    // silhouette 3 to 18, so (18, 18) can be hit by the silhouette alone and (1, 1) by the icon
    // alone.
    QCOMPARE(at(img, 18, 18), QColor(128, 128, 128));
    QCOMPARE(at(img, 1, 1), red);
    // Left of the highlight a selected item leaves the bar's place to the menu's own ground.
    QCOMPARE(at(img, 0, 0), untouched);

    s.itemIconStyle = 1;   // thin sunken frame around the icon cell (0 .. 19)
    img = render(it, r, true, s);
    QCOMPARE(at(img, 0, 0), paletteColour(QPalette::Dark));
    QCOMPARE(at(img, 19, 18), paletteColour(QPalette::Light));

    s.itemIconStyle = 1;   // without selection no frame
    img = render(it, r, false, s);
    // An unselected item fills this corner with the menu's back colour, in contrast to the
    // untouched ground of the selected one above.
    QCOMPARE(at(img, 0, 0), s.backColor);
}

void MenuPaintTest::mnemonicIsUnderlinedNotShown()
{
    // "退出(&X)" is drawn as "退出(X)" with X underlined: no wider than that (an "&" would add a
    // whole character), but not the same picture.
    const wf::MenuStyle s = preset(0);
    const QRect r(0, 0, 142, 19);
    const QColor text = s.itemTextEnabledColor;
    const QImage marked = render(item("退出(&X)"), r, false, s);
    const QImage plain = render(item("退出(X)"), r, false, s);
    const QRect markedBox = boxOf(marked, text, r), plainBox = boxOf(plain, text, r);
    QCOMPARE(markedBox.left(), plainBox.left());
    // Three pixels of slack allow for an underline that reaches a little past the X. A drawn
    // ampersand would widen the box by more than that.
    QVERIFY2(qAbs(markedBox.width() - plainBox.width()) <= 3,
             qPrintable(QStringLiteral("%1 / %2").arg(markedBox.width()).arg(plainBox.width())));
    // The underline must make some difference; without this check, dropping the marker altogether
    // would pass.
    QVERIFY(marked != plain);
}

QTEST_MAIN(MenuPaintTest)
#include "tst_menupaint.moc"
