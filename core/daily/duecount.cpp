#include "core/daily/duecount.h"

#include <QDateTime>

#include "core/daily/coursewords.h"

namespace wf {

DueCount::DueCount(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
}

DueCount::~DueCount() = default; // the worker waits for a count under way

void DueCount::start()
{
    if (m_worker.running()) {
        m_again = true;
        return;
    }
    const DataTree tree = m_tree;
    m_worker.start([tree](WorkerTask &) {
        Counted result;
        MemoryView view(tree);
        // Reviews of words no course holds any longer are kept, but not due; the word database is
        // opened only when some word is due.
        std::optional<HeldWords> held;
        result.counts = view.dueCounts(QDateTime::currentSecsSinceEpoch(), [&](const QString &course, const QString &word) {
                if (!held)
                    held.emplace(tree.wordDatabase());
                return held->holds(course, word);
            }, &result.problem);
        return result;
    }, [this](const Counted &c) { finished(c.counts, c.problem); });
}

void DueCount::finished(const std::optional<DueCounts> &counts, const QString &why)
{
    if (counts)
        emit counted(counts->today, counts->tomorrow);
    else
        emit problem(why);
    if (m_again) {
        m_again = false;
        start();
    }
}

} // namespace wf
