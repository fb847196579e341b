/*
 * Reads a list aloud row by row, with repeats and pauses, as a state machine driven by two timers.
 * wmpplay() starts a clip and the end poll; when pollTick() finds the clip over, it starts the
 * pause or, for shadowing, a hold. pauseTick() counts the pause and then replays the row, moves to
 * the next one or stops. The loop owns no timers: it signals when each should run, and
 * ReadingTimers turns that into QTimer calls. A list must be set before anything can be read.
 */
#include "core/exercise/readingloop.h"
#include "core/media/clip.h"
#include "core/media/effects.h"
#include "core/media/player.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace wf {

ReadingLoop::ReadingLoop(Player &player, DataTree tree, Effects *effects, Style style, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_tree(std::move(tree))
    , m_effects(effects)
    , m_style(style)
    , m_poll(player)
{
    // Only a failure of the loop's own clip is reported: the exercises play on the same player.
    connect(&m_player, &Player::problem, this, [this](const QString &message) {
        // The poll is on only for a clip of the loop, so it tells whose failure this is. The flag
        // mutes the player when wmpplay() has already given a reason.
        if (m_poll.isOn() && !m_failureReported)
            emit problem(message);
    });
}

std::optional<int> ReadingLoop::stepSetting(Step step, const QString &holderText)
{
    bool ok = false;
    const int value = holderText.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    // Up turns 15 into 16 and leaves 16 alone; Down turns 2 into 1 and leaves 1 alone. A holder
    // above the range can still come down: 17 gives 16.
    if (step == Step::Up && value < MaxSetting)
        return value + 1;
    if (step == Step::Down && value > MinSetting)
        return value - 1;
    return std::nullopt;
}

std::optional<int> ReadingLoop::typedSetting(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < MinSetting || value > MaxSetting)
        return std::nullopt;
    return value;
}

std::optional<int> ReadingLoop::stepCishu(Step step, const QString &holderText)
{
    // The step starts from the text in the box, not from m_cishu, and the member changes only when
    // the step is valid.
    const auto value = stepSetting(step, holderText);
    if (value)
        m_cishu = *value;
    return value;
}

std::optional<int> ReadingLoop::stepMiao(Step step, const QString &holderText)
{
    const auto value = stepSetting(step, holderText);
    if (value)
        m_miao = *value;
    return value;
}

void ReadingLoop::effect(Effect effect)
{
    if (m_effects)
        m_effects->play(effect);
}

void ReadingLoop::setPause(bool on)
{
    m_pauseOn = on;
    emit pauseTimerChanged(on);
}

void ReadingLoop::stopPoll()
{
    if (!m_poll.isOn())
        return;
    m_poll.stop();
    emit pollTimerChanged(false);
}

void ReadingLoop::showRow(int row)
{
    if (m_list && row >= 1 && row <= m_list->rowCount())
        m_list->showRow(row);
}

void ReadingLoop::wmpplay(bool pauseAfterOpen)
{
    // With no row to read, player and poll are stopped together; a poll left on could start a
    // pause for a clip that is not playing.
    if (!m_list || m_curword < 1 || m_curword > m_list->rowCount()) {
        m_player.stop();
        stopPoll();
        return;
    }
    const ReadingList::Row row = m_list->row(m_curword);
    m_clipstart = markSeconds(row.start);
    m_clipend = markSeconds(row.end);
    // The poll is on before the player is told to play, so a failure reported at once counts as
    // the loop's own; a failed clip then ends on the next poll tick and the reading goes on.
    m_poll.start(m_clipend);
    emit pollTimerChanged(true);
    QString why = row.problem;
    // The row's own problem comes first as the reason; the recording is looked up only when there
    // is none.
    m_failureReported = !why.isEmpty() || !m_tree.recording(row.sound, &why);
    if (m_failureReported)
        emit problem(why); // says more than the player can
    playClip(m_player, m_tree, row.sound, m_clipstart, m_clipend, pauseAfterOpen || m_style.pauseOnEveryPlay);
    m_failureReported = false;
    m_list->focusList();
}

void ReadingLoop::clickRow(int row)
{
    if (!m_list || row < 1 || row > m_list->rowCount())
        return;
    dropHold();
    m_player.stop();
    m_curword = row;
    showRow(row);
    wmpplay(true);
    // Cleared so that pauseTick() stops after the last repeat instead of going on to the next row.
    m_gendu = false;
    m_playedtimes = 1;
}

void ReadingLoop::halt()
{
    dropHold();
    m_gendu = false;
    setPause(false);
    m_player.stop();
    stopPoll();
}

void ReadingLoop::stop()
{
    effect(Effect::Click);
    halt();
}

void ReadingLoop::startReading()
{
    // stop() ends any hold, pause and poll of an earlier reading. It also clears m_gendu, so the
    // flag must be set after it.
    stop();
    m_gendu = true;
    if (m_style.startEffect)
        effect(*m_style.startEffect);
    setPause(false);
    m_player.stop();
    m_curword = 1;
    m_playedtimes = 1;
    showRow(1);
    wmpplay(false);
}

void ReadingLoop::restart()
{
    halt();
    m_curword = 1;
    m_playedtimes = 1;
    showRow(1);
}

void ReadingLoop::tytplay()
{
    showRow(m_curword);
    wmpplay(false);
    setPause(false);
}

void ReadingLoop::genduplay()
{
    const bool ended = !m_list || m_curword >= m_list->rowCount();
    if (!ended) {
        ++m_curword;
        showRow(m_curword);
        wmpplay(false);
    }
    setPause(false);
    if (ended && m_gendu)
        emit listEnded();
}

void ReadingLoop::pollTick()
{
    if (m_poll.tick()) {
        emit pollTimerChanged(false);
        // Only follow-reading holds; a single clicked row goes straight to its pause.
        if (m_holdAfterClip && m_gendu) {
            m_holding = true;
            emit clipHeld();
        } else {
            setPause(true);
        }
    }
}

void ReadingLoop::setHoldAfterClip(bool on)
{
    m_holdAfterClip = on;
    if (!on)
        resumeAfterHold();
}

void ReadingLoop::resumeAfterHold()
{
    if (!m_holding)
        return;
    m_holding = false;
    setPause(true);
}

void ReadingLoop::dropHold()
{
    if (!m_holding)
        return;
    m_holding = false;
    emit holdDropped();
}

void ReadingLoop::pauseTick()
{
    if (!m_pauseOn)
        return;
    // With m_miao 1 the first tick only raises the count and the second acts, so the pause lasts
    // two ticks, about 1000 ms.
    if (m_pausetick < m_miao) {
        ++m_pausetick;
        return;
    }
    m_pausetick = 0;
    // With m_cishu 2, the first pause replays the row and raises the count to 2; the second moves
    // on and resets it to 1 for the next row.
    if (m_playedtimes < m_cishu) {
        tytplay();
        ++m_playedtimes;
    } else {
        if (m_gendu)
            genduplay();
        else
            setPause(false);
        m_playedtimes = 1;
    }
}

void ReadingLoop::stepSelection(int selected, int step)
{
    // An empty list must be kept out, because clamp needs a lower bound not above the upper one
    // and would get 1 and 0.
    if (m_gendu || !m_list || m_list->rowCount() == 0)
        return;
    m_list->showRow(std::clamp(selected + step, 1, m_list->rowCount()));
}

void ReadingLoop::stepReleased(int selected)
{
    if (m_gendu || !m_list || m_list->rowCount() == 0)
        return;
    clickRow(selected);
}

ReadingTimers::ReadingTimers(ReadingLoop &loop)
    : QObject(&loop)
    , m_poll(new QTimer(this))
    , m_pause(new QTimer(this))
{
    m_poll->setInterval(loop.style().pollPeriodMs);
    m_pause->setInterval(ReadingLoop::PausePeriodMs);
    connect(m_poll, &QTimer::timeout, &loop, &ReadingLoop::pollTick);
    connect(m_pause, &QTimer::timeout, &loop, &ReadingLoop::pauseTick);
    // start() on a running QTimer restarts its interval, so a new clip or pause is timed from its
    // own beginning.
    connect(&loop, &ReadingLoop::pollTimerChanged, this, [this](bool on) { on ? m_poll->start() : m_poll->stop(); });
    connect(&loop, &ReadingLoop::pauseTimerChanged, this, [this](bool on) { on ? m_pause->start() : m_pause->stop(); });
}

} // namespace wf
