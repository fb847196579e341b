#include "support/fakeplayer.h"

namespace wf {

void FakePlayer::open(const QString &path)
{
    log(QStringLiteral("open ") + path);
    m_path = path;
    m_playing = false;
    m_failed = false;
    m_position = 0;
}

void FakePlayer::setPosition(double seconds)
{
    log(QStringLiteral("seek %1").arg(seconds));
    m_position = seconds;
}

void FakePlayer::play()
{
    log(QStringLiteral("play"));
    if (m_path.isEmpty() || (!m_failingPath.isEmpty() && m_path == m_failingPath)) {
        m_failed = true;
        m_playing = false;
        emit problem(m_path.isEmpty()             ? QStringLiteral("没有录音文件。")
                     : m_failingReason.isEmpty() ? QStringLiteral("录音 %1 无法播放。").arg(m_path)
                                                 : QStringLiteral("录音无法播放：%1（%2）").arg(m_failingReason, m_path));
        return;
    }
    m_playing = true;
}

} // namespace wf
