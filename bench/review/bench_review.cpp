// Times of the review model on a learner's log of 1,000,000 reviews over 50,000 words (20 each, at
// the intervals the default parameters give, a day or two late at times, at any hour), on the days
// of a learner in China (the day beginning at 04:00):
//   - rebuilding every word's memory from the log in memory, and from the history file (reading
//     the log, rebuilding, writing the cache), median of 5;
//   - counting the due words as a program does at start-up: a new connection on the history file,
//     the cache found current, the due words read from it (median and worst of 20);
//   - from an answer to the updated due count: one review added (its word's memory brought up to
//     date in the cache) and the due words read again on a new connection (median of 20);
//   - today's due words through the memory view, from the cache's due rows alone and from every
//     word's memory (median of 20 each, interleaved);
//   - fitting the parameters on 20,000 reviews of a learner who forgets faster than the defaults
//     say.
// Prints figures: wall-clock time, and the process's CPU time beside it (on a shared machine the
// first also counts the time other programs had the processor).
#include "bench/benchfigures.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "core/base/datatree.h"
#include "core/daily/coursewords.h"
#include "core/daily/memoryview.h"
#include "core/review/optimizer.h"
#include "core/review/reviewlog.h"

using namespace wf;

namespace {

using wf::bench::median;

constexpr int kWords = 50000, kReviewsPerWord = 20;
constexpr qint64 kStart = 1735689600; // 2025-01-01 00:00 UTC

const ReviewDays &learnerDays()
{
    static const ReviewDays days(QTimeZone("Asia/Shanghai"), 4);
    return days;
}

// A learner whose memory follows `truth`, scheduled with the default parameters.
std::vector<Review> makeLog(const FsrsParameters &truth, int words)
{
    const ReviewDays &learner = learnerDays();
    std::mt19937 random(42);
    const FsrsParameters &w = defaultFsrsParameters();
    std::vector<Review> log;
    log.reserve(size_t(words) * kReviewsPerWord);
    for (int i = 0; i < words; ++i) {
        const QString course = QStringLiteral("dext%1").arg(1 + i % 50), word = QStringLiteral("単語%1").arg(i);
        qint64 t = kStart + qint64(random() % 365) * SecondsPerDay + qint64(random() % 86400);
        MemoryState state, real;
        for (int k = 0; k < kReviewsPerWord; ++k) {
            const qint64 days = k ? learner.elapsed(log.back().reviewedAt, t) : 0;
            const double recall = k ? retrievability(truth, real.stability, double(days)) : 1;
            const Rating rating = double(random()) / 4294967296.0 < recall ? Rating(2 + random() % 3) : Rating::Again;
            real = nextMemoryState(truth, k ? &real : nullptr, days, rating);
            const MemoryState before = state;
            state = nextMemoryState(w, k ? &before : nullptr, days, rating);
            log.push_back({course, word, t, rating});
            t += qint64(ratingIntervals(w, k ? &before : nullptr, days, 0.9)[int(rating) - 1] + random() % 3) * SecondsPerDay
                 + qint64(random() % 7200) - 3600;
        }
    }
    // As a log grows: in time order.
    std::stable_sort(log.begin(), log.end(), [](const Review &a, const Review &b) { return a.reviewedAt < b.reviewedAt; });
    return log;
}


double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Today's due words as the strip's 复习到期 and today's review read them through the memory view
// of a tree holding this history: the cache's due rows alone, against every word's memory read
// from the cache and sorted afterwards; interleaved, median of 20 each.
void memoryViewFigures(const QString &file, qint64 now)
{
    QTemporaryDir root;
    const DataTree tree(root.path());
    if (!QDir(root.path()).mkpath(QStringLiteral("data")) || !QFile::copy(file, tree.historyDatabase())) {
        std::printf("memory view: the history could not be copied\n");
        return;
    }
    qputenv("TZ", "Asia/Shanghai"); // the learner's days of the log (the day beginning at 04:00 by default)
    QString error;
    if (!MemoryView(tree).memory(&error)) { // the cache for the tree's settings
        std::printf("memory view: %s\n", qPrintable(error));
        return;
    }
    std::vector<double> dueOnly, everyWord;
    size_t count = 0, countAll = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        {
            MemoryView view(tree);
            const auto due = view.due(now, {}, &error);
            count = due ? due->size() : 0;
        }
        dueOnly.push_back(msSince(t));
        t.restart();
        {
            MemoryView view(tree);
            const std::vector<WordMemory> *all = view.memory(&error);
            countAll = all ? dueWords(*all, view.settings().parameters, now, view.days()).size() : 0;
        }
        everyWord.push_back(msSince(t));
    }
    std::printf("due words through the view:   %8.2f ms (median of 20; every word's memory first: %.2f ms, %.1fx), "
                "%zu words due (%zu)\n",
                median(dueOnly), median(everyWord), median(everyWord) / std::max(median(dueOnly), 1e-9), count, countAll);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::vector<Review> log = makeLog(defaultFsrsParameters(), kWords);
    const FsrsParameters &w = defaultFsrsParameters();
    const ReviewDays &days = learnerDays();
    std::printf("log: %zu reviews over %d words\n", log.size(), kWords);

    std::vector<double> times, cpu;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        const std::vector<WordMemory> memory = rebuildMemory(log, w, 0.9, days);
        times.push_back(msSince(t));
        cpu.push_back(cpuMs() - c);
        if (memory.size() != size_t(kWords))
            std::printf("unexpected: %zu words\n", memory.size());
    }
    std::printf("rebuild in memory:            %8.1f ms, CPU %.1f ms (median of 5)\n", median(times), median(cpu));

    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    {
        ReviewLog writer(file);
        QElapsedTimer t;
        t.start();
        QString error;
        if (!writer.add(QList<Review>(log.begin(), log.end()), &error)) {
            std::printf("add failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("adding the log to the file:   %8.1f ms (one transaction)\n", msSince(t));
    }
    times.clear();
    cpu.clear();
    std::vector<double> reads, readsCpu;
    for (int i = 0; i < 5; ++i) {
        ReviewLog reader(file);
        QString error;
        QElapsedTimer t;
        t.start();
        double c = cpuMs();
        const auto all = reader.all(&error);
        reads.push_back(msSince(t));
        readsCpu.push_back(cpuMs() - c);
        // A different retention each time, so that the cache is out of date and made again.
        t.restart();
        c = cpuMs();
        const auto memory = reader.memory(w, 0.80 + 0.01 * i, days, &error);
        times.push_back(msSince(t));
        cpu.push_back(cpuMs() - c);
        if (!all || !memory)
            std::printf("read failed: %s\n", qPrintable(error));
    }
    std::printf("reading the log (oldest first):%7.1f ms, CPU %.1f ms (median of 5)\n", median(reads), median(readsCpu));
    std::printf("rebuild from the file + cache: %7.1f ms, CPU %.1f ms (median of 5: read, rebuild, write 50,000 rows; at most 1500)\n",
                median(times), median(cpu));

    {
        QString error;
        ReviewLog(file).memory(w, 0.9, days, &error); // the cache for the settings the programs use
    }
    times.clear();
    const qint64 now = kStart + 400 * SecondsPerDay;
    int due = 0;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        ReviewLog startUp(file);
        QString error;
        const auto words = startUp.due(now, w, 0.9, days, &error);
        due = words ? int(words->size()) : -1;
        times.push_back(msSince(t));
    }
    std::printf("due count at start-up:        %8.2f ms (median of 20, worst %.2f; at most 10), %d words due\n", median(times),
                *std::max_element(times.begin(), times.end()), due);

    times.clear();
    std::vector<double> adds;
    int dueAfter = 0;
    {
        ReviewLog answers(file);
        for (int i = 0; i < 20; ++i) {
            QString error;
            QElapsedTimer t;
            t.start();
            const Review r{log[size_t(i) * 997].course, log[size_t(i) * 997].word, now + i * 60, Rating::Good};
            if (!answers.add({r}, &error))
                std::printf("add failed: %s\n", qPrintable(error));
            adds.push_back(msSince(t));
            ReviewLog count(file);
            const auto words = count.due(now, w, 0.9, days, &error);
            dueAfter = words ? int(words->size()) : -1;
            times.push_back(msSince(t));
        }
    }
    std::printf("answer to updated due count:  %8.2f ms (median of 20, worst %.2f, the review's write %.2f; at most 50), "
                "%d words due\n",
                median(times), *std::max_element(times.begin(), times.end()), median(adds), dueAfter);

    // As the title band gets it: the due words less those no course holds, told from the word
    // database of the demo tree beside the programs (its courses hold none of these words).
    const DataTree demo(QCoreApplication::applicationDirPath());
    if (QFileInfo::exists(demo.wordDatabase())) {
        times.clear();
        ReviewLog answers(file);
        for (int i = 0; i < 20; ++i) {
            QString error;
            QElapsedTimer t;
            t.start();
            const Review r{log[size_t(i) * 991].course, log[size_t(i) * 991].word, now + 3600 + i * 60, Rating::Again};
            if (!answers.add({r}, &error))
                std::printf("add failed: %s\n", qPrintable(error));
            ReviewLog count(file);
            const auto words = count.due(now, w, 0.9, days, &error);
            HeldWords held(demo.wordDatabase());
            dueAfter = words ? int(std::count_if(words->begin(), words->end(),
                                                 [&](const WordMemory &m) { return held.holds(m.course, m.word); }))
                             : -1;
            times.push_back(msSince(t));
        }
        std::printf("... with the held words told:  %7.2f ms (median of 20, worst %.2f; the demo's word database), %d words due\n",
                    median(times), *std::max_element(times.begin(), times.end()), dueAfter);
    }

    memoryViewFigures(file, now);

    // 20,000 reviews of a learner who forgets faster than the defaults say.
    FsrsParameters faster = defaultFsrsParameters();
    faster[8] = 1.2;
    faster[20] = 0.5;
    const std::vector<Review> first = makeLog(faster, 20000 / kReviewsPerWord);
    QElapsedTimer t;
    t.start();
    const double c = cpuMs();
    int steps = 0;
    QString error;
    const std::optional<ParameterFit> fit = fitParameters(first, w, days, [&](int done, int) { steps = done; return true; }, &error);
    const double fitMs = msSince(t), fitCpu = cpuMs() - c;
    if (!fit) {
        std::printf("fit failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fit on 20,000 reviews:        %8.1f ms, CPU %.1f ms (%d steps; at most 10 s), held-back log loss %.4f -> %.4f\n",
                fitMs, fitCpu, steps, fit->lossBefore, fit->lossAfter);
    return 0;
}
