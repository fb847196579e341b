/*
 * Turns mouse, key, focus and enable events into a cell to show and signals to raise, while the
 * subclass supplies the value, the images and the click itself. press() sets m_pressed, and a left
 * release inside the control or a Space release turns that into clickAction(). hover() puts up the
 * hover cell and starts the timer; pollHover() takes the cell down once the pointer has left.
 * paintEvent() draws m_shownCell, which changes only through showCell().
 */
#include "ui/widgets/xpchoice.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/accessiblecontrols.h"
#include "ui/widgets/controlvalues.h"

namespace wf {

XpChoice::XpChoice(int pollMs, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(caption, this))
{
    // Mouse events on the caption then reach the control itself, so the text can be clicked too.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setAutoFillBackground(false);
    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &XpChoice::pollHover);
    // Without tracking, Qt sends moves only while a button is held, and pointing would not bring
    // up the hover cell.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    installAccessibleControls();
    resize(97, 17);
}

QString XpChoice::caption() const
{
    return m_label->text();
}

void XpChoice::setCaption(const QString &caption)
{
    m_label->setText(caption);
    layoutParts();
}

void XpChoice::setBackColor(qint64 color)
{
    m_backColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromValue(color));
    setPalette(pal);
    update();
}

void XpChoice::setForeColor(qint64 color)
{
    m_foreColor = color;
    refreshEnabledLook();
}

QColor XpChoice::captionColor() const
{
    return m_label->palette().color(QPalette::WindowText);
}

void XpChoice::layoutParts()
{
    m_label->setFont(font());
    m_label->adjustSize();
    m_label->move(16, roundHalfEven(height() - m_label->height()) / 2);
    update();
}

void XpChoice::showCell(int index)
{
    if (index < 0 || cellImage(index).isNull())
        return;
    m_shownCell = index;
    update();
}

void XpChoice::showNormalImage()
{
    if (!isEnabled()) {
        showDisabledImage();
        return;
    }
    if (valueIndex() >= 0)
        showCell(cellOf(valueIndex(), NormalCell));
}

void XpChoice::showDisabledImage()
{
    if (valueIndex() >= 0)
        showCell(cellOf(valueIndex(), DisabledCell));
}

void XpChoice::refreshEnabledLook()
{
    QPalette pal = m_label->palette();
    if (isEnabled()) {
        showNormalImage();
        pal.setColor(QPalette::WindowText, colorFromValue(m_foreColor));
    } else {
        showDisabledImage();
        pal.setColor(QPalette::WindowText, colorFromValue(GrayText));
        // A control disabled under the pointer must not raise MouseOut from the timer.
        m_poll.stop();
    }
    // The label keeps its colour while disabled too: the grey is the disabled look itself.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, pal.color(QPalette::WindowText));
    m_label->setPalette(pal);
}

void XpChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage img = m_shownCell >= 0 ? cellImage(m_shownCell) : QImage();
    if (!img.isNull())
        p.drawImage(0, roundHalfEven(height() - 13) / 2, img);
    if (m_focusShown) {
        // A dotted frame round the caption, inside the control (the label is transparent).
        const int right = qMin(width() - 1, m_label->geometry().right() + 2);
        QPen pen(colorFromValue(m_foreColor));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(14, 0), QPoint(right, height() - 1)).adjusted(0, 0, -1, -1));
    }
}

void XpChoice::click()
{
    if (!isEnabled())
        return;
    // For controls that raise Click on the Space press; the check box raises it in clickAction()
    // instead, so it comes once.
    if (clickOnSpacePress())
        emit Click();
    // A Space or mouse button still held must not make a second click when it is released.
    m_pressed = false;
    clickAction();
}

void XpChoice::press(int button, int shift, double x, double y)
{
    if (!isEnabled())
        return;
    if (valueIndex() >= 0)
        showCell(cellOf(valueIndex(), PressedCell));
    m_pressed = true;
    emit MouseDown(button, shift, x, y);
}

void XpChoice::hover(int button, int shift, double x, double y)
{
    // Once the hover cell is up, further moves end here, so MouseMove comes on entry and not at
    // each move. A checked box, value index 1, hovers on cell 5.
    if (!isEnabled() || m_pressed || m_shownCell == m_hoverCell)
        return;
    m_poll.start();
    if (valueIndex() >= 0) {
        showCell(cellOf(valueIndex(), HoverCell));
        m_hoverCell = cellOf(valueIndex(), HoverCell);
    }
    emit MouseMove(button, shift, x, y);
}

void XpChoice::pollHover()
{
    const QPoint pos = mapFromGlobal(QCursor::pos());
    const bool inside = pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height();
    // While pressed, the picture stays even with the pointer outside.
    if (!inside && !m_pressed) {
        showNormalImage();
        m_poll.stop();
        emit MouseOut();
    }
}

void XpChoice::mousePressEvent(QMouseEvent *event)
{
    press(buttonCode(event->buttons()), shiftCode(event->modifiers()), event->position().x(),
          event->position().y());
}

void XpChoice::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event); // a quick second click is a click of its own
}

void XpChoice::mouseMoveEvent(QMouseEvent *event)
{
    hover(buttonCode(event->buttons()), shiftCode(event->modifiers()), event->position().x(),
          event->position().y());
}

void XpChoice::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied first, because a MouseUp handler may call click(), which clears m_pressed.
    const bool wasPressed = m_pressed;
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), event->position().x(),
                 event->position().y());
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clickAction();
}

void XpChoice::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(keyCode(event->key()), shiftCode(event->modifiers()));
    // Auto-repeats of Space raise KeyDown but go on to ignore(), so holding the key makes one
    // press.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit KeyPress(32);
        if (clickOnSpacePress())
            emit Click();
        press(1, 0, 0, 0);
        return;
    }
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as plain
    // Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier
        && isEnabled()) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    event->ignore();
}

void XpChoice::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit KeyUp(32, shiftCode(event->modifiers()));
        // False when Space went down in another widget or click() ran meanwhile; nothing is
        // clicked then.
        if (m_pressed)
            clickAction();
        m_pressed = false;
        return;
    }
    event->ignore();
}

void XpChoice::focusInEvent(QFocusEvent *event)
{
    // The hover image and a dotted frame round the caption mark the focus.
    m_focusShown = true;
    hover(0, 0, 0, 0);
    update();
    // hover() may have started the timer, whose next tick would remove the focus picture if the
    // pointer is elsewhere.
    m_poll.stop();
    QWidget::focusInEvent(event);
}

void XpChoice::focusOutEvent(QFocusEvent *event)
{
    m_focusShown = false;
    // lastCell() is a disabled cell, 11 for the check box, so an enabled control showing its hover
    // cell gets past the early return in hover(). That restarts the timer, and its next tick
    // restores the normal image if the pointer is outside.
    m_hoverCell = lastCell();
    hover(0, 0, 0, 0);
    update();
    QWidget::focusOutEvent(event);
}

void XpChoice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void XpChoice::changeEvent(QEvent *event)
{
    // EnabledChange also arrives when a parent is disabled or enabled.
    if (event->type() == QEvent::EnabledChange)
        refreshEnabledLook();
    else if (event->type() == QEvent::FontChange)
        layoutParts();
    QWidget::changeEvent(event);
}

} // namespace wf
