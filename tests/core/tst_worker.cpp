// The worker helper: a job on its own thread, its posts and its result on the owner's thread in
// order, one job at a time, cancel seen by the job, stop and the end of the worker dropping what
// the job still sends.
#include "core/base/worker.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace wf;

class TestWorker : public QObject
{
    Q_OBJECT

private slots:
    // Posts and progress come in order on the owner's thread, then the result, with running()
    // already false (so the result's handler may start the next job).
    void postsThenResultOnTheOwnersThread()
    {
        Worker worker;
        QSignalSpy progress(&worker, &Worker::progress);
        QStringList seen;
        QThread *jobThread = nullptr;
        bool runningAtTheEnd = true;
        int result = 0;
        QVERIFY(worker.start(
            [&](WorkerTask &task) {
                jobThread = QThread::currentThread();
                task.post([&] { seen << QStringLiteral("first"); });
                task.progress(0.5, QStringLiteral("half"));
                task.post([&] { seen << QStringLiteral("second"); });
                return 42;
            },
            [&](int r) {
                runningAtTheEnd = worker.running();
                seen << QStringLiteral("done");
                result = r;
            }));
        QVERIFY(worker.running());
        QTRY_COMPARE(result, 42);
        QCOMPARE(seen, (QStringList{"first", "second", "done"}));
        QVERIFY(!runningAtTheEnd);
        QVERIFY(jobThread && jobThread != QThread::currentThread());
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(0).toDouble(), 0.5);
        QCOMPARE(progress.at(0).at(1).toString(), QStringLiteral("half"));

        // The next job may start from the end of the last.
        int second = 0;
        QVERIFY(worker.start([](WorkerTask &) { return 7; }, [&](int r) { second = r; }));
        QTRY_COMPARE(second, 7);
    }

    // One job at a time: a second start is refused while the first runs; cancel() reaches the job
    // and its result still comes.
    void oneAtATimeAndCancel()
    {
        Worker worker;
        std::atomic<bool> started{false};
        std::optional<bool> sawCancel;
        QVERIFY(worker.start(
            [&](WorkerTask &task) {
                started = true;
                while (!task.cancelled())
                    QThread::msleep(1);
                return true;
            },
            [&](bool cancelled) { sawCancel = cancelled; }));
        QTRY_VERIFY(started.load());
        bool secondRan = false;
        QVERIFY(!worker.start([&](WorkerTask &) { secondRan = true; return 0; }, [](int) {}));
        worker.cancel();
        worker.wait();
        QVERIFY(worker.running()); // until its result has come
        QTRY_VERIFY(sawCancel.has_value());
        QVERIFY(*sawCancel);
        QVERIFY(!secondRan);
        QVERIFY(!worker.running());
    }

    // stop() cancels, waits and forgets: nothing the job posted or returned arrives, and a new job
    // may start at once. A worker that goes while its job runs waits for it and delivers nothing.
    void stopAndTheEndDropWhatIsLeft()
    {
        bool delivered = false;
        {
            Worker worker;
            QVERIFY(worker.start(
                [](WorkerTask &task) {
                    task.post([] { QFAIL("a post of a stopped job arrived"); });
                    while (!task.cancelled())
                        QThread::msleep(1);
                    return 1;
                },
                [&](int) { delivered = true; }));
            QThread::msleep(20);
            worker.stop();
            QVERIFY(!worker.running());
            int next = 0;
            QVERIFY(worker.start([](WorkerTask &) { return 2; }, [&](int r) { next = r; }));
            QTRY_COMPARE(next, 2);
        }
        auto ended = std::make_shared<std::atomic<bool>>(false);
        {
            Worker worker;
            QVERIFY(worker.start(
                [ended](WorkerTask &task) {
                    while (!task.cancelled())
                        QThread::msleep(1);
                    *ended = true;
                    return 3;
                },
                [&](int) { delivered = true; }));
        }
        QVERIFY(ended->load()); // waited for
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
