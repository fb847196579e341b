#include "trainer/scoreplot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace wf {

ScorePlot::ScorePlot(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ScorePlot::setLook(const SkinForm::Look &look)
{
    m_ink = look.colour();
    m_grid = look.colour(QStringLiteral("GridColor"));
    m_axis = look.colour(QStringLiteral("AxisColor"));
    m_seriesInks = look.colours(QStringLiteral("SeriesColor"));
    if (m_seriesInks.isEmpty())
        m_seriesInks = {m_ink};
    update();
}

void ScorePlot::setRuns(const QList<HistoryRun> &runs)
{
    m_series.clear();
    QList<HistoryRun> sorted = runs;
    std::sort(sorted.begin(), sorted.end(), [](const HistoryRun &a, const HistoryRun &b) {
        return a.finished != b.finished ? a.finished < b.finished : a.id < b.id;
    });
    for (const HistoryRun &r : sorted) {
        const QString title = r.kindTitle();
        auto it = std::find_if(m_series.begin(), m_series.end(), [&](const Series &s) { return s.title == title; });
        if (it == m_series.end()) {
            m_series.append({title, {}});
            it = m_series.end() - 1;
        }
        it->points.append({r.finished.toSecsSinceEpoch(), r.score});
    }
    m_first = sorted.isEmpty() ? 0 : sorted.first().finished.toSecsSinceEpoch();
    m_last = sorted.isEmpty() ? 0 : sorted.last().finished.toSecsSinceEpoch();
    update();
}

QStringList ScorePlot::seriesTitles() const
{
    QStringList titles;
    for (const Series &s : m_series)
        titles << s.title;
    return titles;
}

QList<QPair<qint64, QString>> ScorePlot::timeLabels(qint64 first, qint64 last, int ticks)
{
    // As fine as the ticks are apart: days, minutes, or seconds for runs a few minutes apart. A
    // label like the one before it is left out (runs of one afternoon would say "12-19 16:40" thrice).
    const double step = double(last - first) / std::max(1, ticks - 1);
    const QString format = last - first > 2 * 86400 ? QStringLiteral("MM-dd")
                           : step >= 60             ? QStringLiteral("MM-dd HH:mm")
                                                    : QStringLiteral("HH:mm:ss");
    QList<QPair<qint64, QString>> labels;
    for (int i = 0; i < ticks; ++i) {
        const qint64 t = first + qint64(double(last - first) * i / std::max(1, ticks - 1));
        const QString label = QDateTime::fromSecsSinceEpoch(t).toLocalTime().toString(format);
        if (labels.isEmpty() || labels.last().second != label)
            labels.append({t, label});
    }
    return labels;
}

std::pair<qint64, qint64> ScorePlot::timeSpan() const
{
    // A single moment is placed in the middle of a day around it.
    if (m_last - m_first < 60)
        return {m_first - 43200, m_last + 43200};
    return {m_first, m_last};
}

int ScorePlot::legendWidth(const QFontMetrics &fm) const
{
    int widest = 0;
    for (const Series &s : m_series)
        widest = std::max(widest, fm.horizontalAdvance(s.title));
    return widest + 30;
}

QRectF ScorePlot::plotArea(const QFontMetrics &fm) const
{
    const int scores = fm.horizontalAdvance(QStringLiteral("100"));
    return QRectF(scores + 12, 10, width() - legendWidth(fm) - scores - 30, height() - 20 - fm.height());
}

QStringList ScorePlot::axisLabels() const
{
    const auto [first, last] = timeSpan();
    const QFontMetrics fm(font());
    QStringList out;
    for (const auto &label : timeLabels(first, last, std::max(2, std::min(6, int(plotArea(fm).width() / 110)))))
        out << label.second;
    return out;
}

void ScorePlot::paintEvent(QPaintEvent *)
{
    if (m_series.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int legendWidth = this->legendWidth(fm);
    const QRectF area = plotArea(fm);

    // Scores from 0 to 100, a line every 25.
    for (int score = 0; score <= 100; score += 25) {
        const double y = area.bottom() - area.height() * score / 100.0;
        p.setPen(QPen(score == 0 ? m_axis : m_grid, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(m_ink);
        p.drawText(QRectF(0, y - fm.height() / 2.0, area.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(score));
    }

    const auto [first, last] = timeSpan();
    const double span = double(last - first);
    auto xOf = [&](qint64 t) { return area.left() + area.width() * double(t - first) / span; };
    p.setPen(m_ink);
    for (const auto &[t, label] : timeLabels(first, last, std::max(2, std::min(6, int(area.width() / 110))))) {
        const double x = xOf(t);
        const double w = fm.horizontalAdvance(label);
        const double left = std::clamp(x - w / 2, 0.0, double(width() - legendWidth) - w);
        p.drawText(QPointF(left, area.bottom() + 6 + fm.ascent()), label);
        p.setPen(QPen(m_axis, 1));
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        p.setPen(m_ink);
    }

    for (int i = 0; i < m_series.size(); ++i) {
        const Series &s = m_series[i];
        const QColor colour = m_seriesInks.isEmpty() ? m_ink : m_seriesInks[i % m_seriesInks.size()];
        QPainterPath path;
        for (int k = 0; k < s.points.size(); ++k) {
            const QPointF pt(xOf(s.points[k].first), area.bottom() - area.height() * s.points[k].second / 100.0);
            if (k == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(colour);
        for (const auto &pt : s.points)
            p.drawEllipse(QPointF(xOf(pt.first), area.bottom() - area.height() * pt.second / 100.0), 3.5, 3.5);

        const double ly = area.top() + 4 + i * (fm.height() + 6);
        const double lx = width() - legendWidth + 8;
        p.setPen(QPen(colour, 2));
        p.drawLine(QPointF(lx, ly + fm.height() / 2.0), QPointF(lx + 16, ly + fm.height() / 2.0));
        p.setPen(m_ink);
        p.drawText(QPointF(lx + 22, ly + fm.ascent()), s.title);
    }
}

} // namespace wf
