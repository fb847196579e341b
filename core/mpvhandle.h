#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <initializer_list>

struct mpv_handle;
struct mpv_event;

namespace wf {

// How a libmpv handle sends its sound. Programs use the default (the desktop's sound device, or
// silence on a machine without one); tests choose "null" or "pcm".
struct MpvOptions
{
    QString audioOutput; // libmpv `ao`: empty for the default device, "null", "pcm"
    QString pcmFile;     // with "pcm": raw samples are appended to this file (no wave header)
    QList<QPair<QByteArray, QByteArray>> extra; // further libmpv options, e.g. {"audio-format", "s16"}

    // The default, with the audio output taken from $WORDFERN_AO when set (e.g. "null" for runs
    // on machines that must stay silent).
    static MpvOptions fromEnvironment();
};

// One libmpv handle for audio only. Requests are asynchronous; libmpv's events are drained on the
// thread of `context` (a queued call after libmpv's wake-up) and handed to `onEvent` one by one.
class MpvHandle
{
public:
    using EventHandler = std::function<void(const mpv_event &)>;

    // `options` are set before the handle starts, after the common ones (no video, fallback to a
    // silent output, the chosen audio output).
    MpvHandle(QObject *context, const MpvOptions &audio,
              std::initializer_list<std::pair<const char *, const char *>> options, EventHandler onEvent);
    ~MpvHandle();
    MpvHandle(const MpvHandle &) = delete;
    MpvHandle &operator=(const MpvHandle &) = delete;

    bool isValid() const { return m_mpv != nullptr; }
    mpv_handle *get() const { return m_mpv; }

    // An asynchronous command; its reply (if wanted) comes as an event with `reply` as userdata.
    // Requests run in the order they are given.
    void command(std::initializer_list<QByteArray> args, quint64 reply = 0);
    void set(const char *property, const QByteArray &value) { command({"set", property, value}); }

    // Hands every waiting event to the handler; returns at once when there is none.
    void drain();

private:
    static void wakeup(void *self);

    mpv_handle *m_mpv = nullptr;
    QObject *m_context; // outlives the handle (it owns it)
    EventHandler m_onEvent;
    std::atomic_bool m_drainQueued{false};
};

// A number as libmpv reads it in an option or property value.
QByteArray mpvNumber(double value);

} // namespace wf
