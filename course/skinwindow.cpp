#include "course/skinwindow.h"
#include "ui/buttonex.h"
#include "ui/fonts.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace wf {

SkinWindow::SkinWindow(const QString &formName, const QSize &size, QWidget *parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | extraFlags)
    , m_skin(SkinForm::load(formName))
{
    setFixedSize(size);
    m_background = m_skin.background();
    if (!m_background.isNull() && m_background.size() != size)
        m_background = m_background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_buttons = m_skin.placeButtons(this);
}

ButtonEx *SkinWindow::button(const QString &name, const QRect &place, const QString &label)
{
    if (ButtonEx *b = m_buttons.value(name))
        return b;
    auto *b = new ButtonEx(this);
    b->setObjectName(name);
    b->setAppearance(0);
    b->setCaption(label);
    b->setCaptionFont(cjkFont(QStringLiteral("宋体"), 10.5));
    b->setGeometry(place);
    b->setCursor(pointingHandCursor());
    m_buttons.insert(name, b);
    return b;
}

void SkinWindow::setRoundedOutline()
{
    // The region of a rounded rectangle whose corners are quarter ellipses of 28 x 28 pixels.
    const int w = width(), h = height(), d = 28;
    QRegion outline(0, d / 2, w, h - d);
    outline += QRegion(d / 2, 0, w - d, h);
    outline += QRegion(0, 0, d, d, QRegion::Ellipse);
    outline += QRegion(w - d, 0, d, d, QRegion::Ellipse);
    outline += QRegion(0, h - d, d, d, QRegion::Ellipse);
    outline += QRegion(w - d, h - d, d, d, QRegion::Ellipse);
    setMask(outline);
}

void SkinWindow::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void SkinWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_background.isNull())
        p.fillRect(rect(), palette().window());
    else
        p.drawPixmap(0, 0, m_background);
}

void SkinWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the window as if its title bar were dragged; where it cannot, the
    // window follows the pointer itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

} // namespace wf
