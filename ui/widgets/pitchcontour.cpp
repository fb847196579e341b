/*
 * Draws pitch curves, level bars and accent patterns into rectangles given by the caller.
 * fitContourRange() sets the vertical range that paintContour() needs, while the horizontal
 * mapping of the same ContourScale places both curves and bars, so equal indexes line up when they
 * share a scale. Each painting function restores the painter's state.
 */
#include "ui/widgets/pitchcontour.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace wf {

void fitContourRange(ContourScale *scale, const std::vector<const std::vector<float> *> &contours, double span)
{
    double low = INFINITY, high = -INFINITY;
    for (const std::vector<float> *c : contours)
        for (const float t : *c)
            if (!std::isnan(t)) {
                low = std::min(low, double(t));
                high = std::max(high, double(t));
            }
    // Still infinite means that no contour held a value, so the range is centred on zero.
    if (!std::isfinite(low)) {
        low = -span / 2;
        high = span / 2;
    }
    // The 2 leaves a margin of one unit at each end once the data outgrow `span`. With a span of
    // 12, values 3 to 9 give 0 to 12, and values 0 to 20 give -1 to 21.
    const double mid = (low + high) / 2, half = std::max(span, high - low + 2) / 2;
    scale->low = mid - half;
    scale->high = mid + half;
}

void paintContour(QPainter &p, const QRectF &area, const ContourScale &scale, const std::vector<float> &tone,
                  const QColor &colour, double width)
{
    const double range = scale.high - scale.low;
    if (range <= 0)
        return;
    QPainterPath path;
    bool drawing = false;
    // Only samples near the area are visited, with extra ones on both sides so that lines crossing
    // its edges are still drawn and then clipped. `dx` must be above zero.
    const int first = std::max(0, int(std::floor((area.left() - scale.x0) / scale.dx)) - 1);
    const int last = std::min(int(tone.size()) - 1, int(std::ceil((area.right() - scale.x0) / scale.dx)) + 1);
    for (int i = first; i <= last; ++i) {
        const float t = tone[std::size_t(i)];
        if (std::isnan(t)) {
            // NaN breaks the curve: the next value starts a new piece instead of being joined
            // across the gap.
            drawing = false;
            continue;
        }
        const QPointF at(scale.x(i), area.bottom() - (double(t) - scale.low) / range * area.height());
        if (drawing)
            path.lineTo(at);
        else
            path.moveTo(at);
        drawing = true;
    }
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

void paintLevels(QPainter &p, const QRectF &area, const ContourScale &scale, const std::vector<float> &level,
                 const QColor &colour)
{
    p.save();
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double mid = area.center().y(), half = area.height() / 2;
    // Bars stay at least one pixel wide, so they overlap rather than leave gaps when samples are
    // denser than pixels.
    const double w = std::max(1.0, scale.dx);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const double x = scale.x(double(i));
        if (x + w < area.left() || x > area.right())
            continue;
        // Silence still shows as a line one pixel high; level 1 fills the area's height.
        const double h = std::max(0.5, double(level[i]) * half);
        p.drawRect(QRectF(x, mid - h, w, 2 * h));
    }
    p.restore();
}

void paintAccentSteps(QPainter &p, const QRectF &area, double from, double to, const QStringList &morae,
                      const std::vector<bool> &high, const QColor &colour)
{
    // Entries without a partner in the other list are ignored.
    const int n = int(std::min<std::size_t>(std::size_t(morae.size()), high.size()));
    if (n == 0 || to <= from)
        return;
    const double step = (to - from) / n;
    const double top = area.top() + area.height() * 0.2, bottom = area.top() + area.height() * 0.55;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.5, Qt::DashLine));
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        const double y = high[std::size_t(i)] ? top : bottom;
        const QPointF a(from + i * step, y), b(from + (i + 1) * step, y);
        // Joining the previous step's end to this start draws the vertical edge where the level
        // changes.
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.lineTo(b);
    }
    p.drawPath(path);
    p.setPen(colour);
    for (int i = 0; i < n; ++i)
        p.drawText(QRectF(from + i * step, bottom + 2, step, area.bottom() - bottom - 2), Qt::AlignHCenter | Qt::AlignTop,
                   morae[i]);
    p.restore();
}

} // namespace wf
