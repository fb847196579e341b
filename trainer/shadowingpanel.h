#pragma once
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/datatree.h"
#include "core/capture/voicerecorder.h"
#include "core/shadowing/pitchanalyser.h"
#include "ui/skin/skinnedpanel.h"

class QLabel;
class QShortcut;

namespace wf {

class AnswerWriter;
class ButtonEx;
class Player;
class ReadingArea;
class ShadowingView;

// Shadowing in follow-reading (跟读录音): after each clip the reading holds, the learner's voice is
// recorded for the clip's length and a margin, kept in the data tree, and compared with the clip by
// the pitch helper; the panel under the word list draws both (ShadowingView) with the similarity
// figure and the note of falls the model does not make, and the history keeps the figure. R records
// the current word again, P plays the last attempt back. Without an input to record from, the panel
// says why once for each take and the reading goes on as without shadowing.
class ShadowingPanel : public SkinnedPanel
{
    Q_OBJECT
public:
    ShadowingPanel(ReadingArea &area, Player &player, const DataTree &tree, AnswerWriter *answers,
                   std::function<QString()> courseKey, QWidget *parent);
    ~ShadowingPanel() override;

    // Shadowing on: the panel shows under the word list and follow-reading holds after each clip.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // The keys R and P work only where the word list is in use.
    void setKeysEnabled(bool enabled);
    // The voice comes from `input` from now on (tests; the desktop's default input otherwise).
    void setVoiceInput(std::unique_ptr<VoiceInput> input);
    PitchAnalyser &analyser() { return m_analyser; }

    QList<QWidget *> tabControls() const;
    void recordAgain(); // R: the current word's attempt again, now
    void playBack();    // P: the last attempt

    std::optional<int> figure() const { return m_figure; }
    QString figureText() const;
    QString note() const;
    QString lastAttemptFile() const { return m_attemptFile; }
    bool recording() const { return m_recorder && m_recorder->recording(); }
    ShadowingView *view() const { return m_view; }
    // Milliseconds from the end of the last recording to its figure on screen.
    qint64 lastFigureMs() const { return m_figureMs; }

signals:
    void figureShown(); // an attempt's figure (or why there is none) is on screen
    void problem(const QString &message);

private:
    struct Take
    {
        QString word, reading, recording; // the word (jp), its reading, the model's recording file
        QString course;                   // the key of the word's own course
        double from = 0, to = 0;
        bool holdsReading = false; // the reading loop waits for this take
        std::optional<int> accent; // the accent the course keeps with the word, if any
    };
    void buildControls();
    void connectRecorder();
    void startTake(bool holdsReading);
    void takeFinished(const VoiceTake &take);
    void analysed(quint64 request, const ShadowingAnalysis &analysis);
    void analysisFailed(quint64 request, const QString &message);
    void showNote(const QString &text);
    void keepInHistory(); // the last attempt, through the write queue

    ReadingArea &m_area;
    Player &m_player;
    DataTree m_tree;
    AnswerWriter *m_answers;
    std::function<QString()> m_courseKey;
    std::unique_ptr<VoiceRecorder> m_recorder;
    PitchAnalyser m_analyser;
    ShadowingView *m_view = nullptr;
    QLabel *m_figureLabel = nullptr;
    QLabel *m_noteLabel = nullptr;
    ButtonEx *m_again = nullptr;
    ButtonEx *m_playBack = nullptr;
    QShortcut *m_againKey = nullptr;
    QShortcut *m_playKey = nullptr;

    bool m_on = false;
    Take m_take;
    quint64 m_modelRequest = 0, m_attemptRequest = 0;
    QString m_attemptFile;  // the last attempt's file
    double m_attemptSeconds = 0;
    qint64 m_attemptAt = 0; // Unix seconds
    QString m_attemptName;
    std::optional<int> m_figure;
    QElapsedTimer m_sinceRecorded;
    qint64 m_figureMs = -1;
};

} // namespace wf
