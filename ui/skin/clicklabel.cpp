/*
 * Turns a mouse release on a plain-text label into a clicked() signal.
 */
#include "ui/skin/clicklabel.h"

#include <QMouseEvent>

#include "ui/skin/skinform.h"

namespace wf {

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(pointingHandCursor());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Letting go outside the label, or with another button, emits nothing.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace wf
