#pragma once
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace wf {

// The words due on each of the coming days as bars, today first, each bar with its count above
// it, with a scale of counts and the days marked every week. Drawn only when some word is due in
// the span.
class ForecastPlot : public QWidget
{
    Q_OBJECT
public:
    explicit ForecastPlot(QWidget *parent = nullptr);

    void setCounts(const QList<int> &dueByDay); // [0]: today (words overdue included)
    const QList<int> &counts() const { return m_counts; }

    // A bar's count as drawn: its text, where, in which font (smaller where the bars are narrow).
    struct Number
    {
        int day = 0;
        QString text;
        QRectF place;
    };
    QList<Number> numbers() const;
    QFont numberFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout
    {
        QRectF area;        // where the bars stand
        double slot = 0;    // the width of one day
        double labelWidth = 0;
        int scaleTop = 0, step = 1;
    };
    Layout layout() const;

    QList<int> m_counts;
};

} // namespace wf
