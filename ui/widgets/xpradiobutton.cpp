/*
 * Draws a radio button's indicator, enforces one selection per group on a click, and maps the
 * button's properties to and from a PropertyBag. stateImage paints from its index alone, and the
 * current m_value picks the half of the index range through valueIndex. Clicks go through
 * clickAction, which clears the siblings before selecting this button, while setValue changes just
 * one button. Loading and saving walk the same property table, so an entry added there takes part
 * in both.
 */
#include "ui/widgets/xpradiobutton.h"

#include <QPainter>

#include "ui/widgets/controlvalues.h"

namespace wf {

QImage XpRadioButton::stateImage(int index)
{
    // An index outside 0..7 yields a null QImage.
    if (index < 0 || index > 7)
        return {};
    // Index 6, for example, splits into selected with state 2: blue ring, grey fill, green dot.
    const bool selected = index >= 4;
    const int state = index % 4;
    QImage img(13, 13, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = state == 3 ? QColor(0xC4, 0xC4, 0xC4)
                        : state == 1 ? QColor(0xF0, 0x96, 0x1E)
                                     : QColor(0x1C, 0x51, 0x80);
    QRadialGradient fill(6.5, 5.0, 7.0);
    if (state == 2) {
        fill.setColorAt(0, QColor(0xF2, 0xF2, 0xF2));
        fill.setColorAt(1, QColor(0xC0, 0xC0, 0xC0));
    } else if (state == 3) {
        fill.setColorAt(0, QColor(0xF8, 0xF8, 0xF8));
        fill.setColorAt(1, QColor(0xF0, 0xF0, 0xF0));
    } else {
        fill.setColorAt(0, Qt::white);
        fill.setColorAt(1, QColor(0xE4, 0xEA, 0xF0));
    }
    // The widest pen, 1.6, reaches 0.8 beyond the ellipse, so the ring spans exactly 0 to 13 and
    // is not clipped.
    p.setPen(QPen(ring, state == 1 ? 1.6 : 1.2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.8, 0.8, 11.4, 11.4));
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == 3 ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x21, 0xA1, 0x21));
        p.drawEllipse(QRectF(3.8, 3.8, 5.4, 5.4));
    }
    return img;
}

XpRadioButton::XpRadioButton(QWidget *parent)
    : XpChoice(50, QString(), parent)
{
    readProperties(PropertyBag()); // a new button has every default
    refreshEnabledLook();
}

void XpRadioButton::setValue(bool value)
{
    m_value = value;
    showNormalImage();
}

void XpRadioButton::clickAction()
{
    // Clicking a selected button never deselects it, and its siblings are left alone.
    if (m_value) {
        refreshEnabledLook();
        return;
    }
    // Exclusive among the radio buttons of the same immediate container with the same Group flag.
    if (QWidget *container = parentWidget()) {
        const auto siblings = container->findChildren<XpRadioButton *>(Qt::FindDirectChildrenOnly);
        for (XpRadioButton *other : siblings)
            if (other != this && other->m_group == m_group)
                other->setValue(false);
    }
    // Reached without a parent too. Clearing the siblings first means two buttons of a group are
    // not both selected in between.
    setValue(true);
}

const PropertyTable<XpRadioButton> &XpRadioButton::properties()
{
    using R = XpRadioButton;
    static const PropertyTable<R> table = {
        enabledProperty<R>(),
        boolProperty<R>("Value", false, &R::value, &R::setValue),
        {"Group", [](R &r, const PropertyBag &bag, const PictureLoader &) {
             r.m_group = bag.boolValue(QStringLiteral("Group"), false);
         },
         [](const R &r, PropertyBag &bag) {
             // Written only when true; reading falls back to false, so an absent entry
             // round-trips.
             if (r.m_group)
                 bag.set(QStringLiteral("Group"), boolText(true));
         }},
        fontProperty<R>(),
        textProperty<R>("Caption", QStringLiteral("Option"), &R::caption, &R::setCaption),
        colorProperty<R>("BackColor", ButtonFace, &R::backColor, &R::setBackColor),
        colorProperty<R>("ForeColor", 0, &R::foreColor, &R::setForeColor),
    };
    return table;
}

void XpRadioButton::readProperties(const PropertyBag &bag)
{
    readPropertyTable(*this, properties(), bag);
}

PropertyBag XpRadioButton::writeProperties() const
{
    return writePropertyTable(*this, properties());
}

} // namespace wf
