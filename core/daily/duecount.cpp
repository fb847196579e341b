#include "core/daily/duecount.h"

#include <QDateTime>

#include "core/daily/coursewords.h"

namespace wf {

DueCount::DueCount(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
}

DueCount::~DueCount()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void DueCount::start()
{
    if (m_thread) {
        m_again = true;
        return;
    }
    const DataTree tree = m_tree;
    m_thread = QThread::create([tree, this] {
        QString problem;
        MemoryView view(tree);
        // Reviews of words no course holds any longer are kept, but not due; the word database is
        // opened only when some word is due.
        std::optional<HeldWords> held;
        const std::optional<DueCounts> counts =
            view.dueCounts(QDateTime::currentSecsSinceEpoch(), [&](const QString &course, const QString &word) {
                if (!held)
                    held.emplace(tree.wordDatabase());
                return held->holds(course, word);
            }, &problem);
        // Queued to this object's thread; dropped when it is gone (it waits for this thread first).
        QMetaObject::invokeMethod(this, [this, counts, problem] { finished(counts, problem); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void DueCount::finished(const std::optional<DueCounts> &counts, const QString &why)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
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
