#include "core/daily/duecount.h"

#include <QDateTime>

#include "core/base/settingsfile.h"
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
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const std::optional<int> due = log.dueCount(now, settings.parameters, settings.retention, &problem);
        const std::optional<int> byTomorrow =
            due ? log.dueCount(now + SecondsPerDay, settings.parameters, settings.retention, &problem) : std::nullopt;
        const int count = byTomorrow ? *due : -1;
        const int tomorrow = byTomorrow ? *byTomorrow - *due : -1;
        // Queued to this object's thread; dropped when it is gone (it waits for this thread first).
        QMetaObject::invokeMethod(this, [this, count, tomorrow, problem] { finished(count, tomorrow, problem); },
                                  Qt::QueuedConnection);
    });
    m_thread->start();
}

void DueCount::finished(int due, int tomorrow, const QString &problem)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit counted(due, tomorrow, problem);
    if (m_again) {
        m_again = false;
        start();
    }
}

} // namespace wf
