#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "core/media/clippoll.h"
#include "core/base/datatree.h"
#include "core/media/effects.h"

class QTimer;

namespace wf {

class Player;

// The list a reading loop reads: the trainer's word list or the mini reader's. Rows are 1-based.
class ReadingList
{
public:
    virtual ~ReadingList() = default;

    struct Row
    {
        QString sound; // recording name: music/<sound>.mp3
        QString start; // clip marks as stored (text, seconds)
        QString end;
        QString problem; // why the row could not be read; it is said instead of playing
    };

    virtual int rowCount() const = 0;
    virtual Row row(int row) const = 0;
    // Selects the row, scrolls it into view and shows its texts (`xiantext`).
    virtual void showRow(int row) = 0;
    // Gives the keyboard focus to the list; may fail silently.
    virtual void focusList() {}
};

// Word after word reading of a list: each word is played `cishu` times, each play followed by a
// pause of `miao` + 1 ticks of 500 ms; in continuous follow-reading (`gendu`) the next row follows
// after the last play of a word, up to the last row. The window drives it with two timers: the end
// poll (`wmptime`, pollTick) and the pause timer (`jishitime`, pauseTick); the loop says when each
// must run through pollTimerChanged / pauseTimerChanged (ReadingTimers does that wiring).
//
// Every command that stops the player also switches the end poll off, so a clip that another part
// of the window plays on the same player can never start a reading pause.
class ReadingLoop : public QObject
{
    Q_OBJECT
public:
    // What differs between the trainer's loop and the mini reader's.
    struct Style
    {
        int pollPeriodMs = 15;         // `wmptime`
        bool pauseOnEveryPlay = false; // pause the player between open and seek on every play, not only on a click
        std::optional<Effect> startEffect; // played by startReading() after the click sound
    };
    static Style trainerStyle() { return {15, false, std::nullopt}; }
    static Style readerStyle() { return {20, true, Effect::Clique}; }
    static constexpr int PausePeriodMs = 500; // `jishitime`

    // A step of a setter, as its two buttons give it: `cishubtn(1)` / `miaoshubtn(1)` raise the
    // number, `cishubtn(2)` / `miaoshubtn(2)` lower it.
    enum class Step { Up = 1, Down = 2 };
    Q_ENUM(Step)

    ReadingLoop(Player &player, DataTree tree, Effects *effects, Style style, QObject *parent = nullptr);

    void setList(ReadingList *list) { m_list = list; }
    const Style &style() const { return m_style; }

    // Run state.
    int cishu() const { return m_cishu; }           // plays of each word
    int miao() const { return m_miao; }             // pause setting: the pause lasts miao + 1 ticks
    int playedtimes() const { return m_playedtimes; }
    int curword() const { return m_curword; }       // current row, 1-based
    bool gendu() const { return m_gendu; }          // continuous follow-reading on
    int pausetick() const { return m_pausetick; }
    double clipstart() const { return m_clipstart; }
    double clipend() const { return m_clipend; }
    bool pollOn() const { return m_poll.isOn(); }
    bool pauseOn() const { return m_pauseOn; }
    void setCishu(int value) { m_cishu = value; }
    void setMiao(int value) { m_miao = value; }

    // The setters (`cishubtn`, `miaoshubtn`): Up raises the number read from the holder box unless
    // it is above 15, Down lowers it unless it is 1 or less. A changed number becomes cishu / miao
    // and is returned, for the window to write back into its box; nullopt when nothing changes
    // (also for text that is not a number). Takes effect at the next pause tick.
    std::optional<int> stepCishu(Step step, const QString &holderText);
    std::optional<int> stepMiao(Step step, const QString &holderText);
    std::optional<int> stepCishu(Step step) { return stepCishu(step, QString::number(m_cishu)); }
    std::optional<int> stepMiao(Step step) { return stepMiao(step, QString::number(m_miao)); }
    static std::optional<int> stepSetting(Step step, const QString &holderText);
    // The values the setters reach, and a number typed into a setter's box: one within that range
    // is the new value, anything else (empty, 0, 17 …) is not.
    static constexpr int MinSetting = 1;
    static constexpr int MaxSetting = 16;
    static std::optional<int> typedSetting(const QString &text);

    // A click on a row (or the mini reader's Up/Down while stopped): reads that row `cishu` times
    // and stops; follow-reading is switched off. A pause that is running goes on counting.
    void clickRow(int row);
    // Up and Down of the mini reader, from the selected row: while stopped each press (and each
    // automatic repeat) shows the row `step` rows away, staying at the first or last row, and the
    // final release reads the row then selected like a click. While reading, or on an empty list,
    // both do nothing.
    void stepSelection(int selected, int step);
    void stepReleased(int selected);
    // Continuous follow-reading from row 1 (`xuanxiang(1)`): click sound, then every row in turn.
    void startReading();
    // Listen mode (`xuanxiang(2)`), also the common part of every reading-mode button: click sound,
    // follow-reading off, pause timer off, player stopped, end poll off.
    void stop();
    // The same without the click sound: for a course change, exit and the like.
    void halt();
    // A new list was loaded: halts, makes row 1 current and shows it (when there is one).
    void restart();

    // Shadowing (跟读录音): while on, a clip of continuous follow-reading that ends holds the
    // reading there (no pause runs) and clipHeld() says so, for the learner to say the clip after
    // it; resumeAfterHold() then goes on with the pause as after any play. A command that stops
    // the reading (stop, halt, restart, startReading) or a click on a row ends a hold, saying
    // holdDropped(); switching shadowing off during a hold goes on as resumeAfterHold() does.
    void setHoldAfterClip(bool on);
    bool holdAfterClip() const { return m_holdAfterClip; }
    bool holding() const { return m_holding; }
    void resumeAfterHold();

    // Timer ticks.
    void pollTick();  // `wmptime`
    void pauseTick(); // `jishitime`

signals:
    void pollTimerChanged(bool on);  // on: (re)start the end poll with style().pollPeriodMs
    void pauseTimerChanged(bool on); // on: (re)start the pause timer with PausePeriodMs
    void problem(const QString &message); // the loop's clip could not be played; the reading goes on
    void listEnded(); // continuous follow-reading read the last row: the reading rests there
    void clipHeld();     // a clip ended and the reading holds for shadowing (curword, clipstart, clipend)
    void holdDropped();  // the hold ended without resumeAfterHold()

private:
    void showRow(int row);
    void wmpplay(bool pauseAfterOpen);
    void tytplay();
    void genduplay();
    void setPause(bool on);
    void stopPoll();
    void effect(Effect effect);
    void dropHold();

    Player &m_player;
    DataTree m_tree;
    Effects *m_effects;
    Style m_style;
    ReadingList *m_list = nullptr;
    ClipPoll m_poll;

    int m_cishu = 1;
    int m_miao = 1;
    int m_playedtimes = 1;
    int m_curword = 1;
    bool m_gendu = false;
    int m_pausetick = 0;
    double m_clipstart = 0;
    double m_clipend = 0;
    bool m_pauseOn = false;
    bool m_failureReported = false;
    bool m_holdAfterClip = false;
    bool m_holding = false;
};

// Runs a reading loop on two QTimers, switched as the loop asks.
class ReadingTimers : public QObject
{
    Q_OBJECT
public:
    // A child of `loop`.
    explicit ReadingTimers(ReadingLoop &loop);

    QTimer *pollTimer() const { return m_poll; }   // `wmptime`
    QTimer *pauseTimer() const { return m_pause; } // `jishitime`

private:
    QTimer *m_poll;
    QTimer *m_pause;
};

} // namespace wf
