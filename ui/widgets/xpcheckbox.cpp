/*
 * Draws the check box's pictures in code and supplies the value logic that XpChoice leaves open.
 * Choosing a look paints a strip of twelve cells once and keeps it; the base class then asks
 * valueIndex for the group of four and cellImage for one cell cut from the strip. A completed
 * click comes in through clickAction, changes the value and shows the matching cell. Saved
 * properties go through one table that serves reading, writing and the defaults of a new box.
 */
#include "ui/widgets/xpcheckbox.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"

namespace wf {

namespace {

struct Look {
    QRgb frame;
    QRgb boxTop;
    QRgb boxBottom;
    QRgb mark;
    bool soft = false; // the blurred look
};

// The row number is the saved CheckBoxLook, so reordering rows would change how saved controls
// look.
const Look looks[XpCheckBox::LookCount] = {
    {0x1C5180, 0xFFFFFF, 0xE6ECF2, 0x21A121},        // 0 white box, dark blue frame, green tick
    {0x5A5A5A, 0xFFFFFF, 0xE4E4E4, 0x3C3C3C},        // 1 dark grey
    {0x000000, 0xFFFFFF, 0xE0E0E0, 0x000000},        // 2 black
    {0x2F5FD0, 0xFFFFFF, 0xDCE6FA, 0x2F5FD0},        // 3 blue
    {0x1F6F6F, 0xFFFFFF, 0xDDEEEE, 0x1F6F6F},        // 4 dark teal
    {0x6B7A2A, 0xFFFFFF, 0xEAEEDC, 0x6B7A2A},        // 5 olive green
    {0x8A8A8A, 0xFAFAFA, 0xE8E8E8, 0x8A8A8A, true},  // 6 blurred grey
    {0xB0309A, 0xFFFFFF, 0xF6E0F2, 0xB0309A},        // 7 magenta
    {0x7A4A1F, 0xFFFFFF, 0xF8E8D8, 0xE07A10},        // 8 brown and orange
    {0xB8900F, 0xFFFDF0, 0xF6EBC0, 0xC89B10},        // 9 gold
    {0xB0142C, 0xFFFFFF, 0xF8E0E4, 0xB0142C},        // 10 crimson
    {0x5A64A8, 0xFFFFFF, 0xE4E6F4, 0x5A64A8},        // 11 slate blue
    {0x4E8A2A, 0x9BD36A, 0xF2E85A, 0xC0209A},        // 12 green and yellow, magenta tick
    {0xB8A400, 0xFFFCD0, 0xFFF070, 0x8C7C00},        // 13 yellow
};

void drawCell(QPainter &p, int x0, const Look &look, int value, int state)
{
    const bool disabled = state == 3;
    // The half-pixel offset puts the 1-pixel frame exactly on pixels 0 to 12 of the cell, which
    // keeps it sharp under antialiasing.
    const QRectF box(x0 + 0.5, 0.5, 12, 12);
    QLinearGradient fill(0, 1, 0, 12);
    if (state == 2) {
        fill.setColorAt(0, QColor(0xC4, 0xC4, 0xC4));
        fill.setColorAt(1, QColor(0xF0, 0xF0, 0xF0));
    } else if (disabled) {
        fill.setColorAt(0, QColor(0xF6, 0xF6, 0xF6));
        fill.setColorAt(1, QColor(0xF6, 0xF6, 0xF6));
    } else {
        fill.setColorAt(0, QColor::fromRgb(look.boxTop));
        fill.setColorAt(1, QColor::fromRgb(look.boxBottom));
    }
    p.setPen(QPen(disabled ? QColor(0xC4, 0xC4, 0xC4) : QColor::fromRgb(look.frame), 1));
    p.setBrush(fill);
    p.drawRect(box);
    if (state == 1) {
        p.setPen(QPen(QColor(0xF5, 0xA6, 0x23), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(1, 1, -1, -1));
    }
    const QColor mark = disabled ? QColor(0xA8, 0xA8, 0xA8) : QColor::fromRgb(look.mark);
    if (value == XpCheckBox::Checked) {
        QPainterPath tick;
        tick.moveTo(x0 + 3.0, 6.5);
        tick.lineTo(x0 + 5.5, 9.0);
        tick.lineTo(x0 + 10.0, 3.5);
        p.setBrush(Qt::NoBrush);
        // The wide translucent stroke goes first so that the normal tick lies on top of it.
        if (look.soft) {
            QColor halo = mark;
            halo.setAlpha(90);
            p.setPen(QPen(halo, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
        }
        p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    } else if (value == XpCheckBox::Mixed) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawRect(QRectF(x0 + 3.5, 3.5, 6, 6));
    }
}

} // namespace

QImage XpCheckBox::lookStrip(int look)
{
    QImage strip(156, 13, QImage::Format_RGB32);
    strip.fill(Qt::white);
    // Checked before anything is drawn, since looks has no row for such a number.
    if (look < 0 || look >= LookCount)
        return {};
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // Value 2 in state 3 is cell 11, drawn from x 143 to the strip's last column, 155.
    for (int value = Unchecked; value <= Mixed; ++value)
        for (int state = NormalCell; state < CellsPerValue; ++state)
            drawCell(p, 13 * cellOf(value, CellState(state)), looks[look], value, state);
    return strip;
}

XpCheckBox::XpCheckBox(QWidget *parent)
    : XpChoice(10, QString(), parent)
{
    readProperties(PropertyBag()); // a new box has every default
    refreshEnabledLook();
}

bool XpCheckBox::setCheckBoxLook(int look)
{
    // Kept even when there is no such look, so writeProperties gives back the number that was
    // read.
    m_look = look;
    if (look < 0 || look >= LookCount)
        return false;
    m_strip = lookStrip(look);
    refreshEnabledLook();
    if (shownCell() >= 0)
        update();
    return true;
}

void XpCheckBox::setValue(int value)
{
    m_value = value;
    showNormalImage();
}

int XpCheckBox::valueIndex() const
{
    return m_value >= Unchecked && m_value <= Mixed ? m_value : -1;
}

QImage XpCheckBox::cellImage(int index) const
{
    // Either guard gives a null image: showCell then keeps the cell already on show, and
    // paintEvent draws none.
    if (index < 0 || index > 11 || m_strip.isNull())
        return {};
    return m_strip.copy(13 * index, 0, 13, 13);
}

void XpCheckBox::clickAction()
{
    // The value is read after the signal, so a handler that sets a checked box to unchecked sees
    // it end up checked.
    emit Click();
    // A value outside the enum matches neither branch and stays as it is.
    if (m_value == Checked || m_value == Mixed)
        m_value = Unchecked;
    else if (m_value == Unchecked)
        m_value = Checked;
    showNormalImage();
}

namespace {

const PropertyTable<XpCheckBox> &checkBoxProperties()
{
    using C = XpCheckBox;
    // Built once, on first use. With Enabled first, a disabled box already gets disabled cells
    // while its look and value are applied.
    static const PropertyTable<C> table = {
        enabledProperty<C>(),
        intProperty<C>("CheckBoxLook", 0, &C::checkBoxLook, &C::setCheckBoxLook),
        intProperty<C>("Value", C::Unchecked, &C::value, &C::setValue),
        textProperty<C>("Caption", QStringLiteral("CheckBox"), &C::caption, &C::setCaption),
        colorProperty<C>("BackColor", ButtonFace, &C::backColor, &C::setBackColor),
        fontProperty<C>(),
        colorProperty<C>("ForeColor", 0, &C::foreColor, &C::setForeColor),
    };
    return table;
}

} // namespace

void XpCheckBox::readProperties(const PropertyBag &bag)
{
    readPropertyTable(*this, checkBoxProperties(), bag);
}

PropertyBag XpCheckBox::writeProperties() const
{
    return writePropertyTable(*this, checkBoxProperties());
}

} // namespace wf
