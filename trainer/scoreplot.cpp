/*
 * Draws scores over time as one coloured line with dots for each kind of exercise. setRuns() sorts
 * the runs and splits them into series, and remembers the first and last moment; paintEvent()
 * turns those into pixels each time. The time span, the plot's rectangle and the legend's width
 * come from small helpers that axisLabels() shares with the painting, so the labels it reports
 * match those drawn for the current size and font. Both setters only store data and ask for a
 * repaint.
 */
#include "trainer/scoreplot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace wf {
namespace {

// A series with more runs than the plot has pixel columns (thousands of runs) is drawn as what
// can be told apart on the screen: within each pixel column the line keeps its first, lowest,
// highest and last point, in their order (the line between them covers the same pixels), and a dot
// is drawn once for each pixel it lands on. Fewer runs are drawn point by point.
void thinOut(std::vector<QPointF> *line, std::vector<QPointF> *dots)
{
    std::vector<QPointF> kept;
    // Relies on the points being in time order, so that those of one pixel column are neighbours.
    // The inner loop takes at least the point at `from`, so each round moves on.
    for (size_t from = 0; from < line->size();) {
        const long column = std::lround((*line)[from].x());
        size_t to = from;
        size_t low = from, high = from;
        while (to < line->size() && std::lround((*line)[to].x()) == column) {
            // Pixel y grows downwards: the larger y is the lower score.
            if ((*line)[to].y() > (*line)[low].y())
                low = to;
            if ((*line)[to].y() < (*line)[high].y())
                high = to;
            ++to;
        }
        // The four indices are already in ascending order, so equal ones are neighbours and
        // unique() removes every repeat. Points 0 to 4 with the lowest at 3 and the highest at 1
        // give 0, 1, 3, 4; a column with a single point gives just that point.
        std::vector<size_t> picks{from, std::min(low, high), std::max(low, high), to - 1};
        picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
        for (size_t k : picks)
            kept.push_back((*line)[k]);
        from = to;
    }
    line->swap(kept);
    // Dots are compared by rounded x and y, and the first to land on a pixel is the one kept.
    std::set<std::pair<long, long>> seen;
    std::vector<QPointF> distinct;
    for (const QPointF &pt : *dots)
        if (seen.insert({std::lround(pt.x()), std::lround(pt.y())}).second)
            distinct.push_back(pt);
    dots->swap(distinct);
}

} // namespace

ScorePlot::ScorePlot(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() fills no background and draws nothing at all without runs, so Qt has to clear
    // the widget before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ScorePlot::setLook(const SkinForm::Look &look)
{
    m_ink = look.colour();
    m_grid = look.colour(QStringLiteral("GridColor"));
    m_axis = look.colour(QStringLiteral("AxisColor"));
    m_seriesInks = look.colours(QStringLiteral("SeriesColor"));
    // Without any series colour the text colour serves them all, which keeps the list non-empty
    // for the modulo in paintEvent().
    if (m_seriesInks.isEmpty())
        m_seriesInks = {m_ink};
    update();
}

void ScorePlot::setRuns(const QList<HistoryRun> &runs)
{
    m_series.clear();
    QList<HistoryRun> sorted = runs;
    // Runs finished at the same moment are ordered by id, so the line through them does not depend
    // on the order the caller passed.
    std::sort(sorted.begin(), sorted.end(), [](const HistoryRun &a, const HistoryRun &b) {
        return a.finished != b.finished ? a.finished < b.finished : a.id < b.id;
    });
    for (const HistoryRun &r : sorted) {
        const QString title = r.kindTitle();
        // Series stand in the order of each kind's earliest run. That order decides both the place
        // in the legend and the colour, so a different selection of runs can give a kind another
        // colour.
        auto it = std::find_if(m_series.begin(), m_series.end(), [&](const Series &s) { return s.title == title; });
        if (it == m_series.end()) {
            m_series.append({title, {}});
            // append() may move the list's storage, so the iterator is taken anew.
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
    // Three days give "MM-dd". With six ticks, one hour puts them 720 s apart and gives "MM-dd
    // HH:mm", while 200 s puts them 40 s apart and gives "HH:mm:ss".
    const QString format = last - first > 2 * 86400 ? QStringLiteral("MM-dd")
                           : step >= 60             ? QStringLiteral("MM-dd HH:mm")
                                                    : QStringLiteral("HH:mm:ss");
    QList<QPair<qint64, QString>> labels;
    for (int i = 0; i < ticks; ++i) {
        // Each moment is computed from the start instead of adding up a step, so no rounding
        // builds up and the last tick falls on `last`. The max() covers a single tick, which would
        // otherwise divide by zero.
        const qint64 t = first + qint64(double(last - first) * i / std::max(1, ticks - 1));
        const QString label = QDateTime::fromSecsSinceEpoch(t).toLocalTime().toString(format);
        if (labels.isEmpty() || labels.last().second != label)
            labels.append({t, label});
    }
    return labels;
}

// The span returned is at least 60 seconds, which paintEvent() needs because it divides by it. Two
// runs 30 s apart get half a day on each side, 86430 s in all.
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
    // The 30 pixels are what paintEvent() puts before a title: 8 up to the colour stroke and 22
    // from there to the text. Change them together.
    return widest + 30;
}

QRectF ScorePlot::plotArea(const QFontMetrics &fm) const
{
    const int scores = fm.horizontalAdvance(QStringLiteral("100"));
    // Leaves room for the score numbers at the left, the legend at the right and one line of time
    // labels below. The area ends 10 pixels plus the font height above the widget's bottom; the
    // labels start 6 pixels under it, so 4 remain.
    return QRectF(scores + 12, 10, width() - legendWidth(fm) - scores - 30, height() - 20 - fm.height());
}

QStringList ScorePlot::axisLabels() const
{
    const auto [first, last] = timeSpan();
    const QFontMetrics fm(font());
    QStringList out;
    // One tick for every 110 pixels, at least 2 and at most 6: a plot 500 wide gets 4.
    // paintEvent() uses the same expression, and the two must stay equal for these labels to be
    // the ones drawn.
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
        // Scores count up from the bottom edge: in an area 200 high, 75 lies 150 pixels above it.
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
        // The tick mark changed the pen; the next label's text needs the ink again.
        p.setPen(m_ink);
    }

    for (int i = 0; i < m_series.size(); ++i) {
        const Series &s = m_series[i];
        // The colours repeat when there are more kinds than colours: with three, the fourth kind
        // takes the first again.
        const QColor colour = m_seriesInks.isEmpty() ? m_ink : m_seriesInks[i % m_seriesInks.size()];
        std::vector<QPointF> line, dots;
        line.reserve(size_t(s.points.size()));
        for (const auto &[t, score] : s.points)
            line.emplace_back(xOf(t), area.bottom() - area.height() * score / 100.0);
        // The dots are copied before any thinning, since thinOut() reduces the two lists by
        // different rules: the line by column, the dots by pixel.
        dots = line;
        if (line.size() > size_t(area.width()))
            thinOut(&line, &dots);
        QPainterPath path;
        for (size_t k = 0; k < line.size(); ++k) {
            if (k == 0)
                path.moveTo(line[k]);
            else
                path.lineTo(line[k]);
        }
        p.setPen(QPen(colour, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // The white rim sets a dot apart from its line and from dots it overlaps.
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(colour);
        for (const QPointF &pt : dots)
            p.drawEllipse(pt, 3.5, 3.5);

        // One legend row per series, in step with i: with a font 16 high the rows are 22 pixels
        // apart.
        const double ly = area.top() + 4 + i * (fm.height() + 6);
        const double lx = width() - legendWidth + 8;
        p.setPen(QPen(colour, 2));
        p.drawLine(QPointF(lx, ly + fm.height() / 2.0), QPointF(lx + 16, ly + fm.height() / 2.0));
        p.setPen(m_ink);
        p.drawText(QPointF(lx + 22, ly + fm.ascent()), s.title);
    }
}

} // namespace wf
