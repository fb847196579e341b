// The review log in the history file: adding and reading reviews, the earlier answers taken in
// once, rows written by another program, the cache of every word's memory, due words, the
// forecast, new words, and a damaged, locked or read-only history.
#include "core/db/lessondb.h"
#include "core/history/history.h"
#include "core/review/reviewlog.h"
#include "support/demotree.h"
#include "support/sqlfile.h"
#include "support/unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <numeric>

using namespace wf;
using namespace wf::testing;

Q_DECLARE_METATYPE(wf::Rating)
Q_DECLARE_METATYPE(wf::Review)

namespace {

const qint64 Day0 = 1793523600; // 2026-11-01 09:00 UTC
const FsrsParameters &w = defaultFsrsParameters();
// Days as UTC days from midnight, for the tests that are not about the learner's days.
const ReviewDays utcDays(QTimeZone::utc(), 0);

Review review(const QString &course, const QString &word, qint64 at, Rating rating)
{
    return {course, word, at, rating};
}

// A handed-in run at 09:00 UTC `day` days after 2026-11-01, its answers "prompt|right answer|verdict".
HistoryRun makeRun(const QString &course, int day, HistoryRun::Kind kind, int direction, const QStringList &answers)
{
    HistoryRun r;
    r.finished = QDateTime::fromSecsSinceEpoch(Day0 + day * SecondsPerDay, Qt::UTC);
    r.courseKey = course;
    r.kind = kind;
    if (direction >= 0)
        r.direction = Direction(direction);
    for (const QString &a : answers) {
        const QStringList f = a.split(QLatin1Char('|'));
        r.answers.append({f[0], f[1], QString(), f[2], QString(), QString(), QString()});
        r.questions++;
        r.right += f[2] == QStringLiteral("正确");
        r.wrong += f[2] == QStringLiteral("错误");
    }
    return r;
}

// A history as versions without the review log left it: runs and answers only.
bool makeEarlierHistory(const QString &file)
{
    HistoryStore store(file);
    QList<HistoryRun> runs{
        makeRun("dext1", 0, HistoryRun::Kind::Choice, 0, {"cat|猫|正确", "bird|鸟|?"}), // 看词义选单词
        makeRun("dext1", 1, HistoryRun::Kind::Choice, 1, {"犬|dog|错误"}),            // 看单词选词义
        makeRun("dext2", 2, HistoryRun::Kind::Game, 2, {"请听|山|正确"}),               // 听读音选单词
        makeRun("dext2", 3, HistoryRun::Kind::Dictation, -1, {"fish|魚|错误", "sky|空|正确"}),
    };
    for (HistoryRun &r : runs) {
        if (!store.append(&r, nullptr))
            return false;
    }
    return execSql(file, {"DROP TABLE reviews", "DROP TABLE review_imports"});
}

QStringList asText(const std::vector<Review> &log)
{
    QStringList out;
    for (const Review &r : log)
        out << QStringLiteral("%1 %2 %3 %4").arg(r.course, r.word).arg((r.reviewedAt - Day0) / 3600).arg(int(r.rating));
    return out;
}

// 40 words of two courses, each reviewed every few days with a rating from a fixed pattern.
std::vector<Review> sampleLog()
{
    std::vector<Review> log;
    for (int i = 0; i < 40; ++i) {
        qint64 t = Day0 + i * 3600;
        for (int k = 0; k < 1 + i % 5; ++k) {
            log.push_back(review(i % 2 ? "dext1" : "dext2", QStringLiteral("词%1").arg(i), t, Rating(1 + (i + k) % 4)));
            t += (1 + (i * k) % 6) * SecondsPerDay + 600;
        }
    }
    return log;
}

bool runSqlite(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestReviewLog : public QObject
{
    Q_OBJECT

private slots:
    // Reviews come back oldest first; a review without a word or with a rating outside 1..4 is
    // refused with nothing stored; no file reads as an empty log and is not made by reading.
    void addAndRead()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data/history.sqlite"));
        ReviewLog log(file);
        QString error;
        QCOMPARE(log.all(&error).value().size(), size_t(0));
        QCOMPARE(log.size(&error).value_or(-1), 0);
        QCOMPARE(log.dueCount(Day0, w, 0.9, utcDays, &error).value_or(-1), 0);
        QVERIFY(!QFile::exists(file));

        QVERIFY2(log.add({review("dext1", "猫", Day0 + 7200, Rating::Good), review("dext1", "犬", Day0, Rating::Again),
                          review("dext2", "猫", Day0 + 3600, Rating::Easy)},
                         &error),
                 qPrintable(error));
        QCOMPARE(queryValue(file, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(asText(log.all(&error).value()), (QStringList{"dext1 犬 0 1", "dext2 猫 1 4", "dext1 猫 2 3"}));

        for (const Review &bad : {review("dext1", "", Day0, Rating::Good), review("", "猫", Day0, Rating::Good),
                                  review("dext1", "猫", Day0, Rating(5))}) {
            error.clear();
            QVERIFY(!log.add({review("dext1", "鸟", Day0, Rating::Good), bad}, &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(log.all(&error).value().size(), size_t(3));
        QCOMPARE(log.size(&error).value_or(-1), 3);
        QCOMPARE(log.size(&error, 2).value_or(-1), 2); // counting stops at the number asked about
    }

    // The answers of an earlier history become reviews at their run's time, the word being the
    // one each exercise asked (right: Good, wrong: Again, unanswered: none), once: neither a
    // second log nor a run handed in afterwards takes them in again.
    void earlierAnswersTakenInOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(makeEarlierHistory(file));
        const QStringList expected{"dext1 猫 0 3", "dext1 犬 24 1", "dext2 山 48 3", "dext2 魚 72 1", "dext2 空 72 3"};
        QString error;
        QCOMPARE(asText(ReviewLog(file).all(&error).value()), expected);
        QCOMPARE(asText(ReviewLog(file).all(&error).value()), expected);
        QCOMPARE(ReviewLog(file).size(&error).value_or(-1), expected.size());

        // A run handed in on a history not yet opened by the log: the earlier answers are taken in
        // before it is stored, and it is not.
        const QString other = dir.filePath(QStringLiteral("other.sqlite"));
        QVERIFY(makeEarlierHistory(other));
        HistoryRun later = makeRun("dext1", 9, HistoryRun::Kind::Choice, 0, {"cat|猫|正确"});
        QVERIFY(HistoryStore(other).append(&later, &error));
        QCOMPARE(asText(ReviewLog(other).all(&error).value()), expected);
        QCOMPARE(queryValue(other, "SELECT count(*) FROM review_imports").toInt(), 1);
    }

    // Rows another program writes (the sqlite3 command) count at the next read, also through the
    // cache, which an insert, a change or a removal makes out of date.
    void otherProgramsRowsCount()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        ReviewLog log(file);
        QString error;
        QVERIFY(log.add({review("dext1", "猫", Day0, Rating::Good)}, &error));
        const qint64 later = Day0 + 30 * SecondsPerDay;
        QCOMPARE(log.dueCount(later, w, 0.9, utcDays, &error).value_or(-1), 1);

        QVERIFY(runSqlite(file, QStringLiteral("INSERT INTO reviews VALUES ('dext1', '犬', %1, 3)").arg(Day0)));
        QCOMPARE(log.all(&error).value().size(), size_t(2));
        QCOMPARE(log.size(&error).value_or(-1), 2);
        QCOMPARE(log.dueCount(later, w, 0.9, utcDays, &error).value_or(-1), 2);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM review_memory").toInt(), 2);

        // Easy instead of Good: the first interval is 8 days rather than 2 (due from the start of
        // that day).
        QVERIFY(runSqlite(file, QStringLiteral("UPDATE reviews SET rating = 4 WHERE word = '犬'")));
        std::vector<WordMemory> memory = log.memory(w, 0.9, utcDays, &error).value();
        QCOMPARE(memory.back().word, QStringLiteral("犬"));
        QCOMPARE(memory.back().due, Day0 - 9 * 3600 + 8 * SecondsPerDay);

        // The last row removed and another added in its place: same count, same last rowid.
        QVERIFY(runSqlite(file, QStringLiteral("DELETE FROM reviews WHERE word = '犬'; "
                                               "INSERT INTO reviews VALUES ('dext1', '鸟', %1, 1)").arg(Day0)));
        memory = log.memory(w, 0.9, utcDays, &error).value();
        QCOMPARE(memory.size(), size_t(2));
        QCOMPARE(memory.front().word, QStringLiteral("鸟"));
    }

    // The cache holds what a rebuild gives: removed, it is made again alike; it follows the
    // parameters and the retention; the due count agrees with the due words.
    void cacheIsTheRebuiltMemory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        ReviewLog log(file);
        QString error;
        const std::vector<Review> reviews = sampleLog();
        QVERIFY(log.add(QList<Review>(reviews.begin(), reviews.end()), &error));
        const std::vector<WordMemory> rebuilt = rebuildMemory(reviews, w, 0.9, utcDays);
        QCOMPARE(rebuilt.size(), size_t(40));
        QCOMPARE(log.memory(w, 0.9, utcDays, &error).value(), rebuilt);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM review_memory").toInt(), 40);
        QCOMPARE(log.memory(w, 0.9, utcDays, &error).value(), rebuilt); // read from the cache

        QVERIFY(execSql(file, {"DROP TABLE review_memory", "DROP TABLE review_memory_source"}));
        QCOMPARE(ReviewLog(file).memory(w, 0.9, utcDays, &error).value(), rebuilt);
        QCOMPARE(queryValue(file, "SELECT count(*) FROM review_memory").toInt(), 40);

        QCOMPARE(log.memory(w, 0.8, utcDays, &error).value(), rebuildMemory(reviews, w, 0.8, utcDays));
        FsrsParameters other = w;
        other[20] = 0.5;
        QCOMPARE(log.memory(other, 0.9, utcDays, &error).value(), rebuildMemory(reviews, other, 0.9, utcDays));

        for (int day : {0, 5, 12, 30}) {
            const qint64 now = Day0 + day * SecondsPerDay;
            QCOMPARE(log.dueCount(now, w, 0.9, utcDays, &error).value_or(-1), int(dueWords(rebuilt, w, now, utcDays).size()));
            // The due words themselves, in due order, from the cache.
            std::vector<WordMemory> due;
            std::copy_if(rebuilt.begin(), rebuilt.end(), std::back_inserter(due),
                         [&](const WordMemory &m) { return m.due < utcDays.nextDayStart(now); });
            QCOMPARE(log.due(now, w, 0.9, utcDays, &error).value(), due);
        }
    }

    // Each word's reviews in time order, whatever the log's order; the same word in two courses
    // is two words; due = the start of the last review's day + the interval of its rating.
    void rebuildFromLog()
    {
        const std::vector<Review> log{review("dext1", "猫", Day0 + 3 * SecondsPerDay, Rating::Good),
                                      review("dext2", "猫", Day0, Rating::Again),
                                      review("dext1", "猫", Day0, Rating::Good),
                                      review("dext1", "猫", Day0 + 3 * SecondsPerDay + 60, Rating::Hard)};
        const std::vector<WordMemory> memory = rebuildMemory(log, w, 0.9, utcDays);
        QCOMPARE(memory.size(), size_t(2));
        const WordMemory &other = memory[0], &cat = memory[1];
        // dext2: one Again, S0 = 0.212, interval 1 day.
        QCOMPARE(other.course, QStringLiteral("dext2"));
        QCOMPARE(other.due, Day0 - 9 * 3600 + SecondsPerDay);
        QCOMPARE(other.reviews, 1);
        // dext1: Good, Good 3 days later (S = 13.826904), then Hard the same day.
        const MemoryState first = nextMemoryState(w, nullptr, 0, Rating::Good);
        const MemoryState second = nextMemoryState(w, &first, 3, Rating::Good);
        const MemoryState third = nextMemoryState(w, &second, 0, Rating::Hard);
        QCOMPARE(cat.state.stability, third.stability);
        QCOMPARE(cat.state.difficulty, third.difficulty);
        QCOMPARE(cat.reviews, 3);
        QCOMPARE(cat.lastReview, Day0 + 3 * SecondsPerDay + 60);
        QCOMPARE(cat.due, Day0 - 9 * 3600 + (3 + ratingIntervals(w, &second, 0, 0.9)[1]) * SecondsPerDay);
    }

    // Due words are those due by the end of the UTC day, the lowest retrievability first; the
    // forecast counts each of the next days, overdue words on the first.
    void dueWordsAndForecast()
    {
        auto word = [](const char *name, double stability, qint64 last, qint64 due) {
            return WordMemory{"dext1", name, {stability, 5}, last, due, 1};
        };
        const qint64 now = Day0 + 10 * SecondsPerDay; // 09:00
        const std::vector<WordMemory> memory{
            word("a", 5, Day0, Day0 + 5 * SecondsPerDay),              // 10 days after, S 5: most forgotten
            word("b", 40, Day0, Day0 + 10 * SecondsPerDay - 3600),      // due today, before now
            word("c", 2, Day0 + 9 * SecondsPerDay, Day0 + 10 * SecondsPerDay + 3600 * 14), // due at 23:00 today
            word("d", 30, Day0, Day0 + 11 * SecondsPerDay),             // tomorrow
            word("e", 30, Day0, Day0 + 45 * SecondsPerDay),             // beyond 30 days
        };
        QStringList due;
        for (const WordMemory &m : dueWords(memory, w, now, utcDays))
            due << m.word;
        // R(10, 5) = 0.845885 < R(1, 2) = 0.940344 < R(10, 40) = 0.966763
        QCOMPARE(due, (QStringList{"a", "c", "b"}));
        QCOMPARE(utcDays.nextDayStart(now), Day0 - 9 * 3600 + 11 * SecondsPerDay);
        const QList<int> forecast = dueForecast(memory, now, utcDays);
        QCOMPARE(forecast.size(), 30);
        QCOMPARE(forecast[0], 3);
        QCOMPARE(forecast[1], 1);
        QCOMPARE(std::accumulate(forecast.begin(), forecast.end(), 0), 4);
    }

    // The share answered right (Hard, Good, Easy) counts the reviews of words already learned
    // (every review of a word after its first, however long ago that was) on the last 30 days
    // only: new words answered wrong once leave it as it was.
    void recentRecall_data()
    {
        QTest::addColumn<QList<Review>>("reviews");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("right");
        const qint64 now = Day0 + 40 * SecondsPerDay; // 09:00 UTC
        QList<Review> newWords;
        for (int i = 0; i < 50; ++i)
            newWords << review("c", QStringLiteral("新%1").arg(i), now - 60 * i, Rating::Again);
        QTest::newRow("50 new words answered wrong") << newWords << 0 << 0;
        QTest::newRow("learned words")
            << QList<Review>{review("c", "a", Day0, Rating::Again), // 40 days before: first, and left out
                             review("c", "a", now - 29 * SecondsPerDay, Rating::Hard),
                             review("c", "a", now - 3600, Rating::Again),
                             review("c", "b", now - 31 * SecondsPerDay, Rating::Good), // first, long ago
                             review("c", "b", now - 60, Rating::Easy),
                             review("c", "b", now, Rating::Good),
                             review("c", "d", now - 600, Rating::Good)} // first: new today
            << 4 << 3;
        // The 30 days are the learner's days up to today: the first counted is 29 days before,
        // from its midnight (UTC here).
        QTest::newRow("the first of the 30 days")
            << QList<Review>{review("c", "a", Day0, Rating::Good), review("c", "a", now - 29 * SecondsPerDay - 9 * 3600, Rating::Good),
                             review("c", "a", now - 29 * SecondsPerDay - 9 * 3600 - 1, Rating::Again)}
            << 1 << 1;
        // Two reviews of a word in one second: the one stored first is its first.
        QTest::newRow("two reviews in one second")
            << QList<Review>{review("c", "a", now - 60, Rating::Good), review("c", "a", now - 60, Rating::Again),
                             review("c", "b", now - 30, Rating::Again), review("c", "b", now - 30, Rating::Good)}
            << 2 << 1;
        QTest::newRow("a review after now") << QList<Review>{review("c", "a", Day0, Rating::Good), review("c", "a", now + 1, Rating::Good)}
                                            << 0 << 0;
    }
    void recentRecall()
    {
        QFETCH(QList<Review>, reviews);
        QFETCH(int, counted);
        QFETCH(int, right);
        QTemporaryDir dir;
        ReviewLog log(dir.filePath(QStringLiteral("history.sqlite")));
        const qint64 now = Day0 + 40 * SecondsPerDay;
        QString error;
        QVERIFY(log.add(reviews, &error));
        const RecallShare share = log.recentRecall(now, 30, utcDays, &error).value();
        QCOMPARE(share.reviews, counted);
        QCOMPARE(share.right, right);
    }

    // An answer brings its word's memory in the cache up to date from the word's own reviews: the
    // cache stays current (no rebuild from the whole log) and holds what a rebuild gives, on the
    // days it was made for; taking a review back does the same, and a word without reviews leaves
    // the cache.
    void answersKeepTheCacheCurrent_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("dayStarts");
        QTest::newRow("UTC from midnight") << QByteArray("UTC") << 0;
        QTest::newRow("China from 04:00") << QByteArray("Asia/Shanghai") << 4;
        QTest::newRow("New York from 04:00") << QByteArray("America/New_York") << 4;
    }
    void answersKeepTheCacheCurrent()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, dayStarts);
        const ReviewDays days(QTimeZone(zone), dayStarts);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        ReviewLog log(file);
        QString error;
        std::vector<Review> reviews = sampleLog();
        QVERIFY(log.add(QList<Review>(reviews.begin(), reviews.end()), &error));
        QCOMPARE(log.memory(w, 0.9, days, &error).value().size(), size_t(40)); // the cache made
        const auto cacheIsCurrent = [&] {
            return queryValue(file, "SELECT stamp FROM review_memory_source").toString()
                   == queryValue(file, "SELECT (SELECT max(rowid) FROM reviews) || ',' || (SELECT count FROM review_edits)").toString();
        };
        QVERIFY(cacheIsCurrent());

        const qint64 now = Day0 + 60 * SecondsPerDay;
        const QList<Review> answers{review("dext1", "词3", now, Rating::Again), review("dext1", "新词", now, Rating::Good),
                                    review("dext1", "词3", now + 60, Rating::Hard)};
        QVERIFY(log.add(answers, &error));
        reviews.insert(reviews.end(), answers.begin(), answers.end());
        QVERIFY(cacheIsCurrent());
        QCOMPARE(queryValue(file, "SELECT count(*) FROM review_memory").toInt(), 41);
        QCOMPARE(log.memory(w, 0.9, days, &error).value(), rebuildMemory(reviews, w, 0.9, days));
        QCOMPARE(log.dueCount(now, w, 0.9, days, &error).value_or(-1),
                 int(dueWords(rebuildMemory(reviews, w, 0.9, days), w, now, days).size()));

        // Taking back the Hard: 词3 as after the Again.
        bool removed = false;
        QVERIFY(log.takeBack(answers[2], &error, &removed));
        QVERIFY(removed);
        reviews.pop_back();
        QVERIFY(cacheIsCurrent());
        QCOMPARE(log.memory(w, 0.9, days, &error).value(), rebuildMemory(reviews, w, 0.9, days));
        // The new word's only review: it is no longer in the memory.
        QVERIFY(log.takeBack(answers[1], &error, &removed));
        QVERIFY(removed);
        reviews.pop_back();
        QCOMPARE(queryValue(file, "SELECT count(*) FROM review_memory").toInt(), 40);
        QCOMPARE(log.memory(w, 0.9, days, &error).value(), rebuildMemory(reviews, w, 0.9, days));
        // A review the log does not hold: nothing removed, not an error.
        QVERIFY(log.takeBack(answers[1], &error, &removed));
        QVERIFY(!removed);
        QCOMPARE(log.all(&error).value().size(), reviews.size());

        // With the cache out of date (another program's row), an answer leaves it so: the next
        // read rebuilds it with both.
        QVERIFY(runSqlite(file, QStringLiteral("INSERT INTO reviews VALUES ('dext2', '外', %1, 3)").arg(now)));
        QVERIFY(log.add({review("dext2", "内", now, Rating::Good)}, &error));
        QVERIFY(!cacheIsCurrent());
        QCOMPARE(log.memory(w, 0.9, days, &error).value().size(), size_t(42));
        QVERIFY(cacheIsCurrent());
    }

    // A review whose time is outside 1970..9999 is ignored by every read and counted; add refuses
    // one.
    void reviewsOutsideTheYearsAreIgnored()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        ReviewLog log(file);
        QString error;
        QVERIFY(log.add({review("c", "first second", 0, Rating::Good), review("c", "last second", 253402300799, Rating::Good)},
                        &error));
        QCOMPARE(log.ignoredReviews(&error).value_or(-1), 0);
        QVERIFY(runSqlite(file, QStringLiteral("INSERT INTO reviews VALUES ('c', 'max', 9223372036854775807, 3), "
                                               "('c', 'min', -9223372036854775808, 3), ('c', 'before', -1, 3), "
                                               "('c', 'after', 253402300800, 3), ('c', 'first second', 253402300800, 1)")));
        QCOMPARE(log.ignoredReviews(&error).value_or(-1), 5);
        const std::vector<WordMemory> memory = log.memory(w, 0.9, utcDays, &error).value();
        QCOMPARE(memory.size(), size_t(2));
        for (const WordMemory &m : memory) {
            QCOMPARE(m.reviews, 1);
            QVERIFY(m.due > m.lastReview);
        }
        QCOMPARE(log.all(&error).value().size(), size_t(2));
        QCOMPARE(rebuildMemory(log.all(&error).value(), w, 0.9, utcDays), memory);
        std::vector<Review> withExtremes = log.all(&error).value();
        withExtremes.push_back(review("c", "max", std::numeric_limits<qint64>::max(), Rating::Good));
        withExtremes.push_back(review("c", "min", std::numeric_limits<qint64>::min(), Rating::Again));
        QCOMPARE(rebuildMemory(withExtremes, w, 0.9, utcDays), memory);

        for (const qint64 at : {std::numeric_limits<qint64>::max(), qint64(-1), qint64(253402300800)}) {
            QVERIFY(!log.add({review("c", "x", at, Rating::Good)}, &error));
            QVERIFY2(error.contains(QStringLiteral("1970")), qPrintable(error));
        }
        QCOMPARE(log.ignoredReviews(&error).value_or(-1), 5);

        // A time that is no number is no time either; a rating of 2.5 reads as Hard, as SQLite gives it.
        QVERIFY(runSqlite(file, QStringLiteral("INSERT INTO reviews VALUES ('c', 'soon', 'soon', 3), ('c', 'half', 1793523600, 2.5)")));
        QCOMPARE(log.ignoredReviews(&error).value_or(-1), 6);
        const std::vector<WordMemory> now = log.memory(w, 0.9, utcDays, &error).value();
        QCOMPARE(now.size(), size_t(3));
        QCOMPARE(now, rebuildMemory(log.all(&error).value(), w, 0.9, utcDays));
        const auto half = std::find_if(now.begin(), now.end(), [](const WordMemory &m) { return m.word == QStringLiteral("half"); });
        QVERIFY(half != now.end());
        QCOMPARE(half->state, nextMemoryState(w, nullptr, 0, Rating::Hard));
    }

    // A damaged history fails every read with a message naming it; adding moves it aside and
    // starts a new history with the reviews, as a run does.
    void damagedHistory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(makeDamagedHistory(file));
        ReviewLog log(file);
        QString error;
        QVERIFY(!log.all(&error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        error.clear();
        QVERIFY(!log.dueCount(Day0, w, 0.9, utcDays, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!log.memory(w, 0.9, utcDays, &error));
        QVERIFY(!error.isEmpty());

        QString asideAs;
        QVERIFY2(log.add({review("dext1", "猫", Day0, Rating::Good)}, &error, &asideAs), qPrintable(error));
        QVERIFY(asideAs.contains(QStringLiteral("damaged")));
        QVERIFY(QFile::exists(asideAs));
        QCOMPARE(log.all(&error).value().size(), size_t(1));
    }

    // A page of the log damaged on disk fails the read with SQLite's reason, never a shorter log
    // (nor a cache made from one).
    void damageHalfwayThroughTheLog()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        QString error;
        {
            ReviewLog log(file);
            QList<Review> many;
            for (int i = 0; i < 3000; ++i)
                many << review("dext1", QStringLiteral("词%1").arg(i), Day0 + i, Rating::Good);
            QVERIFY(log.add(many, &error));
        }
        const int leaf = queryValue(file, "SELECT pageno FROM dbstat WHERE name = 'reviews' AND pagetype = 'leaf' "
                                          "LIMIT 1 OFFSET 5").toInt();
        QVERIFY(leaf > 1);
        QVERIFY(overwritePage(file, leaf));
        ReviewLog log(file);
        QVERIFY(!log.all(&error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        error.clear();
        QVERIFY(!log.memory(w, 0.9, utcDays, &error));
        QVERIFY(!error.isEmpty());
    }

    // While another program holds the write lock, adding fails and says so (the reviews stay the
    // caller's, to add again); reading still works, and so does the memory, whose cache cannot be
    // written then.
    void lockedHistory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        ReviewLog log(file);
        QString error;
        QVERIFY(log.add({review("dext1", "猫", Day0, Rating::Good)}, &error));
        const QList<Review> more{review("dext1", "犬", Day0, Rating::Good)};
        {
            WriteLock lock;
            QVERIFY2(lock.start(file, &error), qPrintable(error));
            QVERIFY(!log.add(more, &error));
            QVERIFY2(error.contains(QStringLiteral("locked")), qPrintable(error));
            QCOMPARE(log.all(&error).value().size(), size_t(1));
            QCOMPARE(log.memory(w, 0.9, utcDays, &error).value_or(std::vector<WordMemory>{}).size(), size_t(1));
            QCOMPARE(log.dueCount(Day0 + 5 * SecondsPerDay, w, 0.9, utcDays, &error).value_or(-1), 1);
        }
        QVERIFY(log.add(more, &error));
        QCOMPARE(log.all(&error).value().size(), size_t(2));
    }

    // A history in a folder that may not be written: its log and its earlier answers are read,
    // the memory rebuilt in memory; adding says why it cannot.
    void readOnlyHistory()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/history.sqlite");
        QVERIFY(makeEarlierHistory(file));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        ReviewLog log(file);
        QString error;
        const std::optional<std::vector<Review>> all = log.all(&error);
        QVERIFY2(all, qPrintable(error));
        QCOMPARE(all->size(), size_t(5));
        QCOMPARE(log.size(&error).value_or(-1), 5); // the earlier answers, read as they stand
        QCOMPARE(log.memory(w, 0.9, utcDays, &error).value_or(std::vector<WordMemory>{}).size(), size_t(5));
        QCOMPARE(log.dueCount(Day0 + 90 * SecondsPerDay, w, 0.9, utcDays, &error).value_or(-1), 5);
        QVERIFY(!log.add({review("dext1", "猫", Day0, Rating::Good)}, &error));
        QVERIFY2(error.contains(QStringLiteral("readonly")) || error.contains(QStringLiteral("read-only")), qPrintable(error));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // New words: those of a course, or of every course of the tree, without a review, in the
    // order of each course's words, at most the limit.
    void newWords()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        LessonDb db;
        QString error;
        QVERIFY2(db.open(demo.tree().wordDatabase(), {}, &error), qPrintable(error));
        WordPages dext1;
        QVERIFY(dext1.open(db, QStringLiteral("dext1"), &error));
        QVERIFY(dext1.count() > 4);
        const std::vector<WordMemory> memory{{"dext1", dext1.at(0).jp, {1, 5}, Day0, Day0, 1},
                                             {"dext1", dext1.at(2).jp, {1, 5}, Day0, Day0, 1}};

        QList<NewWord> words = wf::newWords(db, {"dext1"}, memory, 3, &error).value();
        QCOMPARE(words.size(), 3);
        QCOMPARE(words[0].word.jp, dext1.at(1).jp);
        QCOMPARE(words[1].word.jp, dext1.at(3).jp);
        QCOMPARE(words[2].course, QStringLiteral("dext1"));

        words = wf::newWords(db, {}, memory, 1000, &error).value();
        QSet<QString> courses;
        for (const NewWord &n : words)
            courses.insert(n.course);
        QCOMPARE(courses, (QSet<QString>{"dext1", "dext2", "dext3"}));
        QVERIFY(std::none_of(words.begin(), words.end(), [&](const NewWord &n) {
            return n.course == QLatin1String("dext1") && n.word.jp == dext1.at(0).jp;
        }));
        QCOMPARE(wf::newWords(db, {}, memory, 0, &error).value().size(), 0);
    }
};

// Run by the superuser, as nobody: a read-only folder is read-only only for a user bound by permissions.
int main(int argc, char *argv[])
{
    return wf::testing::runUnprivileged("reviewlog", [&] {
        QCoreApplication app(argc, argv);
        TestReviewLog test;
        return QTest::qExec(&test, argc, argv);
    });
}
#include "tst_reviewlog.moc"
