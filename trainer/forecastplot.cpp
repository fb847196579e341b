/*
 * Draws the number of words due per day as a bar chart with a scale. setCounts() stores the days
 * and asks for a repaint; paintEvent() then works everything out again from the counts, the font
 * and the widget's size, so no geometry is kept that could grow stale. numberFont() comes first in
 * that chain, layout() reserves room by its height, and numbers() places the counts by both.
 */
#include "trainer/forecastplot.h"

#include <QPainter>
#include <algorithm>

namespace wf {
namespace {

// A step of the count scale that gives at most four lines.
int scaleStep(int top)
{
    // The division drops the remainder: for 23, 23 / 2 = 11 is too many and 23 / 5 = 4 fits, so
    // the step is 5.
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
        if (top / step <= 4)
            return step;
    return 10000;
}

} // namespace

ForecastPlot::ForecastPlot(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("未来 30 天每天到期的单词数"));
}

void ForecastPlot::setLook(const SkinForm::Look &look)
{
    m_ink = look.colour();
    m_grid = look.colour(QStringLiteral("GridColor"));
    m_axis = look.colour(QStringLiteral("AxisColor"));
    m_bar = look.colour(QStringLiteral("BarColor"));
    m_today = look.colour(QStringLiteral("TodayColor"));
    update();
}

void ForecastPlot::setCounts(const QList<int> &dueByDay)
{
    m_counts = dueByDay;
    int total = 0;
    for (int c : m_counts)
        total += c;
    // value() gives 0 for a day that is not in the list, so an empty or one-day list is fine here.
    setToolTip(QStringLiteral("未来 %1 天共有 %2 个单词到期；今天 %3 个，明天 %4 个")
                   .arg(m_counts.size())
                   .arg(total)
                   .arg(m_counts.value(0))
                   .arg(m_counts.value(1)));
    update();
}

ForecastPlot::Layout ForecastPlot::layout() const
{
    Layout l;
    const int top = m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
    const QFontMetrics fm(font());
    l.step = scaleStep(std::max(top, 1));
    // Rounds up to a whole step: 23 with step 5 gives 27 / 5 * 5 = 25. The lower bound of 1
    // matters when all counts are 0, as heights are divided by scaleTop.
    l.scaleTop = std::max((top + l.step - 1) / l.step * l.step, 1);
    l.labelWidth = fm.horizontalAdvance(QString::number(l.scaleTop)) + 8;
    // Room above the highest bar for its count.
    const double numberRoom = QFontMetrics(numberFont()).height() + 2;
    // The top scale label is centred on its line and reaches half its height above it, so the
    // larger of the two needs decides.
    const double areaTop = std::max(fm.height() / 2.0, numberRoom);
    l.area = QRectF(l.labelWidth, areaTop, width() - l.labelWidth - 4, height() - areaTop - fm.height() - 4);
    l.slot = m_counts.isEmpty() ? 0 : l.area.width() / m_counts.size();
    return l;
}

QFont ForecastPlot::numberFont() const
{
    // The widest count fits the width of a day, down to a size that can still be read.
    const int top = m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
    const QString widest = QString::number(top);
    const QFontMetrics scale(font());
    const double labelWidth = scale.horizontalAdvance(QString::number(top)) + 16;
    // Worked out here and not taken from layout(), which calls this method and would recurse
    // without end. The label allowance is wider than the one there, since scaleTop can have more
    // digits than the highest count: 95 is drawn on a scale to 100.
    const double slot = m_counts.isEmpty() ? width() : (width() - labelWidth - 4) / m_counts.size();
    QFont shrunk = font();
    // Tries 9 down to 6 points in half steps. If even 6 is too wide, the loop ends with 6 still
    // set.
    for (double size = 9; size >= 6; size -= 0.5) {
        shrunk.setPointSizeF(size);
        if (QFontMetrics(shrunk).horizontalAdvance(widest) <= slot)
            break;
    }
    return shrunk;
}

QList<ForecastPlot::Number> ForecastPlot::numbers() const
{
    const Layout l = layout();
    const QFontMetricsF fm(numberFont());
    QList<Number> out;
    for (int day = 0; day < m_counts.size(); ++day) {
        if (m_counts[day] <= 0)
            continue;
        const QString text = QString::number(m_counts[day]);
        const double w = fm.horizontalAdvance(text);
        const double barTop = l.area.bottom() - l.area.height() * m_counts[day] / l.scaleTop;
        const double centre = l.area.left() + l.slot * (day + 0.5);
        // Centred over the bar, but pushed inwards where a wide number would leave the widget at
        // either side.
        const double x = std::clamp(centre - w / 2, 0.0, width() - w);
        out.append({day, text, QRectF(x, barTop - fm.height() - 1, w, fm.height())});
    }
    return out;
}

void ForecastPlot::paintEvent(QPaintEvent *)
{
    const int top = m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
    // With nothing due not even the scale is drawn.
    if (top <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const Layout l = layout();
    const QRectF &area = l.area;

    for (int v = 0; v <= l.scaleTop; v += l.step) {
        const double y = area.bottom() - area.height() * v / l.scaleTop;
        p.setPen(QPen(v == 0 ? m_axis : m_grid, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(m_ink);
        p.drawText(QRectF(0, y - fm.height() / 2.0, l.labelWidth - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }
    for (int day = 0; day < m_counts.size(); ++day) {
        const double h = area.height() * m_counts[day] / l.scaleTop;
        // The bar takes the middle 70 percent of its day, leaving 15 percent free on each side.
        const QRectF bar(area.left() + l.slot * day + l.slot * 0.15, area.bottom() - h, l.slot * 0.7, h);
        p.fillRect(bar, day == 0 ? m_today : m_bar);
        // Over 30 days this marks days 0, 7, 14, 21 and 28.
        if (day % 7 == 0) {
            p.setPen(m_ink);
            const QString mark = day == 0 ? QStringLiteral("今天") : QStringLiteral("%1天后").arg(day);
            const double w = fm.horizontalAdvance(mark);
            const double x = std::clamp(area.left() + l.slot * (day + 0.5) - w / 2, 0.0, width() - w);
            p.drawText(QPointF(x, area.bottom() + fm.ascent() + 3), mark);
        }
    }
    // numbers() measured its places with this font, so the painter has to use it too. It is set
    // last because the scale and the day marks use the widget's own font.
    p.setFont(numberFont());
    p.setPen(m_ink);
    for (const Number &n : numbers())
        p.drawText(n.place, Qt::AlignCenter, n.text);
}

} // namespace wf
