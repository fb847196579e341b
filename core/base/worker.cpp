/*
 * Runs a job on its own thread and brings its result back through the event queue of the thread
 * the Worker lives on. Each job has a shared state object that serves as its cancel flag and also
 * as its identity: queued calls compare it with the Worker's current one and do nothing if they
 * differ.
 */
#include "core/base/worker.h"

#include <QMetaObject>
#include <QThread>

namespace wf {

void WorkerTask::post(std::function<void()> fn) const
{
    Worker *worker = m_worker;
    // Queued to the Worker's thread; the Worker waits for this thread before it goes, and Qt drops
    // the events of an object that is gone.
    QMetaObject::invokeMethod(worker, [worker, state = m_state, fn = std::move(fn)] {
        // The captured pointer keeps the old state alive, so a later job cannot get the same
        // address and be taken for this one.
        if (worker->m_state == state)
            fn();
    }, Qt::QueuedConnection);
}

void WorkerTask::progress(double fraction, const QString &stage) const
{
    Worker *worker = m_worker;
    post([worker, fraction, stage] { emit worker->progress(fraction, stage); });
}

Worker::Worker(QObject *parent)
    : QObject(parent)
{
}

Worker::~Worker()
{
    stop();
}

bool Worker::startJob(std::function<std::function<void()>(WorkerTask &)> job)
{
    if (m_thread)
        return false;
    auto state = std::make_shared<WorkerTask::State>();
    m_state = state;
    m_thread = QThread::create([this, state, job = std::move(job)]() mutable {
        WorkerTask task(this, state);
        std::function<void()> finish = job(task);
        QMetaObject::invokeMethod(this, [this, state, finish = std::move(finish)] { ended(state, finish); },
                                  Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void Worker::ended(const std::shared_ptr<WorkerTask::State> &state, const std::function<void()> &finish)
{
    if (state != m_state)
        return; // stopped: its thread is gone already
    // Clears the thread and state first, so that `finish` may start the next job.
    reap();
    finish();
}

void Worker::reap()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_state.reset();
}

void Worker::cancel()
{
    if (m_state)
        m_state->cancelled = true;
}

void Worker::wait()
{
    if (m_thread)
        m_thread->wait();
}

void Worker::stop()
{
    cancel();
    reap();
}

} // namespace wf
