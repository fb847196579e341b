#include "ui/widgets/xpradiobutton.h"

#include <QApplication>
#include <QPainter>

#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"

namespace wf {

QImage XpRadioButton::stateImage(int index)
{
    if (index < 0 || index > 7)
        return {};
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
    : XpChoice(50, QStringLiteral("Option"), parent)
{
    m_backColor = ButtonFace;
    setBackColor(ButtonFace);
    refreshEnabledLook();
}

void XpRadioButton::setValue(bool value)
{
    m_value = value;
    showNormalImage();
}

void XpRadioButton::clickAction()
{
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
    setValue(true);
}

void XpRadioButton::readProperties(const PropertyBag &bag)
{
    setEnabled(bag.boolValue(QStringLiteral("Enabled"), true));
    setValue(bag.boolValue(QStringLiteral("Value"), false));
    m_group = bag.boolValue(QStringLiteral("Group"), false);
    setFont(bag.contains(QStringLiteral("Font"))
                ? fontFromText(bag.value(QStringLiteral("Font")), font())
                : QFont());
    setCaption(bag.value(QStringLiteral("Caption"), QStringLiteral("Option")));
    setBackColor(bag.colorValue(QStringLiteral("BackColor"), ButtonFace));
    setForeColor(bag.colorValue(QStringLiteral("ForeColor"), 0));
}

PropertyBag XpRadioButton::writeProperties() const
{
    PropertyBag bag;
    if (!isEnabled())
        bag.set(QStringLiteral("Enabled"), boolText(false));
    if (m_value)
        bag.set(QStringLiteral("Value"), boolText(true));
    if (m_group)
        bag.set(QStringLiteral("Group"), boolText(true));
    const QFont containerFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    if (font() != containerFont)
        bag.set(QStringLiteral("Font"), fontText(font()));
    if (caption() != QLatin1String("Option"))
        bag.set(QStringLiteral("Caption"), caption());
    if (m_backColor != ButtonFace)
        bag.set(QStringLiteral("BackColor"), colorValueText(m_backColor));
    if (m_foreColor != 0)
        bag.set(QStringLiteral("ForeColor"), colorValueText(m_foreColor));
    return bag;
}

} // namespace wf
