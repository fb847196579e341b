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
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const ReviewDays days = settings.days();
        const std::optional<std::vector<WordMemory>> dueNow =
            log.due(now, settings.parameters, settings.retention, days, &problem);
        const std::optional<std::vector<WordMemory>> dueNext =
            dueNow ? log.due(days.nextDayStart(now), settings.parameters, settings.retention, days, &problem) : std::nullopt;
        int count = -1, tomorrow = -1;
        if (dueNext) {
            // Reviews of words no course holds any longer are kept, but not due.
            std::optional<HeldWords> held;
            auto heldCount = [&](const std::vector<WordMemory> &due) {
                if (due.empty())
                    return 0;
                if (!held)
                    held.emplace(tree.wordDatabase());
                return int(std::count_if(due.begin(), due.end(), [&](const WordMemory &m) { return held->holds(m.course, m.word); }));
            };
            count = heldCount(*dueNow);
            tomorrow = heldCount(*dueNext) - count;
        }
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
