#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "core/base/datatree.h"
#include "core/base/worker.h"
#include "core/daily/memoryview.h"

namespace wf {

// Counts the words due today across every course (due on or before the learner's day; words that
// no course holds any longer are not due) on a
// worker thread, so that the first window is not held up: counted() comes on the thread of this
// object once the count is known. The review log's cache makes a count of an unchanged log cheap.
class DueCount : public QObject
{
    Q_OBJECT
public:
    explicit DueCount(DataTree tree, QObject *parent = nullptr);
    ~DueCount() override; // waits for a count under way

    // Starts a count (one at a time: a count asked for while one runs follows it).
    void start();
    bool running() const { return m_worker.running(); }

signals:
    // The count, and of the words not due today those due tomorrow.
    void counted(int due, int tomorrow);
    // The log could not be read: why (nothing was counted).
    void problem(const QString &message);

private:
    struct Counted
    {
        std::optional<DueCounts> counts;
        QString problem;
    };
    void finished(const std::optional<DueCounts> &counts, const QString &problem);

    DataTree m_tree;
    Worker m_worker;
    bool m_again = false;
};

} // namespace wf
