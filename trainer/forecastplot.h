#pragma once
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/skin/skinform.h"

namespace wf {

// The words due on each of the coming days as bars, today first, each bar with its count above
// it, with a scale of counts and the days marked every week. Drawn only when some word is due in
// the span.
class ForecastPlot : public QWidget
{
    Q_OBJECT
public:
    explicit ForecastPlot(QWidget *parent = nullptr);
    // The colours its description gives: Color (texts), GridColor, AxisColor, BarColor and
    // TodayColor (today's bar). The font is the widget's.
    void setLook(const SkinForm::Look &look);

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
    QColor m_ink, m_grid, m_axis, m_bar, m_today;
};

} // namespace wf
