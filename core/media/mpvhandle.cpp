#include "core/media/mpvhandle.h"
#include "core/media/mpvlibrary.h"

#include <QMetaObject>
#include <algorithm>
#include <vector>
#include <QtGlobal>

#include <clocale>
#include <mpv/client.h>

namespace wf {

namespace {

bool startsHeld = false;
std::vector<MpvHandle *> heldHandles; // asked to start while starts were held

} // namespace

void MpvHandle::holdStarts()
{
    startsHeld = true;
}

void MpvHandle::releaseStarts()
{
    startsHeld = false;
    std::vector<MpvHandle *> waiting;
    waiting.swap(heldHandles);
    for (MpvHandle *handle : waiting)
        handle->start();
}

MpvOptions MpvOptions::fromEnvironment()
{
    MpvOptions options;
    options.audioOutput = qEnvironmentVariable("WORDFERN_AO");
    return options;
}

QByteArray mpvNumber(double value)
{
    return QByteArray::number(value, 'f', 6);
}

MpvHandle::MpvHandle(QObject *context, const MpvOptions &audio,
                     std::initializer_list<std::pair<const char *, const char *>> options, EventHandler onEvent,
                     std::function<void()> onUnavailable)
    : m_context(context)
    , m_onEvent(std::move(onEvent))
    , m_onUnavailable(std::move(onUnavailable))
{
    auto option = [this](const char *name, const QByteArray &value) { m_options.emplace_back(name, value); };
    option("config", "no");
    option("terminal", "no");
    option("input-default-bindings", "no");
    option("input-builtin-bindings", "no");
    // None of libmpv's built-in scripts: each would start a script thread in every handle.
    option("load-scripts", "no");
    option("ytdl", "no");
    option("osc", "no");
    option("load-stats-overlay", "no");
    option("load-osd-console", "no");
    option("load-console", "no");
    option("load-auto-profiles", "no");
    option("load-select", "no");
    option("load-commands", "no");
    option("load-context-menu", "no");
    option("load-positioning", "no");
    option("osd-level", "0");
    option("vid", "no");
    option("video", "no");
    option("audio-display", "no");
    option("sub-auto", "no");
    option("cover-art-auto", "no");
    // Clips are read from the recording as they play: no cache of the whole file (libmpv would
    // read a recording on a network share wholly into memory), a small read-ahead, no back buffer.
    option("cache", "no");
    option("demuxer-max-bytes", "2MiB");
    option("demuxer-max-back-bytes", "0");
    option("idle", "yes");
    option("audio-fallback-to-null", "yes");
    option("ao", audio.audioOutput.isEmpty() ? MpvOptions::defaultAudioOutputs() : audio.audioOutput.toUtf8());
    if (!audio.pcmFile.isEmpty()) {
        option("ao-pcm-file", audio.pcmFile.toUtf8());
        option("ao-pcm-waveheader", "no");
        option("ao-pcm-append", "yes");
    }
    for (const auto &[name, value] : options)
        option(name, value);
    for (const auto &[name, value] : audio.extra)
        option(name.constData(), value);
}

MpvHandle::~MpvHandle()
{
    std::erase(heldHandles, this);
    if (m_starting.valid()) { // started meanwhile: its adoption (queued) is dropped with the context
        const Started started = m_starting.get();
        if (started.mpv)
            MpvLibrary::api()->terminate_destroy(started.mpv);
    }
    if (!m_mpv)
        return;
    // After this returns libmpv calls no wake-up any more; a drain already queued is dropped with
    // the context object.
    const MpvApi *api = MpvLibrary::api();
    api->set_wakeup_callback(m_mpv, nullptr, nullptr);
    // On quitting, libmpv plays out the sound its audio output still holds unless playback is
    // paused; the program would linger that long after its window is gone. An option set on a
    // running handle applies at once.
    api->set_option_string(m_mpv, "pause", "yes");
    api->terminate_destroy(m_mpv);
}

// On the worker thread.
MpvHandle::Started MpvHandle::create(const std::vector<std::pair<QByteArray, QByteArray>> &options)
{
    const MpvApi *api = MpvLibrary::api();
    if (!api)
        return {nullptr, MpvLibrary::problem()};
    mpv_handle *mpv = api->create();
    if (!mpv)
        return {nullptr, QStringLiteral("无法启动声音播放（libmpv），程序将不发声运行。")};
    for (const auto &[name, value] : options)
        api->set_option_string(mpv, name.constData(), value.constData()); // unknown to this libmpv: skipped
    if (const int error = api->initialize(mpv); error < 0) {
        api->terminate_destroy(mpv);
        return {nullptr, QStringLiteral("无法启动声音播放（libmpv：%1），程序将不发声运行。")
                             .arg(QString::fromUtf8(api->error_string(error)))};
    }
    return {mpv, {}};
}

void MpvHandle::start()
{
    if (m_mpv || m_unavailable || m_starting.valid())
        return;
    if (startsHeld) {
        if (std::find(heldHandles.begin(), heldHandles.end(), this) == heldHandles.end())
            heldHandles.push_back(this);
        return;
    }
    // libmpv refuses to start unless numbers are read and written in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    MpvLibrary::preload();
    m_starting = std::async(std::launch::async, [this, options = m_options] {
        Started started = create(options);
        QMetaObject::invokeMethod(m_context, [this] { adopt(); }, Qt::QueuedConnection);
        return started;
    });
}

void MpvHandle::adopt()
{
    if (!m_starting.valid())
        return;
    const Started started = m_starting.get();
    m_mpv = started.mpv;
    std::vector<Setup> waiting;
    waiting.swap(m_waiting);
    if (!m_mpv) {
        m_unavailable = true;
        m_problem = started.problem;
        if (m_onUnavailable)
            m_onUnavailable();
        return;
    }
    MpvLibrary::api()->set_wakeup_callback(m_mpv, &MpvHandle::wakeup, this);
    for (const Setup &setup : waiting)
        setup(m_mpv);
}

void MpvHandle::whenRunning(Setup setup)
{
    if (m_mpv)
        setup(m_mpv);
    else if (!m_unavailable)
        m_waiting.push_back(std::move(setup));
}

void MpvHandle::observe(quint64 id, const char *property, int format)
{
    whenRunning([id, property, format](mpv_handle *mpv) {
        MpvLibrary::api()->observe_property(mpv, id, property, mpv_format(format));
    });
}

void MpvHandle::getAsync(quint64 id, const char *property, int format)
{
    if (m_mpv)
        MpvLibrary::api()->get_property_async(m_mpv, id, property, mpv_format(format));
}

QString MpvHandle::errorString(int error)
{
    const MpvApi *api = MpvLibrary::isReady() ? MpvLibrary::api() : nullptr;
    return api ? QString::fromUtf8(api->error_string(error)) : QString::number(error);
}

void MpvHandle::wakeup(void *self)
{
    auto *handle = static_cast<MpvHandle *>(self);
    if (handle->m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(handle->m_context, [handle] { handle->drain(); }, Qt::QueuedConnection);
}

void MpvHandle::drain()
{
    m_drainQueued = false;
    if (!m_mpv)
        return;
    const MpvApi *api = MpvLibrary::api();
    for (;;) {
        mpv_event *event = api->wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (m_onEvent)
            m_onEvent(*event);
    }
}

void MpvHandle::request(std::initializer_list<QByteArray> args, quint64 reply, bool startIt)
{
    if (m_unavailable)
        return;
    if (startIt)
        start();
    std::vector<QByteArray> copy(args);
    whenRunning([copy = std::move(copy), reply](mpv_handle *mpv) {
        std::vector<const char *> argv;
        argv.reserve(copy.size() + 1);
        for (const QByteArray &arg : copy)
            argv.push_back(arg.constData());
        argv.push_back(nullptr);
        MpvLibrary::api()->command_async(mpv, reply, argv.data());
    });
}

} // namespace wf
