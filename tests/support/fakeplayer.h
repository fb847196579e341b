#pragma once
#include "core/media/player.h"

#include <QStringList>
#include <limits>

namespace wf {

// A player for tests: it plays nothing; the test moves its position. It records every call as a
// line ("stop", "open <path>", "pause", "seek 3", "end 5", "play", "autostart 0", "volume 100").
class FakePlayer : public Player
{
    Q_OBJECT
public:
    using Player::Player;

    void stop() override { log(QStringLiteral("stop")); m_playing = false; }
    void open(const QString &path) override;
    void pause() override { log(QStringLiteral("pause")); m_playing = false; }
    void setPosition(double seconds) override;
    void setEndMark(double seconds) override { log(QStringLiteral("end %1").arg(seconds)); m_end = seconds; }
    void play() override;
    double position() const override { return m_failed ? std::numeric_limits<double>::infinity() : m_position; }
    void setAutoStart(bool on) override { log(QStringLiteral("autostart %1").arg(on ? 1 : 0)); }
    void setVolume(int volume) override { log(QStringLiteral("volume %1").arg(volume)); }

    // Test controls.
    void setPositionFromTest(double seconds) { m_position = seconds; }
    void moveToEndMark() { m_position = m_end; }
    // That path fails to play, for this reason (as libmpv would give it) when one is given.
    void failOpensOf(const QString &path, const QString &reason = {})
    {
        m_failingPath = path;
        m_failingReason = reason;
    }
    bool isPlaying() const { return m_playing; }
    QString openedPath() const { return m_path; }
    double endMark() const { return m_end; }
    QStringList calls;

private:
    void log(const QString &line) { calls << line; }

    QString m_path;
    QString m_failingPath;
    QString m_failingReason;
    double m_position = 0;
    double m_end = 0;
    bool m_playing = false;
    bool m_failed = false;
};

} // namespace wf
