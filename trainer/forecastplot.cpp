#include "trainer/forecastplot.h"
#include "ui/widgets/fonts.h"

#include <QPainter>
#include <algorithm>

namespace wf {
namespace {

const QColor Bar(0x2F, 0x74, 0x78), Today(0xD0, 0x7A, 0x22), Grid(0xE2, 0xE8, 0xE6), Axis(0x9A, 0xAE, 0xB4),
    Ink(0x24, 0x41, 0x5A);

// A step of the count scale that gives at most four lines.
int scaleStep(int top)
{
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000})
        if (top / step <= 4)
            return step;
    return 10000;
}

QFont scaleFont()
{
    return cjkFont(QStringLiteral("宋体"), 9);
}

} // namespace

ForecastPlot::ForecastPlot(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("未来 30 天每天到期的单词数"));
}

void ForecastPlot::setCounts(const QList<int> &dueByDay)
{
    m_counts = dueByDay;
    int total = 0;
    for (int c : m_counts)
        total += c;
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
    const QFontMetrics fm(scaleFont());
    l.step = scaleStep(std::max(top, 1));
    l.scaleTop = std::max((top + l.step - 1) / l.step * l.step, 1);
    l.labelWidth = fm.horizontalAdvance(QString::number(l.scaleTop)) + 8;
    // Room above the highest bar for its count.
    const double numberRoom = QFontMetrics(numberFont()).height() + 2;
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
    const QFontMetrics scale(scaleFont());
    const double labelWidth = scale.horizontalAdvance(QString::number(top)) + 16;
    const double slot = m_counts.isEmpty() ? width() : (width() - labelWidth - 4) / m_counts.size();
    QFont font = scaleFont();
    for (double size = 9; size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(widest) <= slot)
            break;
    }
    return font;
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
        const double x = std::clamp(centre - w / 2, 0.0, width() - w);
        out.append({day, text, QRectF(x, barTop - fm.height() - 1, w, fm.height())});
    }
    return out;
}

void ForecastPlot::paintEvent(QPaintEvent *)
{
    const int top = m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
    if (top <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont small = scaleFont();
    p.setFont(small);
    const QFontMetrics fm(small);
    const Layout l = layout();
    const QRectF &area = l.area;

    for (int v = 0; v <= l.scaleTop; v += l.step) {
        const double y = area.bottom() - area.height() * v / l.scaleTop;
        p.setPen(QPen(v == 0 ? Axis : Grid, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(Ink);
        p.drawText(QRectF(0, y - fm.height() / 2.0, l.labelWidth - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v));
    }
    for (int day = 0; day < m_counts.size(); ++day) {
        const double h = area.height() * m_counts[day] / l.scaleTop;
        const QRectF bar(area.left() + l.slot * day + l.slot * 0.15, area.bottom() - h, l.slot * 0.7, h);
        p.fillRect(bar, day == 0 ? Today : Bar);
        if (day % 7 == 0) {
            p.setPen(Ink);
            const QString mark = day == 0 ? QStringLiteral("今天") : QStringLiteral("%1天后").arg(day);
            const double w = fm.horizontalAdvance(mark);
            const double x = std::clamp(area.left() + l.slot * (day + 0.5) - w / 2, 0.0, width() - w);
            p.drawText(QPointF(x, area.bottom() + fm.ascent() + 3), mark);
        }
    }
    p.setFont(numberFont());
    p.setPen(Ink);
    for (const Number &n : numbers())
        p.drawText(n.place, Qt::AlignCenter, n.text);
}

} // namespace wf
