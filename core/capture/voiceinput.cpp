/*
 * Records from the microphone through PulseAudio's simple API, whose library is loaded at run
 * time, so the program starts without it. The loaded functions are shared by all recordings; each
 * recording opens its own stream, reads it in short parts until it has enough or is cancelled, and
 * frees it. PulseAudio's error codes are turned into messages for the learner.
 */
#include "core/capture/voiceinput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QByteArray>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wf {

namespace {

// The functions of libpulse-simple (and through it libpulse) the input uses.
struct PulseSimple
{
    decltype(&pa_simple_new) create = nullptr;
    decltype(&pa_simple_read) read = nullptr;
    decltype(&pa_simple_free) release = nullptr;
    decltype(&pa_strerror) describe = nullptr;
    QString error;

    static const PulseSimple &get()
    {
        // Opened once, on first use, and kept whatever the outcome: after a failure, later
        // recordings get the same error without another try.
        static const PulseSimple library = open();
        return library;
    }

private:
    static PulseSimple open()
    {
        PulseSimple p;
        void *handle = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            p.error = QStringLiteral("无法录音：找不到声音服务的程序库 libpulse-simple.so.0（PulseAudio）。");
            return p;
        }
        p.create = reinterpret_cast<decltype(&pa_simple_new)>(dlsym(handle, "pa_simple_new"));
        p.read = reinterpret_cast<decltype(&pa_simple_read)>(dlsym(handle, "pa_simple_read"));
        p.release = reinterpret_cast<decltype(&pa_simple_free)>(dlsym(handle, "pa_simple_free"));
        // This one lives in libpulse; dlsym finds it because it also searches the libraries the
        // handle depends on.
        p.describe = reinterpret_cast<decltype(&pa_strerror)>(dlsym(handle, "pa_strerror"));
        if (!p.create || !p.read || !p.release || !p.describe) {
            // Drops the functions that were found, because record() tests only `create` to learn
            // whether the library can be used.
            p = {};
            p.error = QStringLiteral("无法录音：声音服务的程序库 libpulse-simple.so.0 不完整。");
        }
        return p; // the library stays loaded for the rest of the program
    }
};

class PulseVoiceInput : public VoiceInput
{
public:
    bool record(double seconds, int rate, std::vector<qint16> *out, const std::atomic<bool> &cancelled,
                const std::function<void(float)> &level, QString *error) override
    {
        const PulseSimple &pa = PulseSimple::get();
        if (!pa.create) {
            *error = pa.error;
            return false;
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(rate), 1};
        // At a rate of 16000 this is 800 samples, or 1600 bytes in fragsize.
        const std::size_t part = std::size_t(rate / 20); // 50 ms a read, so a cancel is heard at once
        pa_buffer_attr attr{};
        // The value -1 leaves a field to the server's default; only fragsize matters here, as it
        // sets how much recorded sound comes at a time.
        attr.maxlength = uint32_t(-1);
        attr.fragsize = uint32_t(part * 2);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        int code = 0;
        pa_simple *s = pa.create(nullptr, "wordfern", PA_STREAM_RECORD, nullptr, "跟读录音", &format, nullptr, &attr, &code);
        if (!s) {
            *error = voiceInputProblem(code, QString::fromUtf8(pa.describe(code)));
            return false;
        }
        const std::size_t wanted = std::size_t(std::max(0.0, seconds) * rate);
        out->clear();
        out->reserve(wanted);
        std::vector<qint16> buffer(part);
        bool ok = true;
        while (out->size() < wanted && !cancelled.load()) {
            // The last part may be shorter: 2000 samples at a rate of 16000 are read as 800, 800
            // and 400.
            const std::size_t n = std::min(part, wanted - out->size());
            if (pa.read(s, buffer.data(), n * 2, &code) < 0) {
                *error = voiceInputProblem(code, QString::fromUtf8(pa.describe(code)));
                // Leaves the loop instead of returning, so the stream is still freed; the samples
                // read so far stay in *out.
                ok = false;
                break;
            }
            int peak = 0;
            // Widened to int because the lowest sample, -32768, has no positive counterpart in 16
            // bits; it gives a level of exactly 1.
            for (std::size_t i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(int(buffer[i])));
            out->insert(out->end(), buffer.begin(), buffer.begin() + long(n));
            if (level)
                level(float(peak) / 32768.f);
        }
        pa.release(s);
        return ok;
    }
};

} // namespace

std::unique_ptr<VoiceInput> desktopVoiceInput()
{
    return std::make_unique<PulseVoiceInput>();
}

QString voiceInputProblem(int paError, const QString &paText)
{
    switch (paError) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
        return QStringLiteral("无法录音：没有找到电脑的声音服务（PulseAudio 或 PipeWire）。跟读照常进行，只是不录音。");
    case PA_ERR_NOENTITY:
        return QStringLiteral("无法录音：没有找到麦克风。请接上麦克风，或在声音设置里选择录音设备。跟读照常进行，只是不录音。");
    case PA_ERR_ACCESS:
        return QStringLiteral("无法录音：没有使用麦克风的权限。请在系统设置里允许本程序使用麦克风。跟读照常进行，只是不录音。");
    default:
        return QStringLiteral("无法录音：%1。跟读照常进行，只是不录音。").arg(paText);
    }
}

} // namespace wf
