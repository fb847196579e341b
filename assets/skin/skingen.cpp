// Draws the skin: every window's background, the faces of its skinned buttons and its extra
// pictures, and copies the window descriptions next to them.
//   skin_generator <output folder>
// One calm style: cream paper, soft blue and teal panels, rounded corners, dark navy text.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

#include "ui/widgets/fonts.h"
#include "ui/skin/skincolours.h"
#include "ui/skin/skinform.h"

namespace {

// The run is driven by the window descriptions built into the program as resources: main copies
// each one out, loads it as a form, draws the form's background and then its buttons, once per
// state. The form's name selects the background drawer, while a button's name, size and form
// select its face. The drawers share a few painting helpers and the colours below, and take many
// places from the form, so picture and description have to agree. Pictures leave through save,
// which counts failed writes instead of stopping; the exit status comes from that count.
const QColor cream(0xF6, 0xF1, 0xE4);
const QColor paper(0xFC, 0xFA, 0xF4);
const QColor navy(0x24, 0x41, 0x5A);
const QColor teal(0x2F, 0x74, 0x78);
const QColor tealLight(0x5F, 0xA3, 0x9E);
const QColor mist(0xDC, 0xE8, 0xEF);
const QColor line(0xB9, 0xCB, 0xD2);
const QColor warm(0xF0, 0xA8, 0x4E);

// Set once in main before the first save; save puts the slash between this and the file name.
QString outDir;
// Failed copies, failed saves and forms with a problem all add up here, so one run reports them
// together and main turns any of them into exit status 1.
int failures = 0;

// QImage::save picks the picture format from the suffix of the file name, so the names in the
// window descriptions decide it. A failure is printed and counted, and the run goes on with the
// next picture.
void save(const QImage &img, const QString &file)
{
    if (!img.save(outDir + QLatin1Char('/') + file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ++failures;
    }
}

// The family asked for is a Chinese sans-serif face. main calls installFontSubstitutes before
// anything is drawn, so fonts must not be made earlier, for instance in a constant at file level.
QFont sans(double points, bool bold = false)
{
    return wf::cjkFont(QStringLiteral("黑体"), points, bold);
}

QFont serif(double points, bool bold = false)
{
    return wf::cjkFont(QStringLiteral("宋体"), points, bold);
}

// A new QImage holds undefined pixels, so the fill is needed even where a gradient later covers
// everything. Button faces rely on the transparent default for the area outside their rounded
// corners.
QImage canvas(QSize size, const QColor &fill = Qt::transparent)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// Takes the top left corner of the line of text, while drawText wants the baseline, hence the
// added ascent: at y = 14 with an ascent of 30 the baseline lies at 44. A change of font size
// therefore keeps the top of the text in place.
void text(QPainter &p, QPointF topLeft, const QString &s, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), s);
}

// Wraps at the box's width and also honours a line break inside the string, which tileFace uses
// for long labels. Text that does not fit the box is clipped to it.
void centred(QPainter &p, const QRectF &box, const QString &s, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, s);
}

// The half pixel inset puts the centre of the 1 pixel border in the middle of a pixel row, so that
// the border is sharp and stays inside r: an edge at x = 20 is stroked around 20.5 and covers 20
// to 21. The pen and brush set here stay on the painter afterwards.
void card(QPainter &p, const QRectF &r, const QColor &fill, const QColor &border, double radius = 10)
{
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The window's paper with a rounded outline; outside the corners the key colour.
QImage roundedWindow(QSize size, int corner, const QColor &fill)
{
    // The whole image starts in the key colour and the outline is filled over it, so only the
    // corners keep that colour.
    QImage img = canvas(size, wf::skincolour::key);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The corner argument is the diameter of the rounding, not its radius: 28 gives a radius of
    // 14, and 8 gives 4.
    outline.addRoundedRect(QRectF(0, 0, size.width(), size.height()), corner / 2.0, corner / 2.0);
    p.fillPath(outline, fill);
    // The pen is centred on the image's edge, so along the straight sides only the inner one of
    // its 2 pixels is visible; at the corners the full width shows.
    p.setPen(QPen(teal, 2));
    p.drawPath(outline);
    return img;
}

// ---- button faces ---------------------------------------------------------------------------

enum class Face { Up, Over, Disabled, Pressed };

// The order of the fields matters, because the palettes below are initialised by position: the two
// ends of the gradient, then the outline, then the colour of the label.
struct Palette {
    QColor top, bottom, border, ink;
};

// Derives the colours of one state from the button's normal ones. Up falls through to the default
// and returns them unchanged, and Disabled ignores them, so disabled buttons of every palette
// share the same greys.
Palette paletteFor(Face face, const Palette &base)
{
    switch (face) {
    case Face::Over:
        // lighter(112) raises the HSV value by 12 percent; where that would pass the maximum, Qt
        // takes the excess off the saturation. The top of warmButton is already at the maximum and
        // only slightly saturated, so it becomes plain white.
        return {base.top.lighter(112), base.bottom.lighter(112), warm, base.ink};
    case Face::Pressed:
        // The pressed look is built from the border colour, which is much darker than the face,
        // and so needs white ink. For blueButton, whose border has an HSV value of 168, the
        // gradient starts at 210 and ends at 168, with an outline at about 134.
        return {base.border.lighter(125), base.border, base.border.darker(125), Qt::white};
    case Face::Disabled:
        return {QColor(0xEC, 0xEC, 0xEA), QColor(0xDA, 0xDA, 0xD8), QColor(0xB8, 0xB8, 0xB8),
                QColor(0x9A, 0x9A, 0x9A)};
    default:
        return base;
    }
}

// The gradient runs from the top edge of r to its bottom edge whatever the height, so the same
// palette suits buttons of all sizes.
void roundedFace(QPainter &p, QRectF r, double radius, const Palette &c, double borderWidth)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, borderWidth));
    p.setBrush(g);
    // Half of a stroke lies outside its path. Pulling the path in by that half, 1 pixel for a
    // border of 2, keeps the whole border within r; at the image's edge it would otherwise be cut
    // off.
    const double h = borderWidth / 2;
    p.drawRoundedRect(r.adjusted(h, h, -h, -h), radius, radius);
}

// A tall tile: a round badge with a glyph above the label.
QImage tileFace(QSize size, const QString &label, const QString &glyph, const Palette &base, Face face)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette c = paletteFor(face, base);
    roundedFace(p, QRectF(0, 0, size.width(), size.height()), 10, c, face == Face::Over ? 2.0 : 1.2);
    // The badge is limited by whichever side is shorter in proportion. For an 80 by 120 tile it is
    // min(40, 50.4) = 40 wide, placed at x = 20 and y = 12, and the label box then runs from y =
    // 54 to 117.
    const double d = qMin(size.width() * 0.5, size.height() * 0.42);
    const QRectF badge((size.width() - d) / 2, size.height() * 0.1, d, d);
    p.setPen(Qt::NoPen);
    // The white is partly transparent, so the tile's gradient shows through the badge; the
    // disabled grey is opaque.
    p.setBrush(face == Face::Disabled ? QColor(0xC8, 0xC8, 0xC8) : QColor(255, 255, 255, 200));
    p.drawEllipse(badge);
    centred(p, badge, glyph, serif(d * 0.36, true), face == Face::Disabled ? c.ink : base.border);
    const QRectF labelBox(3, badge.bottom() + 2, size.width() - 6, size.height() - badge.bottom() - 5);
    const double pts = size.width() < 100 ? 10 : 14;
    // Long names go on two even lines rather than breaking before the last character.
    QString shown = label;
    // Only narrow tiles are split, and only from five characters on. An odd length puts the extra
    // character on the second line: five become two and three.
    if (size.width() < 100 && label.size() > 4)
        shown = label.left(label.size() / 2) + QLatin1Char('\n') + label.mid(label.size() / 2);
    centred(p, labelBox, shown, sans(pts, true), c.ink);
    return img;
}

// A plain rounded button with a centred label.
QImage pillFace(QSize size, const QString &label, const Palette &base, Face face, double points)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette c = paletteFor(face, base);
    roundedFace(p, QRectF(0, 0, size.width(), size.height()), qMin(8.0, size.height() / 2.0), c,
                face == Face::Over ? 1.6 : 1.0);
    // The box is one pixel shorter than the button, which lifts the label by half a pixel.
    centred(p, QRectF(0, 0, size.width(), size.height() - 1), label, sans(points, true), c.ink);
    return img;
}

// A round badge (exercise buttons): a circle, or a rounded square for wide buttons.
QImage badgeFace(QSize size, const QString &label, const Palette &base, Face face)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette c = paletteFor(face, base);
    // The inset leaves room for the outer half of the border, which is widest, 2.2, under the
    // pointer.
    const QRectF r(1, 1, size.width() - 2, size.height() - 2);
    // The centre of the gradient sits at 30 percent of the height instead of the middle, so the
    // light appears to fall from above.
    QRadialGradient g(r.center().x(), r.top() + r.height() * 0.3, r.width() * 0.75);
    g.setColorAt(0, c.top);
    g.setColorAt(1, c.bottom);
    p.setPen(QPen(c.border, face == Face::Over ? 2.2 : 1.4));
    p.setBrush(g);
    // Sides that differ by up to 8 pixels still count as round: 60 by 54 gives an ellipse, while
    // 90 by 40 gives a rounded rectangle with a radius of 12.
    if (qAbs(size.width() - size.height()) <= 8)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, size.height() * 0.3, size.height() * 0.3);
    // Low buttons get the smallest type whatever their label; on the others a label of three or
    // more characters gets 11 points instead of 13.
    const double pts = size.height() < 40 ? 9 : (label.size() > 2 ? 11 : 13);
    centred(p, r, label, sans(pts, true), c.ink);
    return img;
}

// The small title-bar and setter buttons: a symbol on a round or square button.
QImage symbolFace(QSize size, const QString &symbol, const Palette &base, Face face, bool round)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette c = paletteFor(face, base);
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    p.setPen(QPen(c.border, 1));
    // The face is flat: only the palette's top colour is used. Under the pointer that colour has
    // already been lightened by paletteFor and is lightened a second time here, since a small
    // button has little other room to show the change.
    p.setBrush(face == Face::Over ? c.top.lighter(115) : c.top);
    if (round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 3, 3);
    // Draw the symbol as lines so that it sits in the middle at these small sizes.
    p.setPen(QPen(c.ink, size.width() < 16 ? 1.6 : 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF m = r.center();
    // Half the length of a stroke: on a button 16 pixels wide it is 3.84, so a bar spans 7.68
    // pixels plus its round caps.
    const double a = size.width() * 0.24;
    // The hyphen and the en dash give the same bar; the plus adds the upright to it.
    if (symbol == QLatin1String("+") || symbol == QLatin1String("-") || symbol == QStringLiteral("–")) {
        p.drawLine(QPointF(m.x() - a, m.y()), QPointF(m.x() + a, m.y()));
        if (symbol == QLatin1String("+"))
            p.drawLine(QPointF(m.x(), m.y() - a), QPointF(m.x(), m.y() + a));
    } else if (symbol == QStringLiteral("×")) {
        p.drawLine(QPointF(m.x() - a, m.y() - a), QPointF(m.x() + a, m.y() + a));
        p.drawLine(QPointF(m.x() - a, m.y() + a), QPointF(m.x() + a, m.y() - a));
    } else {
        // Any other symbol is set as text. Raising only the top of the box by one pixel moves the
        // text up by half a pixel.
        centred(p, r.adjusted(0, -1, 0, 0), symbol, sans(9, true), c.ink);
    }
    return img;
}

// These palettes copy teal and navy, and constants of one source file are initialised from top to
// bottom, so they must stay below those two.
const Palette tealButton{QColor(0xE6, 0xF2, 0xF0), QColor(0xC2, 0xDE, 0xDA), teal, navy};
const Palette blueButton{QColor(0xEE, 0xF4, 0xFA), QColor(0xCB, 0xDC, 0xEC), QColor(0x4A, 0x78, 0xA8), navy};
const Palette warmButton{QColor(0xFF, 0xF4, 0xE2), QColor(0xF5, 0xD9, 0xAE), QColor(0xC0, 0x80, 0x30), navy};
// Top and bottom are equal here and in exitButton, since symbolFace, which draws the buttons using
// them, reads only the top.
const Palette titleButton{QColor(0xE8, 0xF3, 0xF2), QColor(0xE8, 0xF3, 0xF2), QColor(0xFF, 0xFF, 0xFF), teal};
const Palette exitButton{QColor(0xF8, 0xE4, 0xE0), QColor(0xF8, 0xE4, 0xE0), QColor(0xFF, 0xFF, 0xFF), QColor(0xA0, 0x30, 0x28)};
const Palette nightButton{QColor(0x3C, 0x6E, 0x8E), QColor(0x1E, 0x3E, 0x58), QColor(0x9C, 0xC8, 0xDC), Qt::white};

// The face drawer of one button of one form.
QImage drawFace(const QString &form, const wf::SkinForm::Button &b, Face face)
{
    // The tests below go from the most specific to the most general, and the first match decides,
    // so their order is part of the rule. A button that matches none of them ends as a pill.
    const QSize size = b.geometry.size();
    const QString &n = b.name;
    // A button listed here becomes a tile with this glyph in its badge, in whichever form it
    // stands. The match is on the whole name, index included, so a new tile needs its own entry.
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("mianbtn(0)"), QStringLiteral("词")}, {QStringLiteral("mianbtn(1)"), QStringLiteral("日")},
        {QStringLiteral("mianbtn(2)"), QStringLiteral("义")}, {QStringLiteral("mianbtn(3)"), QStringLiteral("音")},
        {QStringLiteral("mianbtn(4)"), QStringLiteral("A")}, {QStringLiteral("mianbtn(5)"), QStringLiteral("B")},
        {QStringLiteral("mianbtn(6)"), QStringLiteral("♪")}, {QStringLiteral("mianbtn(7)"), QStringLiteral("写")},
        {QStringLiteral("mianbtn(8)"), QStringLiteral("◎")}, {QStringLiteral("mianbtn(9)"), QStringLiteral("复")},
        {QStringLiteral("startbtn(0)"), QStringLiteral("学")},
        {QStringLiteral("startbtn(1)"), QStringLiteral("读")}};
    if (glyphs.contains(n)) {
        const bool exercise = n == QLatin1String("mianbtn(4)") || n == QLatin1String("mianbtn(5)")
            || n == QLatin1String("mianbtn(6)");
        const bool play = n == QLatin1String("mianbtn(7)") || n == QLatin1String("mianbtn(8)") || n == QLatin1String("mianbtn(9)")
            || n == QLatin1String("startbtn(1)");
        // The exercise colour is tested first, then the play colour; a tile in neither group is
        // teal.
        return tileFace(size, b.label, glyphs.value(n), exercise ? blueButton : play ? warmButton : tealButton, face);
    }
    // These names have to be tested before the width below, because a narrow button that reaches
    // that test gets a square face instead of a round one.
    if (n == QLatin1String("helpbtn") || n == QLatin1String("Minimize") || n == QLatin1String("shezhibtn"))
        return symbolFace(size, b.label, titleButton, face, true);
    if (n == QLatin1String("exitbtn"))
        return symbolFace(size, b.label, exitButton, face, true);
    // Too narrow for a label in a pill or badge. Testing this before the form also gives the small
    // buttons of the game, practice and dictation windows a symbol face.
    if (size.width() <= 16)
        return symbolFace(size, b.label, blueButton, face, false);
    if (form == QLatin1String("gamepic"))
        return badgeFace(size, b.label, nightButton, face);
    // The name is searched for a part here, so a longer name that contains it is warm as well.
    if (form == QLatin1String("ceshipic") || form == QLatin1String("tingxiepic"))
        return badgeFace(size, b.label, n.contains(QLatin1String("jiaojuan")) ? warmButton : blueButton, face);
    // The results window's ways to keep a run the history could not take stand out.
    const bool keepRun = n == QLatin1String("chongshibtn") || n == QLatin1String("lingcunbtn");
    // The maker's save, and the course dialog's way into the maker, likewise.
    const bool warm = keepRun || (form == QLatin1String("maker") && n == QLatin1String("baocunbtn"))
                      || (form == QLatin1String("kcxz") && n == QLatin1String("btn(3)"));
    // Warm wins over blue, and whatever is neither is teal. In the course dialog btn(3) is
    // therefore warm and btn(2) blue. Buttons lower than 30 pixels take 9 point type.
    return pillFace(size, b.label,
                    warm ? warmButton : n == QLatin1String("btn(2)") || n == QLatin1String("guanbibtn") ? blueButton : tealButton,
                    face, size.height() < 30 ? 9 : 12);
}

// ---- backgrounds -----------------------------------------------------------------------------

void fernSprig(QPainter &p, QPointF base, double length, double angle, const QColor &color)
{
    // From here on the origin is the foot of the stem and up is negative y, so an angle of 0
    // stands upright and a positive one leans to the right. The matching restore also gives the
    // caller back its pen and brush.
    p.save();
    p.translate(base);
    p.rotate(angle);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -length));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Seven pairs of leaves, shrinking towards the tip. With a length of 120 the first pair sits
    // 15 above the foot and is about 23.5 long; the last sits at 105 and is about 5.9 long. The
    // stem's last eighth stays bare.
    for (int i = 1; i <= 7; ++i) {
        const double y = -length * i / 8.0;
        const double leaf = length * 0.22 * (1.0 - i / 9.0);
        // The side is the sign of every x below, so one outline serves for both the left and the
        // right leaf.
        for (int side : {-1, 1}) {
            QPainterPath pth;
            pth.moveTo(0, y);
            // One curve goes out to the leaf's tip and the next comes back below it to the same
            // point on the stem, which closes the shape for filling.
            pth.quadTo(side * leaf * 0.6, y - leaf * 0.5, side * leaf, y - leaf * 0.15);
            pth.quadTo(side * leaf * 0.5, y + leaf * 0.15, 0, y);
            p.drawPath(pth);
        }
    }
    p.restore();
}

// Only the size is taken from the form; the sprigs, the texts and the line stand at fixed pixels,
// so a change of the window's layout has to be followed here by hand.
QImage startBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = canvas(size, cream);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0xE4, 0xF0, 0xEE));
    sky.setColorAt(1, cream);
    p.fillRect(img.rect(), sky);
    p.setPen(QPen(teal, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 2 pixel pen, so that the whole frame is visible.
    p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    // A sprig's tip follows from its foot, length and angle: this one leans 12 degrees and ends
    // near (417, 79). The colour is translucent, so where this sprig and the next overlap both
    // show.
    fernSprig(p, QPointF(392, 196), 120, 12, QColor(0x5F, 0xA3, 0x9E, 150));
    fernSprig(p, QPointF(360, 200), 84, -18, QColor(0x2F, 0x74, 0x78, 120));
    text(p, QPointF(20, 14), QStringLiteral("Wordfern"), serif(24, true), teal);
    text(p, QPointF(22, 56), QStringLiteral("欢迎！选择今天的学习方式："), sans(11), navy);
    p.setPen(QPen(line, 1));
    p.drawLine(QPointF(20, 86), QPointF(300, 86));
    return img;
}

// Frames and cards come from the form's bands and places, but headings and small labels are at
// fixed pixels. Moving a band in the description moves its card and not the words on it.
QImage mainBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 28, cream);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Title band, clipped to the rounded outline.
    QPainterPath outline;
    // One pixel inside the window's edge with a radius of 13, to match the outer 14 that a corner
    // of 28 gives. This keeps the band off the key coloured corners and off the visible border.
    outline.addRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 13, 13);
    p.setClipPath(outline);
    QLinearGradient band(0, 0, 0, 34);
    band.setColorAt(0, QColor(0x3C, 0x86, 0x88));
    band.setColorAt(1, teal);
    p.fillRect(QRectF(form.band(QStringLiteral("titleband"))), band);
    // The clip serves the title band only; everything after it is placed by its own rectangle.
    p.setClipping(false);
    text(p, QPointF(22, 5), QStringLiteral("Wordfern"), serif(14, true), Qt::white);
    text(p, QPointF(120, 9), QStringLiteral("日语单词训练"), sans(9), QColor(0xDD, 0xF0, 0xEE));

    // Mode column.
    card(p, QRectF(form.band(QStringLiteral("modecolumn"))), mist, line, 14);
    const QFont head = sans(10, true);
    const QColor headInk(0x3E, 0x62, 0x7C);
    text(p, QPointF(50, 62), QStringLiteral("记忆单词"), head, headInk);
    text(p, QPointF(50, 350), QStringLiteral("练习与听写"), head, headInk);
    text(p, QPointF(50, 600), QStringLiteral("游戏与复习"), head, headInk);
    p.setPen(QPen(line, 1));
    // Each line lies 18 pixels below the top of its heading: 62, 350 and 600 above give 80, 368
    // and 618. The two sets have to be moved together.
    for (double y : {80.0, 368.0, 618.0})
        p.drawLine(QPointF(48, y), QPointF(208, y));

    // Title area and content card.
    card(p, QRectF(form.band(QStringLiteral("titlecard"))), paper, line, 8);
    card(p, QRectF(form.place(QStringLiteral("content"))), paper, line, 12);
    // Word list area.
    const QRect list = form.place(QStringLiteral("Picture2"));
    // The card is 4 pixels larger than the list on every side and so shows as a frame once the
    // exact place is filled over it.
    card(p, QRectF(list.adjusted(-4, -4, 4, 4)), QColor(0xE6, 0xEC, 0xE8), line, 6);
    p.fillRect(list, QColor(0xF3, 0xF4, 0xEC));
    text(p, QPointF(290, 100), QStringLiteral("单词列表 · 单击朗读"), sans(9), headInk);
    // Reading controls row.
    const QRect setters = form.place(QStringLiteral("controlframe0"));
    p.fillRect(setters, QColor(0xEC, 0xEC, 0xEC));
    p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1));
    p.drawRect(QRectF(setters).adjusted(-0.5, -0.5, 0.5, 0.5));
    const QFont small = serif(10.5);
    text(p, QPointF(752, 553), QStringLiteral("朗读"), small, navy);
    text(p, QPointF(832, 553), QStringLiteral("次"), small, navy);
    text(p, QPointF(856, 553), QStringLiteral("间隔"), small, navy);
    text(p, QPointF(944, 553), QStringLiteral("秒"), small, navy);
    // Reading strip.
    const QRect word = form.place(QStringLiteral("fayinframe"));
    // Framed like the word list: the larger card first, then the flat fill of the place itself.
    card(p, QRectF(word.adjusted(-4, -4, 4, 4)), QColor(0x7F, 0xB4, 0xCC), QColor(0x6E, 0x9E, 0xB6), 8);
    p.fillRect(word, QColor(0x9B, 0xCB, 0xDF));
    return img;
}

// Unlike roundedWindow, this leaves no key colour: the image is paper up to its square corners,
// and the rounding is only a line drawn on it.
QImage panelBase(QSize size)
{
    QImage img = canvas(size, paper);
    QPainter p(&img);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 12, 12);
    return img;
}

QImage reviewBackground(const wf::SkinForm &form)
{
    QImage img = panelBase(form.size());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is derived from the text's place, 12 pixels wider at each side and 8 taller above
    // and below, so it follows when the text is moved.
    card(p, QRectF(form.place(QStringLiteral("duetext")).adjusted(-12, -8, 12, 8)), wf::skincolour::lightCard, line, 8);
    card(p, QRectF(form.band(QStringLiteral("exercisecard"))), QColor(0xF0, 0xF4, 0xFA), line, 8);
    p.setPen(QPen(line, 1));
    p.drawLine(QPointF(48, 212), QPointF(696, 212));
    text(p, QPointF(112, 560), QStringLiteral("答对记为“想起来了”，答错记为“忘了”；听读不计入复习。"), sans(9), QColor(0x5A, 0x70, 0x80));
    return img;
}

QImage practiceBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = panelBase(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont label = serif(10.5, true);
    // Options row.
    const QColor optionBand = wf::skincolour::optionBand;
    // The outline is the band's own colour darkened, so changing the shared option colour changes
    // both here and in the dictation window.
    card(p, QRectF(form.band(QStringLiteral("optionband"))), optionBand, optionBand.darker(115), 8);
    text(p, QPointF(154, 71), QStringLiteral("显示答案"), label, Qt::white);
    text(p, QPointF(330, 71), QStringLiteral("自动下一题"), label, Qt::white);
    text(p, QPointF(426, 71), QStringLiteral("打乱顺序"), label, Qt::white);
    // Question.
    text(p, QPointF(112, 118), QStringLiteral("题目"), sans(10, true), navy);
    card(p, QRectF(form.band(QStringLiteral("promptband"))), QColor(97, 117, 188), QColor(97, 117, 188).darker(120), 6);
    // Options card.
    card(p, QRectF(form.band(QStringLiteral("optioncard"))), QColor(0xF0, 0xF4, 0xFA), line, 8);
    // Counters.
    card(p, QRectF(form.band(QStringLiteral("countercard"))), wf::skincolour::lightCard, line, 8);
    const QFont count = serif(12);
    text(p, QPointF(624, 248), QStringLiteral("第"), count, navy);
    text(p, QPointF(684, 248), QStringLiteral("题"), count, navy);
    text(p, QPointF(624, 280), QStringLiteral("共"), count, navy);
    text(p, QPointF(684, 280), QStringLiteral("题"), count, navy);
    text(p, QPointF(112, 560), QStringLiteral("选中答案后立即判断对错；全部做完后请交卷查看成绩。"), sans(9), QColor(0x5A, 0x70, 0x80));
    return img;
}

QImage dictationBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = panelBase(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont label = serif(10.5, true);
    const QColor band = wf::skincolour::optionBand;
    card(p, QRectF(form.band(QStringLiteral("optionband"))), band, band.darker(115), 8);
    text(p, QPointF(168, 67), QStringLiteral("显示答案"), label, Qt::white);
    text(p, QPointF(345, 67), QStringLiteral("自动下一个"), label, Qt::white);
    text(p, QPointF(441, 67), QStringLiteral("打乱顺序"), label, Qt::white);
    // Hint switches row and hints.
    card(p, QRectF(form.band(QStringLiteral("switchband"))), wf::skincolour::lightCard, line, 8);
    card(p, QRectF(form.band(QStringLiteral("hintband"))), QColor(0x3F, 0x62, 0x80), QColor(0x2E, 0x4C, 0x66), 8);
    // The description numbers the bullets from 0, so it has to hold hintbullet(0) and
    // hintbullet(1).
    for (int i = 0; i < 2; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(warm);
        p.drawEllipse(QRectF(form.band(QStringLiteral("hintbullet(%1)").arg(i))));
    }
    // Input area.
    card(p, QRectF(form.band(QStringLiteral("inputcard"))), QColor(0xF0, 0xF4, 0xFA), line, 8);
    p.setPen(QPen(QColor(0x4A, 0x78, 0xA8), 1));
    p.setBrush(Qt::white);
    // The half pixel inset keeps the 1 pixel outline sharp and inside the band, as in card.
    p.drawRoundedRect(QRectF(form.band(QStringLiteral("inputbox"))).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Counters.
    card(p, QRectF(form.band(QStringLiteral("countercard"))), wf::skincolour::lightCard, line, 8);
    const QFont count = serif(12);
    text(p, QPointF(606, 248), QStringLiteral("当前"), count, navy);
    text(p, QPointF(606, 280), QStringLiteral("总数"), count, navy);
    return img;
}

// The order of painting matters in this picture: posts over the rail, rings over the posts, and
// the plates for the options over the rings.
QImage gameBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = canvas(size, QColor(0x16, 0x2A, 0x3A));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1B, 0x33, 0x48));
    sky.setColorAt(0.7, QColor(0x24, 0x4A, 0x5A));
    sky.setColorAt(1, QColor(0x1A, 0x34, 0x3E));
    p.fillRect(img.rect(), sky);
    // Prompt strip (black, as the prompt box) and the shuffle box's place.
    card(p, QRectF(form.band(QStringLiteral("promptstrip"))), wf::skincolour::gameBoard, QColor(0x5F, 0xA3, 0x9E), 8);
    card(p, QRectF(form.band(QStringLiteral("shufflecard"))), wf::skincolour::gameBoard, QColor(0x5F, 0xA3, 0x9E), 8);
    // The range: a wooden rail and four targets.
    p.fillRect(QRectF(form.band(QStringLiteral("rail"))), QColor(0x6B, 0x4E, 0x32));
    for (int i = 0; i < 4; ++i) {
        // Everything belonging to one target but its plate is placed from this rectangle: the
        // rings from its centre, the post from its left edge.
        const QRectF t(form.place(QStringLiteral("gmxuantext(%1)").arg(i)));
        const double x = t.x();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6B, 0x4E, 0x32));
        // The post is 9 wide and starts 56 from the left, so its middle is at 60.5, the centre of
        // a place 121 wide; another width needs another offset. Its height is fixed at 300 to 332.
        // Being drawn before the rings, it is hidden wherever they overlap.
        p.drawRect(QRectF(x + 56, 300, 9, 32));
        const QPointF c = t.center();
        const QColor rings[] = {QColor(0xE8, 0xE2, 0xD0), QColor(0x2F, 0x74, 0x78), QColor(0xE8, 0xE2, 0xD0),
                                QColor(0x1E, 0x3E, 0x58)};
        for (int ring = 0; ring < 4; ++ring) {
            // The radii are 52, 41, 30 and 19. The largest has to come first, since each smaller
            // disc covers the middle of the one before and leaves a ring 11 wide.
            const double r = 52 - ring * 11;
            p.setBrush(rings[ring]);
            p.drawEllipse(c, r, r);
        }
        p.setBrush(QColor(0xC0, 0x50, 0x40));
        p.drawEllipse(c, 8, 8);
        // A dark plate across the middle so that white option text reads on the target.
        p.setBrush(QColor(0x10, 0x22, 0x30, 215));
        // The plate has a place of its own in the form, separate from the one that positions the
        // rings.
        p.drawRoundedRect(QRectF(form.place(QStringLiteral("gmxianshi(%1)").arg(i))), 6, 6);
    }
    // Ground and the control shelf.
    p.fillRect(QRectF(form.band(QStringLiteral("ground"))), QColor(0x14, 0x26, 0x30));
    card(p, QRectF(form.band(QStringLiteral("shelf"))), QColor(0x1E, 0x3E, 0x58), QColor(0x5F, 0xA3, 0x9E), 8);
    text(p, QPointF(240, 460), QStringLiteral("点击写着正确答案的靶子"), sans(10), QColor(0xDD, 0xE8, 0xEE));
    return img;
}

QImage scoreBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 8, paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QPointF(24, 28), QStringLiteral("成绩单"), serif(18, true), teal);
    card(p, QRectF(form.band(QStringLiteral("scorecard"))), QColor(0xFF, 0xF4, 0xE2), QColor(0xE0, 0xB8, 0x80), 8);
    text(p, QPointF(444, 38), QStringLiteral("得分"), sans(12, true), navy);
    card(p, QRectF(form.band(QStringLiteral("countband"))), QColor(0xEE, 0xF4, 0xF2), line, 8);
    const QFont f = serif(10.5);
    text(p, QPointF(44, 100), QStringLiteral("题目总数"), f, navy);
    text(p, QPointF(160, 100), QStringLiteral("正确"), f, navy);
    text(p, QPointF(218, 100), QStringLiteral("错误"), f, navy);
    text(p, QPointF(275, 100), QStringLiteral("未做"), f, navy);
    const QRect list = form.place(QStringLiteral("ListView1"));
    p.fillRect(list, Qt::white);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    // Moving the outline out by half a pixel puts it on the pixels just around the list, so the
    // list's own area stays plain white.
    p.drawRect(QRectF(list).adjusted(-0.5, -0.5, 0.5, 0.5));
    text(p, QPointF(190, 444), QStringLiteral("只看错题"), f, navy);
    return img;
}

QImage historyBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 8, paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QPointF(24, 18), QStringLiteral("历史记录"), serif(18, true), teal);
    card(p, QRectF(form.band(QStringLiteral("plotcard"))), Qt::white, line, 8);
    const QFont heading = sans(11, true);
    text(p, QPointF(26, 306), QStringLiteral("复习预测：未来 30 天每天到期的单词"), heading, navy);
    text(p, QPointF(514, 306), QStringLiteral("复习情况"), heading, navy);
    card(p, QRectF(form.band(QStringLiteral("forecastcard"))), Qt::white, line, 6);
    text(p, QPointF(26, 460), QStringLiteral("最近的练习"), heading, navy);
    text(p, QPointF(514, 460), QStringLiteral("最常答错的词"), heading, navy);
    text(p, QPointF(634, 463), QStringLiteral("单击朗读"), sans(9), QColor(0x5A, 0x70, 0x80));
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::white);
    // Both lists get their white fill and outline in one call, with the outline just outside the
    // place.
    for (const char *list : {"runList", "missedList"})
        p.drawRect(QRectF(form.place(QLatin1String(list))).adjusted(-0.5, -0.5, 0.5, 0.5));
    // At 72 degrees the sprig lies almost flat: its tip is about 42 to the right of the foot and
    // only 14 above it.
    fernSprig(p, QPointF(26, 704), 44, 72, QColor(0x5F, 0xA3, 0x9E, 90));
    return img;
}

QImage courseBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 28, cream);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QPointF(40, 12), QStringLiteral("课程选择"), serif(20, true), teal);
    text(p, QPointF(42, 48), QStringLiteral("单击一个课程，再按“确定”。"), sans(10), QColor(0x5A, 0x70, 0x80));
    // Counted from 1, because the description names the lists List1 and List2, and their cards in
    // the same way.
    for (int i = 1; i <= 2; ++i) {
        card(p, QRectF(form.band(QStringLiteral("listcard(%1)").arg(i))), mist, line, 10);
        p.fillRect(form.place(QStringLiteral("List%1").arg(i)), Qt::white);
    }
    text(p, QPointF(144, 80), QStringLiteral("课程（上）"), sans(11, true), navy);
    text(p, QPointF(432, 80), QStringLiteral("课程（下）"), sans(11, true), navy);
    card(p, QRectF(form.band(QStringLiteral("currentcard"))), paper, line, 6);
    text(p, QPointF(432, 487), QStringLiteral("当前课程："), serif(10.5), navy);
    fernSprig(p, QPointF(740, 470), 150, 8, QColor(0x5F, 0xA3, 0x9E, 110));
    return img;
}

QImage stripBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = canvas(size, QColor(0xFB, 0xF8, 0xEE));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(form.band(QStringLiteral("edge")), tealLight);
    p.setPen(QPen(teal, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    p.setPen(QPen(QColor(0xE6, 0xE0, 0xCC), 1));
    // With the half pixel taken off, each line fills exactly the pixel row above y: 32 gives row
    // 31. The ends at 8 and 392 are fixed and do not follow the form's width.
    for (int y : {32, 56})
        p.drawLine(QPointF(8, y - 0.5), QPointF(392, y - 0.5));
    return img;
}

QImage makerBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 8, paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QPointF(24, 12), QStringLiteral("制作课程"), serif(18, true), teal);
    text(p, QPointF(150, 20), QStringLiteral("由录音和词表、字幕文件或词表本身制作自己的课程"), sans(9), QColor(0x5A, 0x70, 0x80));
    const QFont label = serif(10.5, true);
    text(p, QPointF(26, 60), QStringLiteral("课程名称"), label, navy);
    text(p, QPointF(420, 60), QStringLiteral("代号"), label, navy);
    text(p, QPointF(652, 60), QStringLiteral("列表"), label, navy);
    p.setPen(QPen(line, 1));
    // An x ending in .5 puts the 1 pixel divider on a single column, here 410, instead of blurring
    // it over two.
    p.drawLine(QPointF(410.5, 98), QPointF(410.5, 122));
    p.drawLine(QPointF(748.5, 98), QPointF(748.5, 122));
    const QRect wave = form.place(QStringLiteral("boxing"));
    // The card extends 6 pixels beyond the place on every side, so a rim remains visible around
    // whatever fills the place.
    card(p, QRectF(wave.adjusted(-6, -6, 6, 6)), mist, line, 8);
    text(p, QPointF(26, 321), QStringLiteral("滚轮或 +/- 缩放，Shift+滚轮移动；拖动绿色（开始）和红色（结束）标记调整；单击选择一行"),
         sans(9), QColor(0x5A, 0x70, 0x80));
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(form.place(QStringLiteral("hanglie"))).adjusted(-0.5, -0.5, 0.5, 0.5));
    fernSprig(p, QPointF(952, 44), 30, -20, QColor(0x5F, 0xA3, 0x9E, 110));
    return img;
}

QImage settingsBackground(const wf::SkinForm &form)
{
    const QSize size = form.size();
    QImage img = roundedWindow(size, 8, paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, QPointF(24, 14), QStringLiteral("设置"), serif(18, true), teal);
    text(p, QPointF(26, 58), QStringLiteral("读音上的重音标记"), sans(11, true), navy);
    // This card is given in pixels and not by a band of the form, so it has to be changed together
    // with the description.
    card(p, QRectF(24, 80, 372, 72), Qt::white, line, 6);
    fernSprig(p, QPointF(396, 40), 24, -20, QColor(0x5F, 0xA3, 0x9E, 110));
    return img;
}

QImage drawBackground(const wf::SkinForm &form)
{
    // Keyed by the form's name as the loaded description gives it, not by the file name. A new
    // window needs an entry here to get a drawing of its own.
    static const QHash<QString, std::function<QImage(const wf::SkinForm &)>> drawers = {
        {QStringLiteral("startfrm"), startBackground},     {QStringLiteral("main"), mainBackground},
        {QStringLiteral("ceshipic"), practiceBackground},  {QStringLiteral("tingxiepic"), dictationBackground},
        {QStringLiteral("gamepic"), gameBackground},       {QStringLiteral("score"), scoreBackground},
        {QStringLiteral("kcxz"), courseBackground},        {QStringLiteral("strip"), stripBackground},
        {QStringLiteral("history"), historyBackground},   {QStringLiteral("maker"), makerBackground},
        {QStringLiteral("reviewpic"), reviewBackground},   {QStringLiteral("shezhi"), settingsBackground}};
    // A form without a drawer gets a plain cream picture of its size, and this is not counted as a
    // failure.
    return drawers.contains(form.name()) ? drawers.value(form.name())(form) : canvas(form.size(), cream);
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts and text painting need the application object, so it comes first. It also takes Qt's
    // own options out of argc and argv, so that the check below sees only what is left.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin_generator <output folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at here: a folder that could not be made shows in the copies and
    // saves that follow, each of which is counted.
    QDir().mkpath(outDir);
    wf::installFontSubstitutes();

    // The descriptions are read from the program's resources, so the run depends on no source
    // folder and changing a description means building the program again.
    const QStringList forms = QDir(QStringLiteral(":/wf/skin")).entryList({QStringLiteral("*.skin")});
    for (const QString &file : forms) {
        const QString source = QStringLiteral(":/wf/skin/") + file;
        // QFile::copy refuses to replace an existing file, so a second run into the same folder
        // would fail without this.
        QFile::remove(outDir + QLatin1Char('/') + file);
        if (!QFile::copy(source, outDir + QLatin1Char('/') + file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
        // A file copied out of the resources is read-only; this makes the copy writable for its
        // owner and readable for the others.
        QFile::setPermissions(outDir + QLatin1Char('/') + file,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        const wf::SkinForm form = wf::SkinForm::loadFile(source, outDir);
        // This has to come before problem() is asked, since that check concerns the bands and
        // places this drawing looks up.
        save(drawBackground(form), form.backgroundFile());
        if (!form.problem().isEmpty()) { // a band or a place the drawing needs is not described
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(form.problem()));
            ++failures;
        }
        for (const wf::SkinForm::Button &b : form.buttons()) {
            const wf::PropertyBag &props = b.properties;
            // The file names come from the button's own properties, so the description decides
            // where each state is stored.
            save(drawFace(form.name(), b, Face::Up), props.value(QStringLiteral("SkinUp")));
            save(drawFace(form.name(), b, Face::Over), props.value(QStringLiteral("SkinOver")));
            // Only buttons that name a picture for the disabled state get one, whereas the two
            // states above are drawn for every button.
            if (props.contains(QStringLiteral("SkinDisabled")))
                save(drawFace(form.name(), b, Face::Disabled), props.value(QStringLiteral("SkinDisabled")));
        }
        // Extra pictures: the pressed look of the button of the same name without the "1".
        for (const QString &name : form.pictureNames()) {
            QString buttonName = name;
            // Takes out the 1 just before the bracket: mianbtn1(3) becomes mianbtn(3), and the
            // index is kept.
            buttonName.remove(buttonName.indexOf(QLatin1String("1(")), 1);
            // The picture gets the matching button's size, label and colours. A name that leads to
            // no button draws nothing and adds nothing to the failures.
            for (const wf::SkinForm::Button &b : form.buttons())
                if (b.name == buttonName)
                    save(drawFace(form.name(), b, Face::Pressed), form.pictureFile(name));
        }
    }
    // Belongs to no form, so it is written once, after the loop.
    save(wf::pointingHandImage(), QStringLiteral("hand.png"));
    // Without descriptions the loop does nothing and no failure is counted, so this case needs its
    // own message and status to keep an empty skin from passing as a success.
    if (forms.isEmpty()) {
        std::fprintf(stderr, "no window descriptions are built into the program\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
