// Fitting the parameters: a log made by a simulated learner whose memory follows known
// parameters is fitted to a lower log loss on the held-back words than the defaults give; too
// short a log is refused; a fit can be cancelled.
#include "core/review/optimizer.h"

#include <QTest>
#include <random>

using namespace wf;

namespace {

// The simulated learner's days: in China, the day beginning at 04:00.
ReviewDays learnerDays()
{
    return ReviewDays(QTimeZone("Asia/Shanghai"), 4);
}

// A learner whose memory follows `truth`: `words` words, each first seen on a day of the first
// month, then reviewed when the scheduler (with the default parameters, as a real log would be
// made) says, a day or two late at times; recalled with the chance R of `truth`, Good mostly when
// recalled, Again when not.
std::vector<Review> simulatedLog(const FsrsParameters &truth, int words, int reviewsPerWord, quint32 seed)
{
    std::mt19937 random(seed);
    auto uniform = [&random] { return double(random()) / 4294967296.0; };
    const FsrsParameters &scheduler = defaultFsrsParameters();
    std::vector<Review> log;
    const ReviewDays days = learnerDays();
    const qint64 start = 1767225600; // 2026-01-01 00:00 UTC
    for (int i = 0; i < words; ++i) {
        const QString word = QStringLiteral("词%1").arg(i);
        qint64 t = start + qint64(random() % 30) * SecondsPerDay + 3600 * qint64(random() % 12);
        MemoryState real, scheduled;
        for (int k = 0; k < reviewsPerWord; ++k) {
            Rating rating;
            if (k == 0) {
                rating = Rating(1 + random() % 4);
            } else {
                const qint64 elapsed = days.elapsed(log.back().reviewedAt, t);
                const bool recalled = uniform() < retrievability(truth, real.stability, double(elapsed));
                const double u = uniform();
                rating = !recalled ? Rating::Again : u < 0.15 ? Rating::Hard : u < 0.85 ? Rating::Good : Rating::Easy;
            }
            const qint64 elapsed = k ? days.elapsed(log.back().reviewedAt, t) : 0;
            real = nextMemoryState(truth, k ? &real : nullptr, elapsed, rating);
            const MemoryState before = scheduled;
            scheduled = nextMemoryState(scheduler, k ? &before : nullptr, elapsed, rating);
            log.push_back({QStringLiteral("dext%1").arg(1 + i % 3), word, t, rating});
            const int interval = ratingIntervals(scheduler, k ? &before : nullptr, elapsed, 0.9)[int(rating) - 1];
            t += qint64(interval + random() % 3) * SecondsPerDay;
        }
    }
    return log;
}

FsrsParameters someoneElse()
{
    FsrsParameters w = defaultFsrsParameters();
    w[0] = 0.1;  // forgets a first Again at once
    w[2] = 6;    // a first Good lasts longer
    w[8] = 1.2;  // recall grows stability less
    w[11] = 2.5; // a lapse keeps more
    w[20] = 0.5; // a steeper forgetting curve
    return w;
}

} // namespace

class TestOptimizer : public QObject
{
    Q_OBJECT

private slots:
    void fitsALearnersOwnMemory()
    {
        const std::vector<Review> log = simulatedLog(someoneElse(), 500, 8, 7);
        QString error;
        int calls = 0, lastDone = 0, steps = 0;
        const std::optional<ParameterFit> fit = fitParameters(log, defaultFsrsParameters(), learnerDays(), [&](int done, int total) {
            ++calls;
            lastDone = done;
            steps = total;
            return true;
        }, &error);
        QVERIFY2(fit, qPrintable(error));
        QVERIFY2(fit->lossAfter < fit->lossBefore - 0.005,
                 qPrintable(QStringLiteral("%1 -> %2").arg(fit->lossBefore).arg(fit->lossAfter)));
        QVERIFY(fit->improved());
        QVERIFY(withinBounds(fit->parameters));
        QCOMPARE(fit->trainingReviews + fit->heldBackReviews, 500 * 7); // every review after a word's first
        QVERIFY(fit->heldBackReviews > 500 * 7 / 10 && fit->heldBackReviews < 500 * 7 * 3 / 10);
        QCOMPARE(calls, steps);
        QCOMPARE(lastDone, steps);
        // The parameters the log was made from predict it better than the defaults.
        QVERIFY(logLoss(log, someoneElse(), learnerDays()) < logLoss(log, defaultFsrsParameters(), learnerDays()));
        // The same log gives the same fit.
        const std::optional<ParameterFit> again = fitParameters(log, defaultFsrsParameters(), learnerDays(), {}, &error);
        QCOMPARE(again->parameters, fit->parameters);
    }

    void refusesAShortLog()
    {
        const std::vector<Review> log = simulatedLog(someoneElse(), 100, 9, 1); // 900 reviews
        QString error;
        bool called = false;
        QVERIFY(!fitParameters(log, defaultFsrsParameters(), learnerDays(), [&](int, int) { return called = true; }, &error));
        QVERIFY2(error.contains(QStringLiteral("1000")), qPrintable(error));
        QVERIFY(!called);
    }

    void cancels()
    {
        const std::vector<Review> log = simulatedLog(someoneElse(), 300, 5, 3);
        QString error;
        int calls = 0;
        QVERIFY(!fitParameters(log, defaultFsrsParameters(), learnerDays(), [&](int done, int) { ++calls; return done < 3; }, &error));
        QCOMPARE(calls, 3);
        QVERIFY2(error.contains(QStringLiteral("取消")), qPrintable(error));
    }
};

QTEST_APPLESS_MAIN(TestOptimizer)
#include "tst_optimizer.moc"
