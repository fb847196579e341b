#pragma once
#include <QDate>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <vector>

namespace wf {

// The times a review may carry: from the start of 1970 to the end of 9999 (UTC), in Unix seconds.
// A review outside them is ignored (and counted as such where the log is read).
constexpr qint64 FirstReviewTime = 0;
constexpr qint64 LastReviewTime = 253402300799; // 9999-12-31 23:59:59 UTC
constexpr bool isReviewTime(qint64 t)
{
    return t >= FirstReviewTime && t <= LastReviewTime;
}

// The learner's days: the calendar days of a time zone (the desktop's), each beginning at an hour
// of its own (`[review] dayStarts`, 4 by default, so that a review after midnight still counts for
// the evening before). A day is numbered as the days from 1970-01-01 to its local date; the days
// elapsed between two reviews are the difference of their day numbers, whatever the hours.
// Summer time and other changes of the zone's offset are followed: a day of 23 or 25 hours is one
// day.
class ReviewDays
{
public:
    static constexpr int DefaultDayStarts = 4;

    // The desktop's time zone (TZ, else the system's).
    explicit ReviewDays(int dayStarts = DefaultDayStarts);
    ReviewDays(const QTimeZone &zone, int dayStarts);

    // The day of a time (Unix seconds; any time gives a day, those past some 70,000 years from
    // 1970 the day of that limit).
    qint64 dayOf(qint64 t) const;
    // The first second of a day: its local date at dayStarts o'clock, or the first second after it
    // when that hour does not exist on the date (a change to summer time).
    qint64 startOf(qint64 day) const;
    // The first second of the day after the one of `t`: what is due before it is due on that day.
    qint64 nextDayStart(qint64 t) const { return startOf(dayOf(t) + 1); }
    // Whole days from the day of `last` to the day of `now` (negative when `now` is earlier).
    qint64 elapsed(qint64 last, qint64 now) const { return dayOf(now) - dayOf(last); }
    // The local date of a day.
    static QDate dateOf(qint64 day) { return QDate(1970, 1, 1).addDays(day); }

    int dayStarts() const { return m_dayStarts; }
    QByteArray zoneId() const { return m_zone.id(); }
    // What the days depend on, as text (the zone and the day start): a memory made with other days
    // is made again.
    QString key() const;

private:
    // Seconds east of UTC at `t`.
    int offsetAt(qint64 t) const;

    QTimeZone m_zone;
    int m_dayStarts;
    // The zone's offsets (seconds east of UTC), each from a time on (ascending) until the next;
    // made once per zone and shared.
    std::shared_ptr<const std::vector<std::pair<qint64, int>>> m_offsets;
};

} // namespace wf
