#include "core/daily/duecount.h"

#include <QDateTime>

#include "core/base/settingsfile.h"
#include "core/daily/coursewords.h"
#include "core/review/reviewlog.h"
#include "core/review/reviewsettings.h"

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
        const ReviewSettings settings = ReviewSettings::read(SettingsFile(tree.settingsFile()));
        ReviewLog log(tree.historyDatabase());
        const std::optional<std::vector<WordMemory>> due =
            log.due(QDateTime::currentSecsSinceEpoch(), settings.parameters, settings.retention, settings.days(), &problem);
        int count = due ? int(due->size()) : -1;
        if (count > 0) { // reviews of words no course holds any longer are kept, but not due
            HeldWords held(tree.wordDatabase());
            count = int(std::count_if(due->begin(), due->end(), [&](const WordMemory &m) { return held.holds(m.course, m.word); }));
        }
        // Queued to this object's thread; dropped when it is gone (it waits for this thread first).
        QMetaObject::invokeMethod(this, [this, count, problem] { finished(count, problem); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void DueCount::finished(int due, const QString &problem)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit counted(due, problem);
    if (m_again) {
        m_again = false;
        start();
    }
}

} // namespace wf
