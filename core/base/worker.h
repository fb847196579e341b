#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThread;

namespace wf {

class Worker;

// What a job running on a Worker's thread sees of it: whether it was asked to stop, and a way to
// hand things to the Worker's own thread (progress, parts of a result) while it runs.
class WorkerTask
{
public:
    // Whether Worker::cancel() (or stop(), or the Worker's end) asked the job to stop.
    bool cancelled() const { return m_state->cancelled.load(); }
    // Runs `fn` on the Worker's thread, in the order posted, unless the job has been stopped or the
    // Worker is gone by then.
    void post(std::function<void()> fn) const;
    // Worker::progress on the Worker's thread.
    void progress(double fraction, const QString &stage = {}) const;

private:
    friend class Worker;
    struct State
    {
        std::atomic<bool> cancelled{false};
    };
    WorkerTask(Worker *worker, std::shared_ptr<State> state)
        : m_worker(worker)
        , m_state(std::move(state))
    {
    }
    Worker *m_worker;
    std::shared_ptr<State> m_state;
};

// Runs one job at a time on a thread of its own, away from the thread the Worker lives on (the
// window's), and hands the job's result back to that thread. The job looks at
// WorkerTask::cancelled() now and then and stops when asked.
class Worker : public QObject
{
    Q_OBJECT
public:
    explicit Worker(QObject *parent = nullptr);
    ~Worker() override; // stop(): cancels the running job and waits for its thread

    // Starts `work(task)` on a new thread; false, and nothing started, while a job runs. `done`
    // gets what `work` returned on this object's thread after the job's thread has ended (running()
    // is false by then), after everything the job posted.
    template <class Work, class Done>
    bool start(Work work, Done done)
    {
        return startJob([work = std::move(work), done = std::move(done)](WorkerTask &task) mutable -> std::function<void()> {
            using Result = std::decay_t<decltype(work(task))>;
            auto result = std::make_shared<Result>(work(task));
            return [done, result]() mutable { done(std::move(*result)); };
        });
    }

    bool running() const { return m_thread != nullptr; }
    // Asks the running job to stop; its result still comes (see WorkerTask::cancelled).
    void cancel();
    // Blocks until the running job's thread has ended; its result still comes.
    void wait();
    // Cancels the running job, waits for it and forgets it: nothing it posted or returned arrives.
    void stop();

signals:
    void progress(double fraction, const QString &stage);

private:
    friend class WorkerTask;
    bool startJob(std::function<std::function<void()>(WorkerTask &)> job);
    void ended(const std::shared_ptr<WorkerTask::State> &state, const std::function<void()> &finish);
    void reap();

    QThread *m_thread = nullptr;
    std::shared_ptr<WorkerTask::State> m_state; // the running job's; null when none
};

} // namespace wf
