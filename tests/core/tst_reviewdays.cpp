// The learner's days: which day a time belongs to in a time zone east or west of UTC, with the day
// beginning at midnight or at 04:00, across changes to and from summer time; when a day begins
// (also where its first hour does not exist); the desktop's zone taken from TZ.
#include "core/review/reviewdays.h"

#include <QDateTime>
#include <QTest>
#include <cstdlib>
#include <ctime>

using namespace wf;

namespace {

qint64 utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestReviewDays : public QObject
{
    Q_OBJECT

private slots:
    void dayOfATime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("dayStarts");
        QTest::addColumn<QString>("at");   // UTC
        QTest::addColumn<QDate>("day");     // the learner's day it counts for
        // China, UTC+8: 03:59:59 still counts for the evening before, 04:00 begins the day.
        QTest::newRow("Shanghai 21:59") << QByteArray("Asia/Shanghai") << 4 << "2026-03-01T13:59:59Z" << QDate(2026, 3, 1);
        QTest::newRow("Shanghai 03:59:59") << QByteArray("Asia/Shanghai") << 4 << "2026-03-01T19:59:59Z" << QDate(2026, 3, 1);
        QTest::newRow("Shanghai 04:00") << QByteArray("Asia/Shanghai") << 4 << "2026-03-01T20:00:00Z" << QDate(2026, 3, 2);
        QTest::newRow("Shanghai, midnight 23:59:59") << QByteArray("Asia/Shanghai") << 0 << "2026-03-01T15:59:59Z" << QDate(2026, 3, 1);
        QTest::newRow("Shanghai, midnight 00:00") << QByteArray("Asia/Shanghai") << 0 << "2026-03-01T16:00:00Z" << QDate(2026, 3, 2);
        // UTC+5:30
        QTest::newRow("Kolkata, midnight") << QByteArray("Asia/Kolkata") << 0 << "2026-03-01T18:30:00Z" << QDate(2026, 3, 2);
        // West of UTC: Hawaii, UTC-10, 03:59 and 04:00 local
        QTest::newRow("Honolulu 03:59:59") << QByteArray("Pacific/Honolulu") << 4 << "2026-03-02T13:59:59Z" << QDate(2026, 3, 1);
        QTest::newRow("Honolulu 04:00") << QByteArray("Pacific/Honolulu") << 4 << "2026-03-02T14:00:00Z" << QDate(2026, 3, 2);
        // New York to summer time on 2026-03-08 (02:00 EST is 03:00 EDT): 04:00 EDT is 08:00 UTC.
        QTest::newRow("New York to summer time 03:59:59") << QByteArray("America/New_York") << 4 << "2026-03-08T07:59:59Z"
                                                          << QDate(2026, 3, 7);
        QTest::newRow("New York to summer time 04:00") << QByteArray("America/New_York") << 4 << "2026-03-08T08:00:00Z"
                                                       << QDate(2026, 3, 8);
        // ... and back on 2026-11-01 (02:00 EDT is 01:00 EST): midnight EDT, then midnight EST.
        QTest::newRow("New York from summer time, midnight EDT") << QByteArray("America/New_York") << 0 << "2026-11-01T04:00:00Z"
                                                                 << QDate(2026, 11, 1);
        QTest::newRow("New York from summer time, 23:59:59 EST") << QByteArray("America/New_York") << 0
                                                                 << "2026-11-02T04:59:59Z" << QDate(2026, 11, 1);
        QTest::newRow("New York from summer time, 04:00 EST") << QByteArray("America/New_York") << 4 << "2026-11-01T09:00:00Z"
                                                              << QDate(2026, 11, 1);
        QTest::newRow("New York from summer time, 03:59 EST") << QByteArray("America/New_York") << 4 << "2026-11-01T08:59:59Z"
                                                              << QDate(2026, 10, 31);
        // Berlin to summer time on 2026-03-29 at 01:00 UTC
        QTest::newRow("Berlin, midnight CEST") << QByteArray("Europe/Berlin") << 0 << "2026-03-29T22:00:00Z" << QDate(2026, 3, 30);
        QTest::newRow("Berlin, before midnight CEST") << QByteArray("Europe/Berlin") << 0 << "2026-03-29T21:59:59Z"
                                                      << QDate(2026, 3, 29);
        QTest::newRow("UTC 03:59:59") << QByteArray("UTC") << 4 << "2026-03-01T03:59:59Z" << QDate(2026, 2, 28);
        QTest::newRow("UTC, 1970") << QByteArray("UTC") << 0 << "1970-01-01T00:00:00Z" << QDate(1970, 1, 1);
        QTest::newRow("UTC, 9999") << QByteArray("UTC") << 0 << "9999-12-31T23:59:59Z" << QDate(9999, 12, 31);
    }
    void dayOfATime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, dayStarts);
        QFETCH(QString, at);
        QFETCH(QDate, day);
        const ReviewDays days(QTimeZone(zone), dayStarts);
        QVERIFY(QTimeZone(zone).isValid());
        const qint64 t = utc(at.toLatin1().constData());
        QCOMPARE(ReviewDays::dateOf(days.dayOf(t)), day);
        // The day's start is at or before the time, the next day's after it.
        QVERIFY(days.startOf(days.dayOf(t)) <= t);
        QVERIFY(days.nextDayStart(t) > t);
    }

    // When a day begins, and how long it is: 23 hours going to summer time, 25 coming back; where
    // the day's first hour does not exist (Chile goes from 24:00 to 01:00), it begins at 01:00.
    void startOfADay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("dayStarts");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("start"); // UTC
        QTest::addColumn<int>("hours");
        QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai") << 4 << QDate(2026, 3, 2) << "2026-03-01T20:00:00Z" << 24;
        QTest::newRow("New York to summer time") << QByteArray("America/New_York") << 4 << QDate(2026, 3, 7)
                                                 << "2026-03-07T09:00:00Z" << 23;
        QTest::newRow("New York from summer time") << QByteArray("America/New_York") << 0 << QDate(2026, 11, 1)
                                                   << "2026-11-01T04:00:00Z" << 25;
        QTest::newRow("Berlin to summer time") << QByteArray("Europe/Berlin") << 0 << QDate(2026, 3, 29) << "2026-03-28T23:00:00Z"
                                               << 23;
        QTest::newRow("Santiago, midnight missing") << QByteArray("America/Santiago") << 0 << QDate(2026, 9, 6)
                                                    << "2026-09-06T04:00:00Z" << 23;
        QTest::newRow("Honolulu") << QByteArray("Pacific/Honolulu") << 0 << QDate(2026, 3, 1) << "2026-03-01T10:00:00Z" << 24;
    }
    void startOfADay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, dayStarts);
        QFETCH(QDate, day);
        QFETCH(QString, start);
        QFETCH(int, hours);
        const ReviewDays days(QTimeZone(zone), dayStarts);
        const qint64 number = QDate(1970, 1, 1).daysTo(day);
        QCOMPARE(days.startOf(number), utc(start.toLatin1().constData()));
        QCOMPARE(days.startOf(number + 1) - days.startOf(number), qint64(hours) * 3600);
        QCOMPARE(days.dayOf(days.startOf(number)), number);
        QCOMPARE(days.dayOf(days.startOf(number) - 1), number - 1);
    }

    // Days between two reviews are the difference of their days, whatever the hours.
    void elapsedDays_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("now");
        QTest::addColumn<qint64>("days");
        // China at 04:00: 22:00, then 01:00 (3 hours later): the same day
        QTest::newRow("late evening, after midnight") << "2026-03-01T14:00:00Z" << "2026-03-01T17:00:00Z" << qint64(0);
        // 03:00, then 05:00 (2 hours later): the next day
        QTest::newRow("across 04:00") << "2026-03-01T19:00:00Z" << "2026-03-01T21:00:00Z" << qint64(1);
        // 05:00, then 03:00 the day after next (46 hours): one day
        QTest::newRow("46 hours") << "2026-03-01T21:00:00Z" << "2026-03-03T19:00:00Z" << qint64(1);
        QTest::newRow("a year") << "2025-03-01T02:00:00Z" << "2026-03-01T02:00:00Z" << qint64(365);
        QTest::newRow("earlier") << "2026-03-01T21:00:00Z" << "2026-03-01T19:00:00Z" << qint64(-1);
    }
    void elapsedDays()
    {
        QFETCH(QString, last);
        QFETCH(QString, now);
        QFETCH(qint64, days);
        const ReviewDays learner(QTimeZone("Asia/Shanghai"), 4);
        QCOMPARE(learner.elapsed(utc(last.toLatin1().constData()), utc(now.toLatin1().constData())), days);
    }

    // The desktop's zone is TZ's; the key names the zone and the hour, so a memory made for other
    // days is made again.
    void desktopZoneFromTz()
    {
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const ReviewDays newYork(4);
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        const ReviewDays shanghai(0);
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
        QCOMPARE(newYork.zoneId(), QByteArray("America/New_York"));
        QCOMPARE(newYork.key(), QStringLiteral("America/New_York@4"));
        QCOMPARE(shanghai.key(), QStringLiteral("Asia/Shanghai@0"));
        QCOMPARE(ReviewDays::dateOf(shanghai.dayOf(utc("2026-03-01T16:00:00Z"))), QDate(2026, 3, 2));
    }

    // Times far outside any review's (the --at of a hostile caller) give a day without overflow.
    void extremeTimes()
    {
        const ReviewDays days(QTimeZone("Asia/Shanghai"), 4);
        QVERIFY(days.dayOf(std::numeric_limits<qint64>::max()) > days.dayOf(LastReviewTime));
        QVERIFY(days.dayOf(std::numeric_limits<qint64>::min()) < days.dayOf(FirstReviewTime));
        QVERIFY(days.startOf(std::numeric_limits<qint64>::max()) > LastReviewTime);
        QVERIFY(days.startOf(std::numeric_limits<qint64>::min()) < FirstReviewTime);
    }
};

QTEST_APPLESS_MAIN(TestReviewDays)
#include "tst_reviewdays.moc"
