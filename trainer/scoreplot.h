#pragma once
#include <QList>
#include <QWidget>

#include "core/history/history.h"

namespace wf {

// The score of every run over time, one line per kind of exercise, with a legend. Drawn only when
// there are runs: without any, the widget stays empty (its window says why).
class ScorePlot : public QWidget
{
    Q_OBJECT
public:
    explicit ScorePlot(QWidget *parent = nullptr);

    // Runs in any order; each needs its time, kind and score.
    void setRuns(const QList<HistoryRun> &runs);
    // The kinds drawn, in legend order.
    QStringList seriesTitles() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Series
    {
        QString title;
        QList<QPair<qint64, int>> points; // seconds since the epoch (UTC), score; in time order
    };
    QList<Series> m_series;
    qint64 m_first = 0, m_last = 0;
};

} // namespace wf
