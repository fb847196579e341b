/*
 * Answers questions about the learner's memory of words by joining the review settings with the
 * review log. Everything turns on one optional cache, the list of all word memories: memory()
 * fills it, due() and dueCounts() use it when it is there and otherwise ask the log for the due
 * words alone. The list depends on the parameters and the retention, so a change of settings, like
 * a change of the log, has to drop it. A failed read gives null or an empty optional.
 */
#include "core/daily/memoryview.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/base/settingsfile.h"

namespace wf {

QString wordKey(const QString &course, const QString &word)
{
    // Plain joining would give "abc" for both ("ab", "c") and ("a", "bc"); the control character
    // between the parts keeps the two keys apart.
    return course + QChar(0x1f) + word;
}

int firstAnsweredOn(const std::vector<Review> &log, qint64 now, const ReviewDays &days)
{
    const qint64 dayEnd = days.nextDayStart(now), dayStart = days.startOf(days.dayOf(now));
    // Holds the earliest review of each word, found by comparison, so the log may come in any
    // order. A word reviewed yesterday and again today keeps yesterday's time and is not counted.
    QHash<QString, qint64> first;
    for (const Review &r : log) {
        const QString key = wordKey(r.course, r.word);
        if (!first.contains(key) || r.reviewedAt < first.value(key))
            first.insert(key, r.reviewedAt);
    }
    int count = 0;
    // The day is half open: a review at exactly dayEnd belongs to the next day.
    for (const qint64 at : std::as_const(first))
        count += at >= dayStart && at < dayEnd ? 1 : 0;
    return count;
}

MemoryView::MemoryView(DataTree tree, QString *settingsProblem)
    : m_tree(std::move(tree))
    , m_settings(ReviewSettings::read(SettingsFile(m_tree.settingsFile()), settingsProblem))
    , m_log(m_tree.historyDatabase())
{
}

// Only the log follows historyPath; the tree and the settings are default-constructed.
MemoryView::MemoryView(const QString &historyPath, int busyTimeoutMs)
    : m_log(historyPath, busyTimeoutMs)
{
}

double MemoryView::retrievability(const WordMemory &memory, qint64 at) const
{
    // A last review later than `at` would give negative days; it counts as 0 days ago.
    const double elapsed = double(std::max<qint64>(days().elapsed(memory.lastReview, at), 0));
    // The wf:: is needed: the bare name would find this member function instead of the free one.
    return wf::retrievability(m_settings.parameters, memory.state.stability, elapsed);
}

void MemoryView::reload(QString *settingsProblem)
{
    m_settings = ReviewSettings::read(SettingsFile(m_tree.settingsFile()), settingsProblem);
    m_memory.reset();
}

bool MemoryView::setRetention(double retention, QString *error)
{
    // Rounding comes before the clamp, so it cannot carry the value out of the range; 0.876
    // becomes 0.88.
    m_settings.retention = std::clamp(std::round(retention * 100) / 100, ReviewSettings::MinRetention,
                                      ReviewSettings::MaxRetention);
    m_memory.reset();
    SettingsFile file(m_tree.settingsFile());
    return m_settings.write(file, error);
}

bool MemoryView::keepParameters(const FsrsParameters &parameters, QString *error)
{
    m_settings.parameters = parameters;
    m_memory.reset();
    // What the file holds now: a retention changed while the fit ran stays.
    SettingsFile file(m_tree.settingsFile());
    // The view's own m_settings took only the new parameters above, so a retention changed in the
    // file reaches this view only with reload().
    ReviewSettings stored = ReviewSettings::read(file);
    stored.parameters = parameters;
    return stored.write(file, error);
}

const std::vector<WordMemory> *MemoryView::memory(QString *error)
{
    // A failed read leaves the cache empty, and the next call tries again. The pointer returned
    // leads into the cache, so it must not be used after a call that resets it.
    if (!m_memory)
        m_memory = m_log.memory(m_settings.parameters, m_settings.retention, days(), error);
    return m_memory ? &*m_memory : nullptr;
}

std::optional<std::vector<WordMemory>> MemoryView::due(qint64 now, const HoldsWord &holds, QString *error)
{
    // From every word's memory when it was read; else from the cache's due words alone.
    std::vector<WordMemory> out;
    if (m_memory) {
        out = dueWords(*m_memory, m_settings.parameters, now, days());
    } else {
        const std::optional<std::vector<WordMemory>> due =
            m_log.due(now, m_settings.parameters, m_settings.retention, days(), error);
        if (!due)
            return std::nullopt;
        // Both sources pass through dueWords(), so the result has one form whichever was read.
        out = dueWords(*due, m_settings.parameters, now, days());
    }
    if (holds)
        out.erase(std::remove_if(out.begin(), out.end(), [&](const WordMemory &m) { return !holds(m.course, m.word); }),
                  out.end());
    return out;
}

std::optional<DueCounts> MemoryView::dueCounts(qint64 now, const HoldsWord &holds, QString *error)
{
    // Counts every word due before the end of the learner's day of `at`, overdue ones included. An
    // empty optional means a failed read, which is why the cached path calls emplace() even when
    // no word matches.
    const auto countBy = [&](qint64 at) -> std::optional<int> {
        const qint64 before = days().nextDayStart(at);
        std::optional<std::vector<WordMemory>> due;
        if (m_memory) {
            due.emplace();
            std::copy_if(m_memory->begin(), m_memory->end(), std::back_inserter(*due),
                         [before](const WordMemory &m) { return m.due < before; });
        } else {
            due = m_log.due(at, m_settings.parameters, m_settings.retention, days(), error);
        }
        if (!due)
            return std::nullopt;
        if (!holds)
            return int(due->size());
        return int(std::count_if(due->begin(), due->end(), [&](const WordMemory &m) { return holds(m.course, m.word); }));
    };
    const std::optional<int> today = countBy(now);
    // The start of the next day lies in tomorrow, so this counts up to tomorrow's end. The log is
    // not asked again when today's count failed.
    const std::optional<int> byTomorrow = today ? countBy(days().nextDayStart(now)) : std::nullopt;
    if (!byTomorrow)
        return std::nullopt;
    // The second count includes the first: 12 words by today's end and 17 by tomorrow's give {12,
    // 5}.
    return DueCounts{*today, *byTomorrow - *today};
}

std::optional<QList<int>> MemoryView::forecast(qint64 now, int count, QString *error)
{
    // Needs all words, so it fills the cache, which later calls of due() and dueCounts() then use.
    const std::vector<WordMemory> *all = memory(error);
    if (!all)
        return std::nullopt;
    return dueForecast(*all, now, days(), count);
}

std::optional<RecallShare> MemoryView::recentRecall(qint64 now, int count, QString *error)
{
    return m_log.recentRecall(now, count, days(), error);
}

std::optional<qint64> MemoryView::reviewCount(QString *error, qint64 atMost)
{
    return m_log.size(error, atMost);
}

std::optional<int> MemoryView::ignoredReviews(QString *error)
{
    return m_log.ignoredReviews(error);
}

std::optional<std::vector<Review>> MemoryView::reviews(QString *error)
{
    return m_log.all(error);
}

std::optional<int> MemoryView::firstAnsweredToday(qint64 now, QString *error)
{
    const std::optional<std::vector<Review>> all = reviews(error);
    if (!all)
        return std::nullopt;
    return firstAnsweredOn(*all, now, days());
}

bool MemoryView::add(const QList<Review> &reviews, QString *error, QString *setAsideAs, const QString &once)
{
    // Dropped before the write and whatever its outcome; after a failure this costs only another
    // read.
    m_memory.reset();
    return m_log.add(reviews, error, setAsideAs, once);
}

bool MemoryView::takeBack(const Review &review, QString *error)
{
    m_memory.reset();
    return m_log.takeBack(review, error);
}

} // namespace wf
