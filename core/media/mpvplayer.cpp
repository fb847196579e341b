/*
 * Plays one stretch of a recording between a start and an end mark, as a state machine driven by
 * caller requests and libmpv events. A clip begins in startClip(), which seeks in the loaded file
 * or loads a new one; handleEvent() then moves it from Starting to Playing and on to Ended or
 * Failed. Because requests are asynchronous, answers may arrive after the caller has moved on, so
 * a generation number and libmpv's playlist entry id tell current events from stale ones. The file
 * stays loaded after a clip, which lets the next clip from it start with a seek.
 */
#include "core/media/mpvplayer.h"
#include "core/base/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <limits>
#include <mpv/client.h>

namespace wf {

namespace {

// Userdata of observed properties and of request replies (kind in the low 3 bits).
enum : quint64 { TimePos = 1, Pause = 2, IdleActive = 3 };
// Generation 5 with LoadReply travels as 5 * 8 + 1 = 41; handleEvent() splits it again with 41 >>
// 3 = 5 and 41 & 7 = 1.
enum Kind { LoadReply = 1, SeekReply = 2, DurationReply = 3 };

constexpr double kNoMark = std::numeric_limits<double>::infinity();

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads the id of the new playlist entry from loadfile's result map. It gives -1 when there is
// none, and handleEvent() then never marks the file as ready.
qint64 playlistEntry(const mpv_node &result)
{
    if (result.format != MPV_FORMAT_NODE_MAP)
        return -1;
    const mpv_node_list *map = result.u.list;
    for (int i = 0; i < map->num; ++i) {
        if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
            return map->values[i].u.int64;
    }
    return -1;
}

} // namespace

// Size and modification time are compared too, so a recording rewritten under the same path is
// loaded again. Until libmpv has reported the file loaded, nothing counts as the same.
bool MpvPlayer::Loaded::sameFile(const QString &other) const
{
    if (!ready || other != path)
        return false;
    const QFileInfo info(other);
    return info.size() == size && info.lastModified() == modified;
}

MpvPlayer::MpvPlayer(const MpvOptions &options, QObject *parent)
    : Player(parent)
    , m_end(kNoMark)
{
    m_mpv = std::make_unique<MpvHandle>(this, options,
        std::initializer_list<std::pair<const char *, const char *>>{
            {"keep-open", "yes"},             // a clip's end pauses the player; the file stays loaded
            {"hr-seek", "yes"},               // start exactly at the mark
            {"hr-seek-demuxer-offset", "0.3"}, // no garbage after a seek in a VBR file
            {"pause", "yes"},
        },
        [this](const mpv_event &event) { handleEvent(event); },
        [this] {
            // Only a clip that was asked for fails here; otherwise the next startClip() notices
            // the missing library itself.
            if (m_state == State::Starting || m_state == State::Playing)
                failUnavailable();
        });
    // Observing does not start libmpv: these requests wait in the handle until the first loadfile
    // command starts it.
    m_mpv->observe(TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_mpv->observe(Pause, "pause", MPV_FORMAT_FLAG);
    m_mpv->observe(IdleActive, "idle-active", MPV_FORMAT_FLAG);
}

MpvPlayer::~MpvPlayer() = default;

void MpvPlayer::stop()
{
    // A failed clip stays Failed, so position() keeps reporting infinity after a stop.
    if (m_state == State::Failed || m_state == State::Idle)
        return;
    // Taken before the state changes, because position() computes an ended clip's place from the
    // end mark.
    m_timePos = position();
    m_state = State::Idle;
    silence();
}

void MpvPlayer::open(const QString &path)
{
    if (m_state == State::Starting || m_state == State::Playing)
        silence();
    // Makes replies still under way for the previous clip stale.
    ++m_generation;
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_start = 0;
    m_end = kNoMark;
    m_seekWanted = true;
    m_state = State::Idle;
    m_timePos = 0;
    if (m_autoStart)
        play();
}

void MpvPlayer::pause()
{
    if (m_state == State::Playing) {
        // The state leaves Playing first: a pause reported by libmpv during Playing is taken for
        // the end of the clip.
        m_state = State::Paused;
        silence();
    } else if (m_state == State::Starting) {
        // Nothing has been heard yet, so there is no place to resume from; the next play() starts
        // again at the start mark.
        m_state = State::Idle;
        m_seekWanted = true;
        silence();
    }
}

void MpvPlayer::setPosition(double seconds)
{
    m_start = seconds;
    // For a paused clip this makes play() go through startClip() instead of resuming at the old
    // place.
    m_seekWanted = true;
    if (m_state == State::Playing || m_state == State::Starting)
        startClip();
}

void MpvPlayer::setEndMark(double seconds)
{
    m_end = seconds;
    if (m_state == State::Playing || m_state == State::Starting)
        m_mpv->set("end", mpvNumber(seconds));
}

void MpvPlayer::play()
{
    // Resuming only lifts the pause. A moved start mark, another path or a changed file needs a
    // full start.
    if (m_state == State::Paused && !m_seekWanted && m_loaded.sameFile(m_path)) {
        m_state = State::Playing;
        m_mpv->set("pause", "no");
        return;
    }
    if (m_state == State::Playing || m_state == State::Starting)
        return;
    startClip();
}

double MpvPlayer::position() const
{
    switch (m_state) {
    case State::Failed:
        return std::numeric_limits<double>::infinity();
    case State::Ended:
        // The last reported time can fall short of the mark: 2.96 with an end mark of 3.0 gives
        // 3.0. Without an end mark the result is infinity.
        return std::max(m_timePos, m_end);
    default:
        return m_timePos;
    }
}

void MpvPlayer::setAutoStart(bool on)
{
    m_autoStart = on;
}

void MpvPlayer::setVolume(int volume)
{
    m_mpv->set("volume", QByteArray::number(qBound(0, volume, 100)));
}

void MpvPlayer::startClip()
{
    ++m_generation;
    // Stays false until libmpv answers this clip's own load or seek, so a playback restart left
    // over from an earlier request cannot start it.
    m_fenced = false;
    m_seekWanted = false;
    const double start = std::max(0.0, m_start);
    m_timePos = start;
    if (m_mpv->isUnavailable())
        return failUnavailable();
    if (m_path.isEmpty())
        return fail(QStringLiteral("没有要播放的录音文件。"));
    // libmpv opens what it is given: a FIFO or a device would block its reader for good.
    bool missing = false;
    QString reason;
    if (!isRegularFile(m_path, &reason, &missing))
        return fail(missing ? QStringLiteral("找不到录音文件 %1。").arg(shown(m_path))
                            : QStringLiteral("录音无法播放：%1").arg(reason));
    const QFileInfo info(m_path);
    // With both marks at 4.0 the clip goes straight to Ended, without loading anything or emitting
    // a signal.
    if (m_end <= start) { // nothing between the marks to hear
        silence();
        m_state = State::Ended;
        return;
    }
    const QByteArray end = std::isinf(m_end) ? QByteArray("none") : mpvNumber(m_end);
    m_state = State::Starting;
    if (m_loaded.sameFile(m_path)) {
        // A negative duration means not known yet; the check is then made when the duration
        // arrives.
        if (m_loaded.duration >= 0 && start >= m_loaded.duration)
            return checkStartInside();
        m_mpv->set("end", end);
        m_mpv->command({"seek", mpvNumber(start), "absolute+exact"}, tag(SeekReply));
    } else {
        // Records size and time as they are at loading, for sameFile() to compare with later.
        m_loaded = Loaded{m_path, info.size(), info.lastModified()};
        m_loadGeneration = m_generation;
        ++m_loads;
        // The marks go along as options of this file, such as "start=1.500000,end=3.000000", so no
        // separate seek is needed.
        m_mpv->command({"loadfile", QFile::encodeName(m_path), "replace",
                        "start=" + mpvNumber(start) + ",end=" + end}, tag(LoadReply));
    }
    // Requests run in order, so the pause is lifted only after the load or seek has been issued.
    m_mpv->set("pause", "no");
}

// A start mark at or beyond the end of the recording has nothing to play: the clip fails.
void MpvPlayer::checkStartInside()
{
    // Ended is not excluded: a clip started beyond the recording's end may be over before its
    // duration is known.
    if (m_state == State::Failed || m_state == State::Idle || m_state == State::Paused)
        return;
    if (m_loaded.path != m_path || m_loaded.duration < 0 || std::max(0.0, m_start) < m_loaded.duration)
        return;
    fail(QStringLiteral("起点 %1 秒超出了录音 %2 的长度（%3 秒）。")
             .arg(m_start)
             .arg(shown(m_path))
             .arg(m_loaded.duration, 0, 'f', 1));
}

void MpvPlayer::fail(const QString &message)
{
    // The raised generation keeps a late reply from acting on the failed clip. The signal comes
    // last, so its receivers already find the state Failed.
    ++m_generation;
    m_state = State::Failed;
    silence();
    emit problem(message);
}

// Without libmpv every clip ends at once; the reason is said with the first one only.
void MpvPlayer::failUnavailable()
{
    // Shared by all players of the process, so a second player does not repeat the message.
    static bool told = false;
    if (!told) {
        told = true;
        return fail(m_mpv->problem());
    }
    ++m_generation;
    m_state = State::Failed;
}

void MpvPlayer::silence()
{
    m_mpv->set("pause", "yes");
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    const quint64 replyGeneration = event.reply_userdata >> 3;
    const int replyKind = int(event.reply_userdata & 7);
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        // Compared with the load's own generation, since open() may have raised the current one
        // meanwhile; the entry id is still needed to recognise this file's later events.
        if (replyKind == LoadReply && replyGeneration == m_loadGeneration && event.error >= 0)
            m_loaded.entry = playlistEntry(static_cast<mpv_event_command *>(event.data)->result);
        if (replyGeneration != m_generation || m_state != State::Starting)
            break;
        if (event.error < 0)
            fail(QStringLiteral("录音无法播放：%1（%2）").arg(MpvHandle::errorString(event.error), shown(m_path)));
        else
            m_fenced = true;
        break;
    case MPV_EVENT_START_FILE:
        m_currentEntry = static_cast<mpv_event_start_file *>(event.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_loaded.entry >= 0 && m_currentEntry == m_loaded.entry) {
            m_loaded.ready = true;
            // Tagged with the entry id instead of the generation: the duration belongs to the file
            // and stays valid for further clips from it.
            m_mpv->getAsync((quint64(m_loaded.entry) << 3) | DurationReply, "duration", MPV_FORMAT_DOUBLE);
        }
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto *property = static_cast<mpv_event_property *>(event.data);
        if (replyKind != DurationReply || qint64(replyGeneration) != m_loaded.entry || event.error < 0
            || property->format != MPV_FORMAT_DOUBLE)
            break;
        m_loaded.duration = *static_cast<double *>(property->data);
        checkStartInside();
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto *ended = static_cast<mpv_event_end_file *>(event.data);
        // Replacing a file also ends the old one; that event carries another entry id and must not
        // end the new clip.
        if (ended->playlist_entry_id != m_loaded.entry)
            break;
        m_loaded.ready = false;
        if (m_state != State::Starting && m_state != State::Playing)
            break;
        if (ended->reason == MPV_END_FILE_REASON_ERROR) {
            fail(QStringLiteral("录音无法播放：%1（%2）").arg(MpvHandle::errorString(ended->error), shown(m_path)));
        } else {
            m_state = State::Ended;
            emit clipEnded();
        }
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_state == State::Starting && m_fenced && m_currentEntry == m_loaded.entry) {
            m_state = State::Playing;
            emit clipStarted();
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<mpv_event_property *>(event.data);
        if (event.reply_userdata == TimePos) {
            // Times reported during Starting may belong to the place before the seek and would
            // overwrite the start position. Ended still accepts the final time.
            if (property->format == MPV_FORMAT_DOUBLE && (m_state == State::Playing || m_state == State::Ended))
                m_timePos = *static_cast<double *>(property->data);
        } else if (event.reply_userdata == Pause || event.reply_userdata == IdleActive) {
            // While a clip plays only libmpv itself pauses (keep-open) or goes idle: the clip ended.
            const bool on = property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data);
            if (on && m_state == State::Playing) {
                m_state = State::Ended;
                emit clipEnded();
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace wf
