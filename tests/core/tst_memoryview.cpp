// The memory view of the review log, as the windows, the command line, the due count and today's
// review read it: the ratings answers give, the settings it reads and keeps, the due words and
// their counts (from the log's cache or from every word's memory, alike, and on the due count's
// worker thread), the forecast, the words first answered today, and today's review on the demo tree
// (its due rows and new words).
#include "core/daily/answerreviews.h"
#include "core/daily/dailyreview.h"
#include "core/daily/duecount.h"
#include "core/daily/memoryview.h"
#include "core/daily/reviewplan.h"
#include "core/base/settingsfile.h"
#include "core/db/lessondb.h"
#include "support/demotree.h"
#include "support/sqlfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

Q_DECLARE_METATYPE(wf::ExerciseKind)

namespace {

const qint64 Day0 = 1793523600; // 2026-11-01 09:00 UTC
constexpr qint64 Hour = 3600;

qint64 day(int n, int hour = 9)
{
    return Day0 + n * SecondsPerDay + (hour - 9) * Hour;
}

// A tree of a settings file and a history alone.
struct ReviewTree
{
    ReviewTree() { ok = dir.isValid() && QDir(dir.path()).mkpath(QStringLiteral("setting")) && QDir(dir.path()).mkpath(QStringLiteral("data")); }
    DataTree tree() const { return DataTree(dir.path()); }
    bool setting(const char *key, const QString &value)
    {
        return SettingsFile(tree().settingsFile()).write(QStringLiteral("review"), QString::fromLatin1(key), value);
    }
    QString setting(const char *key) const
    {
        return SettingsFile(tree().settingsFile()).read(QStringLiteral("review"), QString::fromLatin1(key), QStringLiteral("-"));
    }
    bool reviews(const QList<std::tuple<QString, QString, qint64, int>> &rows)
    {
        return writeReviews(tree().historyDatabase(), rows);
    }
    QTemporaryDir dir;
    bool ok = false;
};

// Five words on the learner's days (UTC, from 04:00): two due by day 3, one due on day 4, one far
// off, and one whose course no longer holds it.
bool writeFiveWords(ReviewTree &t)
{
    return t.reviews({{"dext1", "猫", day(0), 1},
                      {"dext1", "犬", day(2), 1},
                      {"dext2", "鳥", day(3), 1},
                      {"dext2", "魚", day(0), 4},
                      {"gone", "空", day(0), 1}});
}

QStringList words(const std::vector<WordMemory> &memory)
{
    QStringList out;
    for (const WordMemory &m : memory)
        out << m.word;
    return out;
}

const HoldsWord heldUnlessGone = [](const QString &course, const QString &) { return course != QStringLiteral("gone"); };

} // namespace

class TestMemoryView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC"); // the learner's days below are UTC days
    }

    // An answer grades its word at most once wrong and once right in a run.
    void ratings_data()
    {
        QTest::addColumn<ExerciseKind>("kind");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("earlierWrong");
        QTest::addColumn<bool>("earlierRight");
        QTest::addColumn<int>("rating"); // 0: no review
        QTest::newRow("choice right") << ExerciseKind::Choice << true << false << false << int(Rating::Good);
        QTest::newRow("choice wrong") << ExerciseKind::Choice << false << false << false << int(Rating::Again);
        QTest::newRow("game right") << ExerciseKind::Game << true << false << false << int(Rating::Good);
        QTest::newRow("game wrong") << ExerciseKind::Game << false << false << false << int(Rating::Again);
        QTest::newRow("dictation at the first try") << ExerciseKind::Dictation << true << false << false << int(Rating::Good);
        QTest::newRow("dictation after a wrong try") << ExerciseKind::Dictation << true << true << false << int(Rating::Hard);
        QTest::newRow("dictation wrong") << ExerciseKind::Dictation << false << false << false << int(Rating::Again);
        QTest::newRow("dictation wrong again") << ExerciseKind::Dictation << false << true << false << 0;
        QTest::newRow("dictation typed again after right") << ExerciseKind::Dictation << true << false << true << 0;
        QTest::newRow("choice retaken after right") << ExerciseKind::Choice << false << false << true << 0;
    }
    void ratings()
    {
        QFETCH(ExerciseKind, kind);
        QFETCH(bool, right);
        QFETCH(bool, earlierWrong);
        QFETCH(bool, earlierRight);
        QFETCH(int, rating);
        GivenAnswer answer;
        answer.kind = kind;
        answer.right = right;
        answer.earlierWrong = earlierWrong;
        answer.earlierRight = earlierRight;
        const std::optional<Rating> given = ratingOf(answer);
        QCOMPARE(given ? int(*given) : 0, rating);
    }

    // A word counts on the day of its first review, the day beginning at dayStarts; the same text in
    // two courses is two words.
    void firstAnswered_data()
    {
        QTest::addColumn<QList<qint64>>("times"); // reviews of 猫 in dext1, then (negative) 猫 in dext2
        QTest::addColumn<int>("count");
        QTest::newRow("none") << QList<qint64>{} << 0;
        QTest::newRow("first today") << QList<qint64>{day(5, 10), day(5, 11)} << 1;
        QTest::newRow("first yesterday, again today") << QList<qint64>{day(4), day(5)} << 0;
        QTest::newRow("before the day starts: yesterday") << QList<qint64>{day(5, 3)} << 0;
        QTest::newRow("at the day's start") << QList<qint64>{day(5, 4)} << 1;
        QTest::newRow("tomorrow's first hours still today") << QList<qint64>{day(6, 3)} << 1;
        QTest::newRow("same text, two courses") << QList<qint64>{day(5), -day(5)} << 2;
        QTest::newRow("out of order: the earliest counts") << QList<qint64>{day(5), day(2)} << 0;
    }
    void firstAnswered()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, count);
        std::vector<Review> log;
        for (const qint64 t : times)
            log.push_back({t < 0 ? QStringLiteral("dext2") : QStringLiteral("dext1"), QStringLiteral("猫"), std::abs(t), Rating::Good});
        QCOMPARE(firstAnsweredOn(log, day(5, 20), ReviewDays(QTimeZone::utc(), 4)), count);
        QVERIFY(wordKey(QStringLiteral("dext1"), QStringLiteral("猫")) != wordKey(QStringLiteral("dext"), QStringLiteral("1猫")));
    }

    // Settings not valid are said and replaced by their defaults; no history is an empty memory and
    // makes no file; a history that cannot be read fails every read with the reason.
    void settingsAndMissingLog()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        QVERIFY(t.setting("retention", QStringLiteral("2")));
        QVERIFY(t.setting("dayStarts", QStringLiteral("6")));
        QString problem;
        MemoryView view(t.tree(), &problem);
        QVERIFY2(problem.contains(QStringLiteral("retention")), qPrintable(problem));
        QCOMPARE(view.settings().retention, ReviewSettings::DefaultRetention);
        QCOMPARE(view.settings().dayStarts, 6);
        QString error;
        QVERIFY(view.memory(&error) && view.memory(&error)->empty());
        QCOMPARE(view.dueCounts(day(3), {}, &error), DueCounts{});
        QCOMPARE(view.forecast(day(3), 3, &error), QList<int>({0, 0, 0}));
        QVERIFY(!QFile::exists(t.tree().historyDatabase()));

        QFile junk(t.tree().historyDatabase());
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write(QByteArray(8192, 'x')) == 8192);
        junk.close();
        MemoryView damaged(t.tree());
        QVERIFY(!damaged.memory(&error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!damaged.dueCounts(day(3), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!damaged.due(day(3), {}, &error));
    }

    // The due words, most forgotten first, and their counts for today and tomorrow are the same
    // whether read from the log's cache (a fresh view) or from every word's memory read before;
    // words no course holds are left out where `holds` says so.
    void dueWordsAndCounts()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        QVERIFY(writeFiveWords(t));
        const qint64 now = day(3, 20);
        for (const bool memoryFirst : {false, true}) {
            for (const bool rebuilt : {false, true}) { // the cache made by an earlier view, or not yet
                if (rebuilt)
                    QVERIFY(execSql(t.tree().historyDatabase(), {QStringLiteral("DELETE FROM review_memory_source")}));
                const QString at = QStringLiteral("memory first %1, cache %2").arg(memoryFirst).arg(rebuilt ? "gone" : "kept");
                MemoryView view(t.tree());
                QString error;
                if (memoryFirst)
                    QVERIFY2(view.memory(&error) && view.memory(&error)->size() == 5, qPrintable(at));
                const std::optional<std::vector<WordMemory>> due = view.due(now, heldUnlessGone, &error);
                QVERIFY2(due, qPrintable(error));
                QCOMPARE(words(*due), QStringList({"猫", "犬"}));
                QVERIFY(view.retrievability((*due)[0], now) < view.retrievability((*due)[1], now));
                const std::optional<std::vector<WordMemory>> all = view.due(now, {}, &error);
                QVERIFY(all && all->size() == 3);
                QCOMPARE(view.dueCounts(now, heldUnlessGone, &error), DueCounts({2, 1}));
                QCOMPARE(view.dueCounts(now, {}, &error), DueCounts({3, 1}));
                QCOMPARE(view.dueCounts(day(4, 5), heldUnlessGone, &error), DueCounts({3, 0}));
            }
        }
    }

    // Holding a word is asked only of words that are due: an empty day opens no word database.
    void holdsAskedOnlyOfDueWords()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        QVERIFY(t.reviews({{"dext2", "魚", day(0), 4}}));
        MemoryView view(t.tree());
        int asked = 0;
        const HoldsWord counting = [&](const QString &, const QString &) { return ++asked, true; };
        QString error;
        QCOMPARE(view.dueCounts(day(1), counting, &error), DueCounts{});
        QCOMPARE(asked, 0);
        QCOMPARE(view.dueCounts(day(400), counting, &error), DueCounts({1, 0}));
        QVERIFY(asked > 0);
    }

    // The forecast counts every reviewed word on its due day (overdue ones today); the recall share
    // leaves out a word's first review; the log's size and the reviews outside 1970..9999.
    void forecastRecallAndSize()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        QVERIFY(writeFiveWords(t));
        QVERIFY(t.reviews({{"dext1", "犬", day(3, 10), 3}, {"dext1", "猫", -5, 3}}));
        MemoryView view(t.tree());
        QString error;
        const std::optional<QList<int>> forecast = view.forecast(day(3, 20), 3, &error);
        QVERIFY2(forecast, qPrintable(error));
        QCOMPARE(forecast->at(0), 2); // 猫 and 空 overdue
        QCOMPARE(forecast->at(1), 1); // 鳥
        const std::optional<RecallShare> recall = view.recentRecall(day(3, 20), 30, &error);
        QVERIFY(recall);
        QCOMPARE(recall->reviews, 1); // 犬's second review, answered right
        QCOMPARE(recall->right, 1);
        QCOMPARE(view.reviewCount(&error), 6);
        QCOMPARE(view.reviewCount(&error, 4), 4);
        QCOMPARE(view.ignoredReviews(&error), 1);
        QCOMPARE(view.reviews(&error)->size(), size_t(6));
        QCOMPARE(view.firstAnsweredToday(day(3, 20), &error), 1); // 鳥
    }

    // The retention is kept within its range in whole percents and used at once; fitted parameters
    // are kept without undoing what another program changed in the settings meanwhile.
    void retentionAndParameters_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("within") << 0.84 << "0.84";
        QTest::newRow("rounded") << 0.8449 << "0.84";
        QTest::newRow("above") << 0.999 << "0.97";
        QTest::newRow("below") << 0.1 << "0.7";
    }
    void retentionAndParameters()
    {
        QFETCH(double, asked);
        QFETCH(QString, stored);
        ReviewTree t;
        QVERIFY(t.ok);
        QVERIFY(t.reviews({{"dext1", "猫", day(0), 4}}));
        MemoryView view(t.tree());
        QString error;
        const qint64 dueBefore = view.memory(&error)->front().due;
        QVERIFY2(view.setRetention(asked, &error), qPrintable(error));
        QCOMPARE(t.setting("retention"), stored);
        QCOMPARE(view.settings().retention, stored.toDouble());
        QVERIFY(view.memory(&error)->front().due != dueBefore); // an Easy word's interval follows the retention

        MemoryView fitting(t.tree());
        QVERIFY(t.setting("retention", QStringLiteral("0.88"))); // the learner, while the fit runs
        FsrsParameters fitted = defaultFsrsParameters();
        fitted[0] = 0.5;
        QVERIFY2(fitting.keepParameters(fitted, &error), qPrintable(error));
        QCOMPARE(t.setting("retention"), QStringLiteral("0.88"));
        QCOMPARE(t.setting("parameters"), parametersText(fitted));
        QCOMPARE(fitting.settings().parameters, fitted);
    }

    // Writing through the view: the memory read before is read again with the new review.
    void writesRefreshTheMemory()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        MemoryView view(t.tree());
        QString error;
        QVERIFY(view.memory(&error)->empty());
        const Review r{QStringLiteral("dext1"), QStringLiteral("猫"), day(0), Rating::Again};
        QVERIFY2(view.add({r}, &error), qPrintable(error));
        QCOMPARE(words(*view.memory(&error)), QStringList({"猫"}));
        QVERIFY(view.takeBack(r, &error));
        QVERIFY(view.memory(&error)->empty());
        QVERIFY(!view.add({{QString(), QStringLiteral("猫"), day(0), Rating::Good}}, &error));
        QCOMPARE(view.lastFailure(), HistoryFile::Failure::Other);
    }

    // The due count on its worker thread: today's and tomorrow's counts, or the reason the log could
    // not be read (and no count).
    void dueCountSignals()
    {
        ReviewTree t;
        QVERIFY(t.ok);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(t.reviews({{"dext1", "猫", now - 3 * SecondsPerDay, 1}, {"dext1", "犬", now - 4 * SecondsPerDay, 1},
                           {"dext2", "鳥", now, 1}, {"dext2", "魚", now, 4}}));
        DueCount count(t.tree());
        QSignalSpy counted(&count, &DueCount::counted);
        QSignalSpy problem(&count, &DueCount::problem);
        count.start();
        QTRY_COMPARE(counted.count(), 1);
        QCOMPARE(counted.front().at(0).toInt(), 2);
        QCOMPARE(counted.front().at(1).toInt(), 1); // 鳥, answered wrong today
        QCOMPARE(problem.count(), 0);

        QFile junk(t.tree().historyDatabase());
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write(QByteArray(8192, 'x')) == 8192);
        junk.close();
        count.start();
        QTRY_COMPARE(problem.count(), 1);
        QVERIFY(!problem.front().at(0).toString().isEmpty());
        QCOMPARE(counted.count(), 1);
    }

    // On the demo tree: the rows of the due words, most forgotten first, without the word no course
    // holds; today's review adds new words up to the daily limit less those first answered today,
    // and says why when it has no word database.
    void todaysReviewOnTheDemo()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QVERIFY(QDir(demo.dir.path()).mkpath(QStringLiteral("setting")));
        LessonDb db;
        QVERIFY(db.open(demo.tree().wordDatabase()));
        CourseWords courseWords(&db);
        const std::vector<CourseWord> *dext1 = courseWords.words(QStringLiteral("dext1"), nullptr);
        QVERIFY(dext1 && dext1->size() > 3);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(writeReviews(demo.tree().historyDatabase(), {{"dext1", (*dext1)[2].jp, now - 5 * SecondsPerDay, 1},
                                                             {"dext1", (*dext1)[1].jp, now - 2 * SecondsPerDay, 1},
                                                             {"dext9", "无", now - 9 * SecondsPerDay, 1},
                                                             {"dext1", (*dext1)[0].jp, now, 3}}));
        QString error;
        const std::optional<std::vector<qint64>> rows = dueWordRows(demo.tree(), db, now, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(*rows, std::vector<qint64>({(*dext1)[2].rowId, (*dext1)[1].rowId}));

        QVERIFY(SettingsFile(demo.tree().settingsFile()).write(QStringLiteral("review"), QStringLiteral("newPerDay"), QStringLiteral("3")));
        DailyReview review(demo.tree(), &db, nullptr);
        QVERIFY2(review.refresh(now, &error), qPrintable(error));
        QCOMPARE(review.due().size(), 2);
        QCOMPARE(review.courseCount(), 1);
        QCOMPARE(review.addNewWords(QStringLiteral("dext2"), now, &error), 2); // 3 less the one first answered today
        QCOMPARE(review.added().front().course, QStringLiteral("dext2"));
        QCOMPARE(review.addNewWords(QStringLiteral("dext2"), now, &error), 0);
        const ReviewRows words = review.rows(ReviewExercise::Dictation, &error);
        QCOMPARE(words.rows.rowIds.size(), size_t(4));
        QCOMPARE(words.missing, 0);

        DailyReview without(demo.tree(), nullptr, nullptr);
        error.clear();
        QCOMPARE(without.addNewWords(QStringLiteral("dext1"), now, &error), std::nullopt);
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMemoryView)
#include "tst_memoryview.moc"
