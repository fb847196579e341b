#include "core/review/reviewdays.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <algorithm>

namespace wf {

namespace {

// Far enough for any review and its due day, near enough that no sum overflows.
constexpr qint64 TimeLimit = qint64(1) << 41;
// The zone's offsets are tabled up to here; later times ask the zone itself.
const qint64 TableEnd = QDateTime(QDate(2400, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The offsets of a zone, from its transitions between 1970 and 2400, made once per zone.
std::shared_ptr<const std::vector<std::pair<qint64, int>>> offsetTable(const QTimeZone &zone)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const std::vector<std::pair<qint64, int>>>> tables;
    const QMutexLocker lock(&mutex);
    const QByteArray id = zone.id();
    if (auto it = tables.constFind(id); it != tables.constEnd())
        return *it;
    auto table = std::make_shared<std::vector<std::pair<qint64, int>>>();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(FirstReviewTime, Qt::UTC);
    table->emplace_back(-TimeLimit, zone.offsetFromUtc(start));
    if (zone.hasTransitions()) {
        for (const QTimeZone::OffsetData &d : zone.transitions(start, QDateTime::fromSecsSinceEpoch(TableEnd, Qt::UTC))) {
            const qint64 at = d.atUtc.toSecsSinceEpoch();
            if (at > table->back().first && d.offsetFromUtc != table->back().second)
                table->emplace_back(at, d.offsetFromUtc);
        }
    }
    tables.insert(id, table);
    return table;
}

} // namespace

ReviewDays::ReviewDays(int dayStarts)
    : ReviewDays(QTimeZone::systemTimeZone(), dayStarts)
{
}

ReviewDays::ReviewDays(const QTimeZone &zone, int dayStarts)
    : m_zone(zone.isValid() ? zone : QTimeZone::utc())
    , m_dayStarts(std::clamp(dayStarts, 0, 23))
    , m_offsets(offsetTable(m_zone))
{
}

QString ReviewDays::key() const
{
    return QString::fromUtf8(m_zone.id()) + QLatin1Char('@') + QString::number(m_dayStarts);
}

int ReviewDays::offsetAt(qint64 t) const
{
    if (t >= TableEnd && m_zone.hasTransitions())
        return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC));
    const auto &table = *m_offsets;
    const auto after = std::upper_bound(table.begin(), table.end(), t, [](qint64 v, const auto &e) { return v < e.first; });
    return after == table.begin() ? table.front().second : std::prev(after)->second;
}

qint64 ReviewDays::dayOf(qint64 t) const
{
    t = std::clamp(t, -TimeLimit, TimeLimit);
    return floorDiv(t + offsetAt(t) - qint64(m_dayStarts) * 3600, 86400);
}

qint64 ReviewDays::startOf(qint64 day) const
{
    day = std::clamp<qint64>(day, -TimeLimit / 86400 + 2, TimeLimit / 86400 - 2);
    // Mostly the local hour less the offset there, which the days of it and of the second before
    // tell.
    const qint64 local = day * 86400 + qint64(m_dayStarts) * 3600;
    const qint64 guess = local - offsetAt(local - offsetAt(local));
    if (dayOf(guess) == day && dayOf(guess - 1) == day - 1)
        return guess;
    // Else (the hour does not exist that day) the start lies within a day either side of its UTC
    // reading (no zone is 24 hours off UTC): the first second whose day is `day`, found by halving.
    qint64 lo = day * 86400 + qint64(m_dayStarts) * 3600 - 86400, hi = lo + 2 * 86400;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (dayOf(mid) >= day ? hi : lo) = mid;
    }
    return hi;
}

} // namespace wf
