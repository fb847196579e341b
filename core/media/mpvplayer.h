#pragma once
#include "core/media/mpvhandle.h"
#include "core/media/player.h"

#include <QDateTime>
#include <memory>

namespace wf {

// The lesson-clip player on libmpv; each main window owns one (`wmp`).
//
// play() loads the opened recording with the per-file options start= and end=, so libmpv itself
// starts the audio at the start mark (precise seek) and ends it at the end mark. When the same
// recording is still loaded and unchanged on disk, play() seeks in it instead of loading it again
// (the end mark is set on the loaded file), which is much faster and sounds the same.
//
// libmpv starts with the first clip (see MpvHandle); a clip asked for meanwhile waits for it.
// Without libmpv every clip fails at once, and only the first says why.
// Nothing here waits for libmpv: the position, the pause state and the end of a clip arrive as
// events on the owner's thread. position() reports:
//   - the start mark from play() until libmpv runs the clip's audio there;
//   - libmpv's playback position while the clip plays;
//   - at least the end mark once libmpv has ended the clip (at its end mark, or at the end of a
//     recording that is shorter than the end mark), so every end poll sees the end;
//   - +infinity once a clip failed, until the next open().
// A slot connected to the signals must not delete the player directly (use deleteLater()).
class MpvPlayer : public Player
{
    Q_OBJECT
public:
    explicit MpvPlayer(const MpvOptions &options = MpvOptions::fromEnvironment(), QObject *parent = nullptr);
    ~MpvPlayer() override;

    void stop() override;
    void open(const QString &path) override;
    void pause() override;
    void setPosition(double seconds) override;
    void setEndMark(double seconds) override;
    void play() override;
    double position() const override;
    void setAutoStart(bool on) override;
    void setVolume(int volume) override;

    bool isAvailable() const { return !m_mpv->isUnavailable(); } // libmpv not (yet) found missing
    int recordingLoads() const { return m_loads; }       // how often a recording was loaded (not sought)

signals:
    void clipStarted(); // libmpv runs the clip's audio from its start mark
    void clipEnded();   // libmpv ended the clip's audio by itself

private:
    enum class State { Idle, Starting, Playing, Paused, Ended, Failed };
    struct Loaded
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        qint64 entry = -1;          // libmpv's playlist entry of the load
        bool ready = false;         // libmpv has loaded it and it is still loaded
        double duration = -1;       // seconds; negative while unknown
        bool sameFile(const QString &other) const;
    };

    void startClip();
    void fail(const QString &message);
    void failUnavailable();
    void silence();
    void handleEvent(const mpv_event &event);
    void checkStartInside();
    quint64 tag(int kind) const { return (m_generation << 3) | quint64(kind); }

    std::unique_ptr<MpvHandle> m_mpv;
    QString m_path;
    double m_start = 0;
    double m_end = 0;
    bool m_seekWanted = true;
    bool m_autoStart = false;
    State m_state = State::Idle;
    quint64 m_generation = 0; // one per started clip: replies of older requests are ignored
    quint64 m_loadGeneration = 0; // the clip that loaded m_loaded
    bool m_fenced = false;    // libmpv has taken the requests of the current clip
    qint64 m_currentEntry = -1;
    double m_timePos = 0;
    Loaded m_loaded;
    int m_loads = 0;
};

} // namespace wf
