#pragma once
#include <QObject>
#include <optional>

#include "core/base/datatree.h"

class QLabel;

namespace wf {

class DueCount;

// Shows on a window's label how many words are due today across every course ("复习 12 个"), and,
// where the label has room for it, how many more tomorrow ("复习 12 个 · 明天 5 个"), counted on a
// worker thread after the window is shown and again when asked.
class DueLabel : public QObject
{
    Q_OBJECT
public:
    DueLabel(const DataTree &tree, QLabel *label);
    ~DueLabel() override;

    void refresh();           // counts again (after the one under way, if any)
    std::optional<int> due() const { return m_due; } // none before the first count or when it failed
    std::optional<int> tomorrow() const { return m_tomorrow; } // due tomorrow, not today; none as due()
    bool counting() const;
    void setTomorrowShown(bool shown);

    static QString text(int due); // "复习 N 个"
    static QString text(int due, int tomorrow); // "复习 N 个 · 明天 M 个"

signals:
    void problem(const QString &message); // the review log could not be read
    void counted(int due);                // shown on the label

private:
    QLabel *m_label;
    DueCount *m_count;
    std::optional<int> m_due;
    std::optional<int> m_tomorrow;
    bool m_tomorrowShown = false;
};

} // namespace wf
