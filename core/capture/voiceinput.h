#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace wf {

// Where the learner's voice comes from: the desktop's default input, or in tests a recording.
class VoiceInput
{
public:
    virtual ~VoiceInput() = default;
    // Records `seconds` of mono 16-bit samples at `rate` into *out, blocking the calling thread
    // (a worker's); `level` hears each part's peak (0 to 1) as it comes. Stops early, keeping what
    // it has, when `cancelled` turns true. False with *error, for the learner, when there is no
    // input to record from (no sound server, no input device, no permission).
    virtual bool record(double seconds, int rate, std::vector<qint16> *out, const std::atomic<bool> &cancelled,
                        const std::function<void(float)> &level, QString *error) = 0;
};

// The desktop's default input through PulseAudio's simple API (libpulse-simple, opened when first
// used; PipeWire's PulseAudio service serves it too). $PULSE_SERVER and $PULSE_SOURCE choose
// another server or input, as for every PulseAudio client.
std::unique_ptr<VoiceInput> desktopVoiceInput();

// The learner's words for a PulseAudio error code (pa_simple_new's or pa_simple_read's).
QString voiceInputProblem(int paError, const QString &paText);

} // namespace wf
