// The memory model against cases worked out by hand from its formulas, with the default
// parameters (w0 .. w20 below). Each expected figure says how it was computed; they were checked
// with a few lines of Python (math.exp, **) to six decimals.
#include "core/review/fsrs.h"
#include "core/review/reviewdays.h"

#include <QTest>
#include <cmath>

using namespace wf;

Q_DECLARE_METATYPE(wf::Rating)

namespace {

const FsrsParameters &w = defaultFsrsParameters();

} // namespace

class TestFsrs : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAreThePublishedOnes()
    {
        const FsrsParameters published{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                       0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                       1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
        QCOMPARE(w, published);
        QVERIFY(withinBounds(w));
        FsrsParameters outside = w;
        outside[20] = 0.05;
        QVERIFY(!withinBounds(outside));
        outside[20] = std::nan("");
        QVERIFY(!withinBounds(outside));
    }

    // The first review: S0(G) = w[G-1]; D0(G) = w4 - e^(w5 (G-1)) + 1, within 1..10.
    void firstReview_data()
    {
        QTest::addColumn<Rating>("rating");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        // D0(1) = 6.4133 - e^0 + 1 = 6.4133
        QTest::newRow("again") << Rating::Again << 0.212 << 6.4133;
        // D0(2) = 6.4133 - e^0.8334 + 1 = 6.4133 - 2.301129 + 1 = 5.112171
        QTest::newRow("hard") << Rating::Hard << 1.2931 << 5.112171;
        // D0(3) = 6.4133 - e^1.6668 + 1 = 6.4133 - 5.295196 + 1 = 2.118104
        QTest::newRow("good") << Rating::Good << 2.3065 << 2.118104;
        // D0(4) = 6.4133 - e^2.5002 + 1 = -4.771631, raised to the lowest difficulty 1
        QTest::newRow("easy") << Rating::Easy << 8.2956 << 1.0;
    }
    void firstReview()
    {
        QFETCH(Rating, rating);
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        const MemoryState s = nextMemoryState(w, nullptr, 0, rating);
        QVERIFY2(std::abs(s.stability - stability) < 1e-6, qPrintable(QString::number(s.stability, 'f', 6)));
        QVERIFY2(std::abs(s.difficulty - difficulty) < 1e-6, qPrintable(QString::number(s.difficulty, 'f', 6)));
    }

    // Later reviews from a given state. With factor = 0.9^(-1/0.1542) - 1 = 0.980346:
    //   R(t,S) = (1 + factor t / S)^-0.1542;
    //   recall  S' = S (1 + e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1) [w15 Hard] [w16 Easy]);
    //   lapse   S' = min(w11 D^-w12 ((S+1)^w13 - 1) e^(w14 (1 - R)), S / e^(w17 w18));
    //   same day S' = S e^(w17 (G - 3 + w18)) S^-w19, at least S for Hard, Good and Easy;
    //   D' = w7 D0(4) + (1 - w7) (D - w6 (G - 3) (10 - D) / 9), D0(4) = -4.771631 unclamped;
    //   S within 0.001 .. 36500, D within 1 .. 10.
    void laterReview_data()
    {
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        QTest::addColumn<int>("days");
        QTest::addColumn<Rating>("rating");
        QTest::addColumn<double>("newStability");
        QTest::addColumn<double>("newDifficulty");
        // R(10,10) = 0.9; growth e^1.8722 * 6 * 10^-0.1666 * (e^0.0796 - 1) = 2.202673;
        // D' = 0.001 * -4.771631 + 0.999 * 5 = 4.990228
        QTest::newRow("recall good") << 10.0 << 5.0 << 10 << Rating::Good << 32.026729 << 4.990228;
        // growth 2.202673 * 0.6014 = 1.324688; D' = 0.001 * -4.771631 + 0.999 * (5 + 3.0194 * 5 / 9)
        QTest::newRow("recall hard") << 10.0 << 5.0 << 10 << Rating::Hard << 23.246875 << 6.665995;
        // growth 2.202673 * 1.8729 = 4.125386; D' with -3.0194 * 5 / 9
        QTest::newRow("recall easy") << 10.0 << 5.0 << 10 << Rating::Easy << 51.253862 << 3.314461;
        // 1.4835 * 5^-0.0614 * (11^0.2629 - 1) * e^(1.6483 * 0.1) = 1.391987 (below the cap 9.517280);
        // D' = 0.001 * -4.771631 + 0.999 * (5 + 2 * 3.0194 * 5 / 9)
        QTest::newRow("lapse") << 10.0 << 5.0 << 10 << Rating::Again << 1.391987 << 8.341762;
        // the lapse formula gives 0.053746 (R(30, 0.05) = 0.373960), above S / e^(0.5425 * 0.0912)
        // = 0.05 / 1.050711 = 0.047586, which caps it
        QTest::newRow("lapse capped") << 0.05 << 1.0 << 30 << Rating::Again << 0.047586 << 7.026990;
        // 10 * e^(0.5425 * (-2 + 0.0912)) * 10^-0.0658 = 3.051249
        QTest::newRow("same day again") << 10.0 << 5.0 << 0 << Rating::Again << 3.051249 << 8.341762;
        // e^(0.5425 * (-1 + 0.0912)) * 10^-0.0658 = 0.527... < 1: a Hard on the day never lowers it
        QTest::newRow("same day hard") << 10.0 << 5.0 << 0 << Rating::Hard << 10.0 << 6.665995;
        // a first Good (S0 = 2.3065, D0 = 2.118104), then Hard the same day: stays 2.3065, not 1.3334
        QTest::newRow("same day hard after a first good") << 2.3065 << 2.118104 << 0 << Rating::Hard << 2.3065 << 4.752859;
        // e^(0.5425 * 0.0912) * 10^-0.0658 = 0.902999 < 1: the stability stays 10
        QTest::newRow("same day good") << 10.0 << 5.0 << 0 << Rating::Good << 10.0 << 4.990228;
        // 10 * e^(0.5425 * 1.0912) * 10^-0.0658 = 15.534308
        QTest::newRow("same day easy") << 10.0 << 5.0 << 0 << Rating::Easy << 15.534308 << 3.314461;
        // Clamping: a lapse of the least stable memory stays at 0.001 (the cap gives 0.000952) ...
        QTest::newRow("lowest stability") << 0.001 << 1.0 << 1 << Rating::Again << 0.001 << 7.026990;
        // ... an easy recall of a very stable one stops at 36500, and difficulty at 1 (3.0194 * 2 / 9
        // below D = 1 would be 0.33)
        QTest::newRow("highest stability") << 30000.0 << 1.0 << 30000 << Rating::Easy << 36500.0 << 1.0;
        // Again at the highest difficulty: 10 + 6.0388 * 0 / 9 = 10, reverted to 9.985228
        QTest::newRow("hardest word") << 3.0 << 10.0 << 5 << Rating::Again << 0.711835 << 9.985228;
    }
    void laterReview()
    {
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        QFETCH(int, days);
        QFETCH(Rating, rating);
        QFETCH(double, newStability);
        QFETCH(double, newDifficulty);
        const MemoryState previous{stability, difficulty};
        const MemoryState s = nextMemoryState(w, &previous, days, rating);
        QVERIFY2(std::abs(s.stability - newStability) < 1e-6, qPrintable(QString::number(s.stability, 'f', 6)));
        QVERIFY2(std::abs(s.difficulty - newDifficulty) < 1e-6, qPrintable(QString::number(s.difficulty, 'f', 6)));
    }

    // A first review rated Good, then Good three days later, in one chain.
    void chainOfReviews()
    {
        const MemoryState first = nextMemoryState(w, nullptr, 0, Rating::Good);
        const MemoryState second = nextMemoryState(w, &first, 3, Rating::Good);
        // R(3, 2.3065) = 0.880948; 2.3065 (1 + e^1.8722 (11 - 2.118104) 2.3065^-0.1666 (e^(0.796 * 0.119052) - 1))
        QVERIFY(std::abs(second.stability - 13.826904) < 1e-6);
        QVERIFY(std::abs(second.difficulty - 2.111214) < 1e-6);
    }

    // R(S, S) = 0.9 whatever S; R(0, S) = 1; R(3, 2.3065) = (1 + 0.980346 * 3 / 2.3065)^-0.1542 = 0.880948
    void retrievabilityCurve()
    {
        for (double s : {0.5, 2.3065, 10.0, 365.0, 36500.0})
            QVERIFY(std::abs(retrievability(w, s, s) - 0.9) < 1e-12);
        QCOMPARE(retrievability(w, 10, 0), 1.0);
        QVERIFY(std::abs(retrievability(w, 2.3065, 3) - 0.880948) < 1e-6);
    }

    // I = S / factor (r^(-1/w20) - 1), rounded, within 1 .. 36500.
    void intervals_data()
    {
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("retention");
        QTest::addColumn<int>("interval");
        QTest::newRow("at 0.9 the stability") << 10.0 << 0.90 << 10;
        // 10 / 0.980346 * (0.8^-6.485084 - 1) = 33.1596
        QTest::newRow("lower retention, longer") << 10.0 << 0.80 << 33;
        // 100 / 0.980346 * (0.97^-6.485084 - 1) = 22.2768
        QTest::newRow("higher retention, shorter") << 100.0 << 0.97 << 22;
        QTest::newRow("at least a day") << 0.001 << 0.90 << 1;
        // 278637 days, kept to 36500
        QTest::newRow("at most 36500") << 30000.0 << 0.70 << 36500;
    }
    void intervals()
    {
        QFETCH(double, stability);
        QFETCH(double, retention);
        QFETCH(int, interval);
        QCOMPARE(nextInterval(w, stability, retention), interval);
    }

    // The four ratings' intervals stay in order: raw intervals from the stabilities above.
    void ratingIntervalsInOrder_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("retention");
        QTest::addColumn<QList<int>>("expected");
        // S0 = 0.212, 1.2931, 2.3065, 8.2956 at 0.9: 1, 1, 2, 8 as they are
        QTest::newRow("first, 0.9") << true << 0 << 0.9 << QList<int>{1, 1, 2, 8};
        // at 0.97 the raw intervals are 1, 1, 1, 2 (2.3065 gives 0.51): Good pushed to 2, Easy to 3
        QTest::newRow("first, 0.97") << true << 0 << 0.97 << QList<int>{1, 1, 2, 3};
        // from S=10, D=5 after 10 days: 1.391987, 23.246875, 32.026729, 51.253862
        QTest::newRow("recall") << false << 10 << 0.9 << QList<int>{1, 23, 32, 51};
    }
    void ratingIntervalsInOrder()
    {
        QFETCH(bool, first);
        QFETCH(int, days);
        QFETCH(double, retention);
        QFETCH(QList<int>, expected);
        const MemoryState previous{10, 5};
        const std::array<int, 4> i = ratingIntervals(w, first ? nullptr : &previous, days, retention);
        QCOMPARE(QList<int>(i.begin(), i.end()), expected);
    }

    void wholeDays_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("days");
        QTest::newRow("same moment") << qint64(0) << qint64(0);
        QTest::newRow("a second short of a day") << qint64(86399) << qint64(0);
        QTest::newRow("a day") << qint64(86400) << qint64(1);
        QTest::newRow("almost three days") << qint64(3 * 86400 - 1) << qint64(2);
        QTest::newRow("earlier") << qint64(-1) << qint64(-1);
    }
    void wholeDays()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, days);
        const qint64 last = 1765843200; // 2025-12-16 00:00 UTC: UTC days from midnight
        QCOMPARE(ReviewDays(QTimeZone::utc(), 0).elapsed(last, last + seconds), days);
    }
};

QTEST_APPLESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
