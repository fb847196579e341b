/*
 * Runs each take on a new thread and queues its levels and its result back to the recorder's own
 * thread, where the signals are emitted. Takes are numbered, and a result whose number is no
 * longer the current one is dropped.
 */
#include "core/capture/voicerecorder.h"

namespace wf {

VoiceRecorder::VoiceRecorder(std::unique_ptr<VoiceInput> input, QObject *parent)
    : QObject(parent)
    , m_input(input ? std::move(input) : desktopVoiceInput())
{
    qRegisterMetaType<wf::VoiceTake>();
}

VoiceRecorder::~VoiceRecorder()
{
    if (m_thread) {
        // The flag must be set before the wait, or the wait would last until the take's full time
        // is over.
        m_cancelled->store(true);
        m_thread->wait();
        delete m_thread;
    }
}

void VoiceRecorder::start(double seconds)
{
    if (m_thread) { // the running take is dropped
        m_cancelled->store(true);
        m_thread->wait();
        delete m_thread;
    }
    const quint64 take = ++m_take;
    // Each take has a flag of its own, so starting a new one cannot undo the cancelling of the one
    // before.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    std::shared_ptr<VoiceInput> input = m_input;
    // The recorder outlives the thread (its destructor waits for it); a result queued to it after
    // it is gone is dropped with it.
    VoiceRecorder *self = this;
    m_thread = QThread::create([=] {
        VoiceTake result;
        result.rate = Rate;
        auto heard = [self](float peak) {
            QMetaObject::invokeMethod(self, [self, peak] { emit self->level(peak); }, Qt::QueuedConnection);
        };
        result.ok = input->record(seconds, Rate, &result.samples, *cancelled, heard, &result.error);
        result.cancelled = cancelled->load();
        QMetaObject::invokeMethod(
                self,
                [self, take, result] {
                    if (take != self->m_take)
                        return;
                    if (self->m_thread) {
                        self->m_thread->wait();
                        // Deleting the thread also clears the QPointer, so recording() is false
                        // when finished() is emitted and a slot may start the next take.
                        delete self->m_thread;
                    }
                    emit self->finished(result);
                },
                Qt::QueuedConnection);
    });
    m_thread->start();
}

void VoiceRecorder::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

} // namespace wf
