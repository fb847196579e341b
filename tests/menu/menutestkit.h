#pragma once
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ui/menu/menustyle.h"

namespace menutest {

// Fixed desktop colours, so that pixels can be compared exactly.
inline wf::MenuSystemColours colours()
{
    wf::MenuSystemColours c;
    c.menu = QColor(236, 233, 216);
    c.menuText = QColor(0, 0, 0);
    c.greyText = QColor(128, 128, 128);
    c.highlight = QColor(49, 106, 197);
    c.highlightText = QColor(255, 255, 255);
    return c;
}

inline wf::MenuStyle preset(int n)
{
    wf::MenuStyle s;
    wf::applyMenuPreset(s, n, colours());
    return s;
}

// A 16 x 16 icon of one opaque colour.
inline QIcon plainIcon(const QColor &c)
{
    QPixmap pm(16, 16);
    pm.fill(c);
    return QIcon(pm);
}

// A green tick on a transparent ground.
inline QIcon tickIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 140, 40), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return QIcon(pm);
}

// A red door with a white arrow.
inline QIcon exitIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 40, 40));
    p.setPen(QColor(120, 20, 20));
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
    p.drawPolyline(QPolygonF({QPointF(8.5, 5.5), QPointF(11, 8), QPointF(8.5, 10.5)}));
    return QIcon(pm);
}

} // namespace menutest
