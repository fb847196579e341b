#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <initializer_list>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace wf {

// How a libmpv handle sends its sound. Programs use the default (the desktop's sound device, or
// silence on a machine without one); tests choose "null" or "pcm".
struct MpvOptions
{
    QString audioOutput; // libmpv `ao`: empty for the default list (defaultAudioOutputs), "null", "pcm"
    QString pcmFile;     // with "pcm": raw samples are appended to this file (no wave header)
    QList<QPair<QByteArray, QByteArray>> extra; // further libmpv options, e.g. {"audio-format", "s16"}

    // The default, with the audio output taken from $WORDFERN_AO when set (e.g. "null" for runs
    // on machines that must stay silent).
    static MpvOptions fromEnvironment();

    // The outputs tried in turn by default. SDL is not among them: its audio start takes over
    // SIGINT and SIGTERM, and its device watcher can block libmpv on machines without a sound server.
    // Nor is JACK: two handles opening a JACK client at the same time without a JACK server can
    // deadlock inside libjack (desktops with JACK run PipeWire or reach it through ALSA).
    static QByteArray defaultAudioOutputs() { return "pipewire,pulse,alsa,null"; }
};

// One libmpv handle for audio only, started on first use. Requests are asynchronous; libmpv's
// events are drained on the thread of `context` (a queued call after libmpv's wake-up) and handed
// to `onEvent` one by one.
//
// The first command starts the handle on a worker thread (opening libmpv first if needed); commands
// given meanwhile wait and are handed over, in order, once it runs. When libmpv cannot be opened or
// started, the handle becomes unavailable: waiting commands are dropped and `onUnavailable` is told.
class MpvHandle
{
public:
    using EventHandler = std::function<void(const mpv_event &)>;
    using Setup = std::function<void(mpv_handle *)>;

    // `options` are set before the handle starts, after the common ones (no video, no scripts, no
    // on-screen display, fallback to a silent output, the chosen audio output).
    MpvHandle(QObject *context, const MpvOptions &audio,
              std::initializer_list<std::pair<const char *, const char *>> options, EventHandler onEvent,
              std::function<void()> onUnavailable = {});
    ~MpvHandle();
    MpvHandle(const MpvHandle &) = delete;
    MpvHandle &operator=(const MpvHandle &) = delete;

    bool isUnavailable() const { return m_unavailable; } // libmpv could not be opened or started
    QString problem() const { return m_problem; }        // why, when unavailable
    void start();                                          // starts it now if not yet started

    // Between holdStarts() and releaseStarts() no handle starts: a command waits, with the requests
    // given after it, until the release starts its handle. A program holds them until its first
    // window is painted, so that opening libmpv (hundreds of libraries) never delays that window,
    // even when the window asks for a sound while it is made. Interface thread only.
    static void holdStarts();
    static void releaseStarts();

    // Runs `setup` on the running handle: at once when it runs, else once it is started (does not
    // start it).
    void whenRunning(Setup setup);
    void observe(quint64 id, const char *property, int format); // mpv_observe_property, when running
    // An asynchronous property read; only while running (its reply comes as an event).
    void getAsync(quint64 id, const char *property, int format);

    // An asynchronous command; its reply (if wanted) comes as an event with `reply` as userdata.
    // Requests run in the order they are given. A command starts the handle; setting a property
    // does not (it waits with the other requests until the handle runs).
    void command(std::initializer_list<QByteArray> args, quint64 reply = 0) { request(args, reply, true); }
    void set(const char *property, const QByteArray &value) { request({"set", property, value}, 0, false); }

    // Hands every waiting event to the handler; returns at once when there is none.
    void drain();

    static QString errorString(int error);

private:
    struct Started
    {
        mpv_handle *mpv = nullptr;
        QString problem;
    };
    static Started create(const std::vector<std::pair<QByteArray, QByteArray>> &options);
    static void wakeup(void *self);
    void adopt();
    void request(std::initializer_list<QByteArray> args, quint64 reply, bool startIt);

    mpv_handle *m_mpv = nullptr;
    QObject *m_context; // outlives the handle (it owns it)
    EventHandler m_onEvent;
    std::function<void()> m_onUnavailable;
    std::vector<std::pair<QByteArray, QByteArray>> m_options;
    std::future<Started> m_starting;
    std::vector<Setup> m_waiting;
    bool m_unavailable = false;
    QString m_problem;
    std::atomic_bool m_drainQueued{false};
};

// A number as libmpv reads it in an option or property value.
QByteArray mpvNumber(double value);

} // namespace wf
