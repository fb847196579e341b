// Times of the history of handed-in runs: appending one run of 200 questions (what handing in adds
// before the results window shows; median and worst of 50), reading a handed-in set of 200 records
// back, opening the history view of a course with 1,000 runs (median of 10), and the interface
// thread's share of one answer's review write while another process holds the history's lock
// (median and worst of 50; the whole write waits in the queue until the lock goes), and a journal
// near its cap (100,000 answers): checking it at the start, applying it, and the memory the process
// grows by meanwhile; then opening the view (shown, and filled and painted once) on a course of 1,000 / 10,000 / 100,000
// runs of 20 answers over 2,000 words (`bench_history --quick` stops at 10,000), with a review for
// every answer in the review log (the first opening rebuilds the memory of every word; later ones
// read it from the cache). Prints figures.
#include "bench/benchfigures.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/history/history.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include "core/base/datatree.h"
#include "core/base/settingsfile.h"
#include "core/history/history.h"
#include "core/review/reviewlog.h"
#include "core/review/reviewsettings.h"
#include "trainer/historywindow.h"
#include "ui/widgets/fonts.h"

using namespace wf;

namespace {

using wf::bench::median;

constexpr int kQuestions = 200;
constexpr int kRuns = 1000;
constexpr int kScaleAnswers = 20;
constexpr int kScaleWords = 2000;

HistoryRun makeRun(int n)
{
    HistoryRun r;
    r.finished = QDateTime::currentDateTimeUtc().addSecs(-3600LL * (kRuns - n));
    r.courseKey = QStringLiteral("dext1");
    r.courseName = QStringLiteral("新标日初级 第1课");
    r.kind = HistoryRun::Kind(n % 3);
    if (r.kind != HistoryRun::Kind::Dictation)
        r.direction = Direction(n % 3);
    for (int i = 0; i < kQuestions; ++i) {
        const bool right = (i * 7 + n) % 5 != 0;
        r.answers.append({QStringLiteral("题目%1").arg(i), QStringLiteral("答案%1").arg(i), right ? QStringLiteral("答案%1").arg(i) : QStringLiteral("x"),
                          right ? QStringLiteral("正确") : QStringLiteral("错误"), QStringLiteral("dext1"),
                          QString::number(i), QString::number(i + 1)});
        (right ? r.right : r.wrong)++;
    }
    r.questions = kQuestions;
    r.score = scoreValue(r.right, r.wrong);
    return r;
}


// Opens the view on the course and paints it: ms until it is shown (the interface thread free
// again, the course being read on the worker), and until it shows the course's runs, painted.
std::pair<double, double> openView(HistoryWindow &view)
{
    QElapsedTimer t;
    t.start();
    view.showCourse(QStringLiteral("dext1"), QStringLiteral("新标日初级 第1课"), nullptr);
    view.repaint();
    const double shown = t.nsecsElapsed() / 1e6;
    while (view.loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the filling itself, queued from the worker
    view.repaint(); // the plot and the tables painted once
    const double filled = t.nsecsElapsed() / 1e6;
    view.hide();
    return {shown, filled};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutes();
    QTemporaryDir dir;

    // Appending runs of 200 questions, as one hand-in after another.
    {
        HistoryStore store(dir.filePath(QStringLiteral("append.sqlite")));
        std::vector<double> ms;
        for (int n = 0; n < 50; ++n) {
            HistoryRun run = makeRun(n);
            QElapsedTimer t;
            t.start();
            QString error;
            if (!store.append(&run, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("append a run of %d questions: median %.2f ms, worst %.2f ms (first, with the file made: %.2f ms)\n",
                    kQuestions, median(ms), *std::max_element(ms.begin(), ms.end()), ms.front());
    }

    // Reading a handed-in set back (the other half of what handing in adds).
    {
        const QString file = dir.filePath(QStringLiteral("lianxi.mdb"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, daan TEXT, nin TEXT, shuru TEXT, "
                                  "sound TEXT, start TEXT, \"end\" TEXT)"));
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO lianxi VALUES ('s', ?, ?, ?, ?, '正确', 'dext1', ?, ?)"));
            for (int i = 0; i < kQuestions; ++i) {
                for (const QVariant &v : QVariantList{i, QStringLiteral("题%1").arg(i), QStringLiteral("答%1").arg(i),
                                                      QStringLiteral("答%1").arg(i), i, i + 1})
                    q.addBindValue(v);
                q.exec();
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("gen"));
        std::vector<double> ms;
        for (int n = 0; n < 20; ++n) {
            HistoryRun run;
            QElapsedTimer t;
            t.start();
            captureRun({ExerciseKind::Choice, Direction::MeaningToWord, file, QStringLiteral("lianxi"), QStringLiteral("s"), kQuestions}, kQuestions, 0, &run, nullptr);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("read a handed-in set of %d records back: median %.2f ms\n", kQuestions, median(ms));
    }

    // The view on a course with 1,000 runs.
    {
        HistoryStore store(dir.filePath(QStringLiteral("view.sqlite")));
        QElapsedTimer fill;
        fill.start();
        for (int n = 0; n < kRuns; ++n) {
            HistoryRun run = makeRun(n);
            store.append(&run, nullptr);
        }
        std::printf("(made %d runs in %.0f ms)\n", kRuns, fill.nsecsElapsed() / 1e6);
        HistoryWindow view(store, {});
        std::vector<double> ms, filledMs;
        for (int n = 0; n < 10; ++n) {
            const auto [shown, filled] = openView(view);
            ms.push_back(shown);
            filledMs.push_back(filled);
        }
        std::printf("open the history view on %d runs: shown in median %.1f ms (first %.1f ms), filled in median %.1f ms\n",
                    kRuns, median(ms), ms.front(), median(filledMs));
    }
    // A review written while another program holds BEGIN IMMEDIATE on the history.
    {
        const DataTree tree(dir.filePath(QStringLiteral("locked")));
        QDir().mkpath(tree.path(QStringLiteral("data")));
        HistoryStore(tree.historyDatabase()).runs(QString(), 1, nullptr); // makes the file
        QProcess lock;
        lock.start(QStringLiteral("sqlite3"), {tree.historyDatabase()});
        lock.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        while (!lock.readAllStandardOutput().contains("locked") && lock.waitForReadyRead(5000)) {
        }
        {
            // Before: the review written on the interface thread, as answers were reviewed until now.
            ReviewLog log(tree.historyDatabase());
            QElapsedTimer t;
            t.start();
            const bool kept = log.add({{QStringLiteral("dext1"), QStringLiteral("学生"), 1766100000, Rating::Good}}, nullptr);
            std::printf("review written on the interface thread under the lock: %.0f ms (%s)\n", t.nsecsElapsed() / 1e6,
                        kept ? "kept" : "lost");
        }
        AnswerWriter writer(tree);
        writer.setHistoryKinds(historyWriteKinds(tree.historyDatabase()));
        std::vector<double> ms;
        for (int n = 0; n < 50; ++n) {
            QElapsedTimer t;
            t.start();
            writer.enqueueHistory(reviewWrite({QStringLiteral("dext1"), QStringLiteral("学生%1").arg(n), 1766100000 + n, Rating::Good}));
            ms.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        std::printf("review through the write queue under the lock, interface thread: median %.3f ms, worst %.3f ms "
                    "(must stay under 5 ms)\n", median(ms), *std::max_element(ms.begin(), ms.end()));
        QElapsedTimer t;
        t.start();
        lock.write("COMMIT;\n.quit\n");
        lock.closeWriteChannel();
        lock.waitForFinished(5000);
        while (writer.pendingCount() > 0 && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::printf("  the %d reviews stored %.0f ms after the lock went (%d left)\n", int(ms.size()), t.nsecsElapsed() / 1e6,
                    writer.pendingCount());
    }
    // A journal near its cap.
    {
        const DataTree tree(dir.filePath(QStringLiteral("journal")));
        QDir().mkpath(tree.path(QStringLiteral("data")));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journaldb"));
            db.setDatabaseName(tree.practiceDatabase());
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            q.exec(QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, daan TEXT, nin TEXT, shuru TEXT)"));
            db.transaction();
            for (int i = 0; i < 1000; ++i)
                q.exec(QStringLiteral("INSERT INTO lianxi (id, idd) VALUES ('s', '%1')").arg(i));
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("journaldb"));
        const int writes = 100000;
        QByteArray content = "{\"journal\":\"wordfern-writes\",\"version\":2}\n";
        for (int i = 0; i < writes; ++i)
            content += QStringLiteral("{\"write\":\"answer\",\"db\":\"practice\",\"table\":\"lianxi\",\"rowid\":%1,"
                                      "\"values\":[[\"nin\",\"答案%2\"],[\"shuru\",\"正确\"]]}\n")
                           .arg(1 + i % 1000)
                           .arg(i)
                           .toUtf8();
        QFile f(tree.answerJournal());
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        const double megabytes = double(content.size()) / (1024 * 1024);
        content.clear();
        content.squeeze();
        auto residentKb = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            return 0LL;
        };
        const qint64 before = residentKb();
        qint64 most = before;
        AnswerWriter writer(tree);
        writer.setHistoryKinds(historyWriteKinds(tree.historyDatabase()));
        QElapsedTimer t;
        t.start();
        QString error;
        const bool resumed = writer.resumeJournal(&error);
        const double checkMs = t.nsecsElapsed() / 1e6;
        t.restart();
        while (resumed && writer.pendingCount() > 0 && t.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            most = std::max(most, residentKb());
        }
        std::printf("journal of %d answers (%.1f MB): checked at the start in %.0f ms on the interface thread, applied in %.1f s "
                    "(%s), memory grew by at most %.1f MB\n",
                    writes, megabytes, checkMs, t.nsecsElapsed() / 1e9,
                    resumed ? (writer.pendingCount() == 0 ? "all stored" : "not finished") : qPrintable(error),
                    double(most - before) / 1024);
    }

    // The view at scale: runs of 20 answers over 2,000 words, written straight into the history file
    // (as a store would keep them, in one transaction per size).
    {
        const bool quick = app.arguments().contains(QStringLiteral("--quick"));
        // In a data tree, so that the window also shows the review log (a review for every answer).
        const DataTree tree(dir.filePath(QStringLiteral("scale")));
        QDir().mkpath(tree.path(QStringLiteral("data")));
        const QString file = tree.historyDatabase();
        HistoryStore store(file);
        {
            HistoryRun first = makeRun(0);
            first.answers = first.answers.mid(0, kScaleAnswers);
            store.append(&first, nullptr); // makes the file with its tables
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scale"));
        db.setDatabaseName(file);
        db.open();
        int made = 1;
        for (const int runs : {1000, 10000, 100000}) {
            if (quick && runs > 10000)
                break;
            QElapsedTimer fill;
            fill.start();
            db.transaction();
            QSqlQuery run(db), answer(db), review(db);
            review.prepare(QStringLiteral("INSERT INTO reviews VALUES ('dext1', ?, ?, ?)"));
            run.prepare(QStringLiteral("INSERT INTO runs (id, finished, course_key, course_name, kind, direction, questions, "
                                       "right_count, wrong_count, unanswered, score) VALUES (?, ?, 'dext1', '新标日初级 第1课', ?, ?, ?, ?, ?, 0, ?)"));
            answer.prepare(QStringLiteral("INSERT INTO answers (run_id, position, prompt, right_answer, given, verdict, sound, "
                                          "clip_start, clip_end) VALUES (?, ?, ?, ?, ?, ?, 'dext1', ?, ?)"));
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
            for (; made < runs; ++made) {
                const int kind = made % 3;
                int right = 0;
                for (int i = 0; i < kScaleAnswers; ++i) {
                    const int word = int((quint64(made) * 7919 + quint64(i) * 104729) % kScaleWords);
                    const bool ok = (made * 3 + i * 7) % 5 != 0;
                    right += ok;
                    const QString jp = QStringLiteral("単語%1").arg(word), cn = QStringLiteral("词义%1").arg(word);
                    const bool wordFirst = kind != 2 && made % 3 == 1; // direction 1: the prompt is the word
                    for (const QVariant &v : QVariantList{made + 1, i, wordFirst ? jp : cn, wordFirst ? cn : jp,
                                                          ok ? (wordFirst ? cn : jp) : QStringLiteral("x"),
                                                          ok ? QStringLiteral("正确") : QStringLiteral("错误"), word, word + 1})
                        answer.addBindValue(v);
                    answer.exec();
                    review.addBindValue(jp);
                    review.addBindValue(start.addSecs(qint64(made) * 300).toSecsSinceEpoch());
                    review.addBindValue(ok ? 3 : 1);
                    review.exec();
                }
                const int wrong = kScaleAnswers - right;
                for (const QVariant &v : QVariantList{made + 1, start.addSecs(qint64(made) * 300).toString(Qt::ISODate),
                                                      kind == 2 ? QStringLiteral("dictation") : kind == 1 ? QStringLiteral("game") : QStringLiteral("choice"),
                                                      kind == 2 ? QVariant() : QVariant(made % 3), kScaleAnswers, right, wrong,
                                                      scoreValue(right, wrong)})
                    run.addBindValue(v);
                run.exec();
            }
            db.commit();
            std::printf("(%d runs of %d answers over %d words: made in %.0f ms)\n", runs, kScaleAnswers, kScaleWords,
                        fill.nsecsElapsed() / 1e6);
            HistoryWindow view(store, {}, tree);
            std::vector<double> ms, filledMs;
            for (int n = 0; n < 5; ++n) {
                const auto [shown, filled] = openView(view);
                ms.push_back(shown);
                filledMs.push_back(filled);
            }
            std::vector<double> runsMs, missedMs;
            for (int n = 0; n < 5; ++n) {
                QElapsedTimer t;
                t.start();
                store.runs(QStringLiteral("dext1"), 0, nullptr);
                runsMs.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                store.mostMissed(QStringLiteral("dext1"), HistoryWindow::MissedWords, nullptr);
                missedMs.push_back(t.nsecsElapsed() / 1e6);
            }
            std::vector<double> memoryMs, recallMs, sizeMs;
            for (int n = 0; n < 3; ++n) {
                ReviewLog log(file);
                const ReviewSettings settings = ReviewSettings::read(SettingsFile(tree.settingsFile()));
                QElapsedTimer t;
                t.start();
                log.memory(settings.parameters, settings.retention, settings.days(), nullptr);
                memoryMs.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                log.recentRecall(QDateTime::currentSecsSinceEpoch(), 30, settings.days(), nullptr);
                recallMs.push_back(t.nsecsElapsed() / 1e6);
                t.restart();
                log.size(nullptr, 1000); // as the window asks: are there enough to fit?
                sizeMs.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("open the history view on %d runs: shown in median %.1f ms (first %.1f ms), filled in median %.1f ms "
                        "(first %.1f ms); reading the runs %.1f ms, the most missed %.1f ms (both on the worker); the review "
                        "log's memory %.1f ms, recent recall %.1f ms, counting up to 1,000 reviews %.1f ms\n",
                        runs, median(ms), ms.front(), median(filledMs), filledMs.front(), median(runsMs), median(missedMs),
                        median(memoryMs), median(recallMs), median(sizeMs));
            std::fflush(stdout);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scale"));
    return 0;
}
