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

DueCount::~DueCount() = default; // the worker waits for a count under way

void DueCount::start()
{
    if (m_worker.running()) {
        m_again = true;
        return;
    }
    const DataTree tree = m_tree;
    m_worker.start([tree](WorkerTask &) {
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
        return Counted{count, tomorrow, problem};
    }, [this](const Counted &c) { finished(c.due, c.tomorrow, c.problem); });
}

void DueCount::finished(int due, int tomorrow, const QString &problem)
{
    emit counted(due, tomorrow, problem);
    if (m_again) {
        m_again = false;
        start();
    }
}

} // namespace wf
