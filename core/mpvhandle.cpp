/*
 * Runs one libmpv client for sound: the constructor sets the options and starts it, command()
 * queues requests, and events come back through wakeup() and drain(). wakeup() may run on a thread
 * of libmpv, so it does no more than post drain() to the context's thread, where the handler runs.
 * If libmpv cannot be created or started, m_mpv is null and command() and drain() do nothing.
 */
#include "core/mpvhandle.h"

#include <QMetaObject>
#include <QtGlobal>

#include <clocale>
#include <mpv/client.h>
#include <vector>

namespace wf {

MpvOptions MpvOptions::fromEnvironment()
{
    MpvOptions options;
    options.audioOutput = qEnvironmentVariable("WORDFERN_AO");
    return options;
}

QByteArray mpvNumber(double value)
{
    // Fixed notation with a decimal point in every locale: 1.5 becomes 1.500000.
    return QByteArray::number(value, 'f', 6);
}

MpvHandle::MpvHandle(QObject *context, const MpvOptions &audio,
                     std::initializer_list<std::pair<const char *, const char *>> options, EventHandler onEvent)
    : m_context(context)
    , m_onEvent(std::move(onEvent))
{
    // libmpv refuses to start unless numbers are read and written in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv)
        return;
    auto option = [this](const char *name, const QByteArray &value) {
        mpv_set_option_string(m_mpv, name, value.constData());
    };
    option("config", "no");
    option("terminal", "no");
    option("load-scripts", "no");
    option("ytdl", "no");
    option("input-default-bindings", "no");
    option("vid", "no");
    option("video", "no");
    option("audio-display", "no");
    // Keeps libmpv running with no file loaded, so that it waits for the next loadfile instead of
    // quitting.
    option("idle", "yes");
    option("audio-fallback-to-null", "yes");
    if (!audio.audioOutput.isEmpty())
        option("ao", audio.audioOutput.toUtf8());
    if (!audio.pcmFile.isEmpty()) {
        option("ao-pcm-file", audio.pcmFile.toUtf8());
        option("ao-pcm-waveheader", "no");
        option("ao-pcm-append", "yes");
    }
    // A later value for the same name replaces an earlier one, so these overrule the common
    // options and audio.extra overrules both.
    for (const auto &[name, value] : options)
        option(name, value);
    for (const auto &[name, value] : audio.extra)
        option(name.constData(), value);
    if (mpv_initialize(m_mpv) < 0) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_set_wakeup_callback(m_mpv, &MpvHandle::wakeup, this);
}

MpvHandle::~MpvHandle()
{
    if (!m_mpv)
        return;
    // After this returns libmpv calls no wake-up any more; a drain already queued is dropped with
    // the context object.
    mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    mpv_terminate_destroy(m_mpv);
}

void MpvHandle::wakeup(void *self)
{
    auto *handle = static_cast<MpvHandle *>(self);
    // A burst of wake-ups queues a single drain: whoever finds the flag already set leaves the
    // work to the call under way.
    if (handle->m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(handle->m_context, [handle] { handle->drain(); }, Qt::QueuedConnection);
}

void MpvHandle::drain()
{
    // Cleared before the events are read: a wake-up during the loop then queues another drain.
    // Clearing it afterwards could lose that wake-up and leave an event waiting.
    m_drainQueued = false;
    if (!m_mpv)
        return;
    for (;;) {
        // Timeout 0 polls without blocking. The event is valid until the next mpv_wait_event call,
        // so a handler must copy what it wants to keep.
        mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (m_onEvent)
            m_onEvent(*event);
    }
}

void MpvHandle::command(std::initializer_list<QByteArray> args, quint64 reply)
{
    if (!m_mpv)
        return;
    std::vector<const char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    // libmpv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    mpv_command_async(m_mpv, reply, argv.data());
}

} // namespace wf
