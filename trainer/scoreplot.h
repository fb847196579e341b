#pragma once
#include <QList>
#include <QFontMetrics>
#include <QWidget>
#include <utility>

#include "core/history/history.h"
#include "ui/skin/skinform.h"

namespace wf {

// The score of every run over time, one line per kind of exercise, with a legend. Drawn only when
// there are runs: without any, the widget stays empty (its window says why).
class ScorePlot : public QWidget
{
    Q_OBJECT
public:
    explicit ScorePlot(QWidget *parent = nullptr);
    // The colours its description gives: Color (texts), GridColor, AxisColor and SeriesColor (one
    // for each kind of exercise in turn). The font is the widget's.
    void setLook(const SkinForm::Look &look);

    // Runs in any order; each needs its time, kind and score.
    void setRuns(const QList<HistoryRun> &runs);
    // The kinds drawn, in legend order.
    QStringList seriesTitles() const;
    // The labels under the time axis, from the left, as drawn now.
    QStringList axisLabels() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Labels of `ticks` evenly spaced moments from first to last, each once.
    static QList<QPair<qint64, QString>> timeLabels(qint64 first, qint64 last, int ticks);
    std::pair<qint64, qint64> timeSpan() const; // the moments the axis spans
    int legendWidth(const QFontMetrics &fm) const;
    QRectF plotArea(const QFontMetrics &fm) const;

    struct Series
    {
        QString title;
        QList<QPair<qint64, int>> points; // seconds since the epoch (UTC), score; in time order
    };
    QList<Series> m_series;
    qint64 m_first = 0, m_last = 0;
    QColor m_ink, m_grid, m_axis;
    QList<QColor> m_seriesInks; // never empty once the look is set
};

} // namespace wf
