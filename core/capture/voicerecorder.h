#pragma once
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "core/capture/voiceinput.h"

namespace wf {

// A recording of the learner's voice, as a recorder hands it over.
struct VoiceTake
{
    bool ok = false;
    bool cancelled = false;
    QString error;                // why nothing was recorded, for the learner
    int rate = 0;
    std::vector<qint16> samples;  // mono
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }
};

// Records from a voice input on a worker thread, one take at a time, so that the window never
// waits on the sound server.
class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int Rate = 16000;

    // Records from `input` (the desktop's default input when null).
    explicit VoiceRecorder(std::unique_ptr<VoiceInput> input = nullptr, QObject *parent = nullptr);
    ~VoiceRecorder() override; // cancels and waits for a running take

    // Starts a take of `seconds`; a running one is cancelled first (its result is not delivered).
    void start(double seconds);
    // Ends the running take now: it is delivered, cancelled.
    void cancel();
    bool recording() const { return m_thread != nullptr; }

signals:
    void level(float peak); // 0 to 1, every 50 ms or so while recording
    void finished(const wf::VoiceTake &take);

private:
    std::shared_ptr<VoiceInput> m_input;
    QPointer<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_take = 0;
};

} // namespace wf

Q_DECLARE_METATYPE(wf::VoiceTake)
