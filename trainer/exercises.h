#pragma once
#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <memory>

#include "core/exercise/exercisecodes.h"
#include "core/exercise/exerciserun.h"
#include "core/daily/reviewplan.h"
#include "core/exercise/scoring.h"
#include "trainer/trainercontext.h"

class QWidget;

namespace wf {

class AnswerReviews;
class DailyReview;
class Dictation;
class HistoryStore;
struct HistoryRun;
class HistoryWindow;
class DictationPanel;
class ExerciseShared;
class ExerciseTimers;
class GamePanel;
class PracticePanel;
class QuestionEngine;
class ResultsWindow;
class ReviewPanel;

// The exercises of the main window: the multiple-choice practice (`ceshipic`, the modes ChooseWord,
// ChooseMeaning and HearChooseWord), the dictation (`tingxiepic`, Dictation), the target-shooting
// game (`gamepic`, Game), today's review (`reviewpic`, Review) and the results window (`score`).
// It owns the four panels (children of `host`, hidden, sized by their skin
// descriptions; placed on the main window's content panel), the results window, the question
// engine, the dictation and the exercise timers `lxtime`, `txtime` and `playtime`. Each panel and
// the results window is built when first asked for (opening a mode or a test), so that the main
// window starts without them.
//
// The main window calls, for every mode button, hidePanels() first; then, for the exercise modes,
// sets the title and calls enterPractice(direction), enterDictation(), enterGame() or enterReview().
class Exercises : public QObject
{
    Q_OBJECT
public:
    // Does the main window's start-up steps that belong to the exercises: the practice and the
    // dictation at their initial state, the question list. The panels, once built, are children
    // of `host` at `panelPlace`.
    Exercises(const TrainerContext &ctx, QWidget *host, const QRect &panelPlace);
    ~Exercises() override;

    // The panels, each built on first use.
    PracticePanel *practice();       // ceshipic
    DictationPanel *dictationView(); // tingxiepic
    GamePanel *game();               // gamepic
    ReviewPanel *reviewView();       // reviewpic

    // Hides the four panels and disables `soundbtn` and `gmsoundbtn`. Also stops the exercise
    // timers, so that nothing of an exercise plays or advances behind another mode.
    void hidePanels();
    // The choice modes: shows ceshipic in a direction (SoundToWord enables `soundbtn`), loads the set (`xuanze`).
    void enterPractice(Direction direction);
    // Dictation: shows tingxiepic and loads the word set of the current course.
    void enterDictation();
    // Game: shows gamepic and acts as a choice of the game type shown in `gamecom`, which sets
    // the title to the type and loads its set.
    void enterGame();

    // Review, today's review: shows reviewpic with the words due now in every course.
    void enterReview();
    DailyReview &dailyReview();

    ResultsWindow *results(); // `score`, built hidden with its columns

    // The answers given in the run going on (not handed in yet); 0 when no run goes on.
    int runAnswers() const;
    // Hands that run in, as its hand-in button does: the results window comes.
    void handInRun();

    // The history of the current course's handed-in runs, above `owner` (the main window when null).
    void openHistory(QWidget *owner = nullptr);
    HistoryWindow *historyWindow() const { return m_historyWindow.get(); } // null until first opened

    // For tests and tools.
    QuestionEngine &engine();
    Dictation &dictation();

signals:
    // A review was written to the log: the words due may have changed.
    void reviewed();
    // The words due may have changed: a review was written or taken back, the desired retention
    // or the model's parameters changed.
    void dueChanged();
    // The review is to be listened to: the words of these rows of table study, in this order.
    void listenRequested(const std::vector<qint64> &rowIds);
    // A panel was built (its controls are in the host window from now on).
    void panelBuilt(QWidget *panel);

private:
    template<typename Panel>
    Panel *placed(Panel *panel);
public:
    QList<QWidget *> builtPanels() const;

private:
    void openscore();
    HistoryRun recordRun(const ScoredSet &set); // the run handed in, as the history names it
    HistoryStore &history();
    void resultsClosed();
    void startReview(ReviewExercise exercise);
    void showProblem(const QString &message);
    // Writes the review an answer makes of its word; the tip line says when it was not kept.
    void reviewAnswer(const GivenAnswer &answer);
    // Removes the review an answer taken back had written.
    void takeBackReview(qint64 serial);
    void reviewDone(quint64 ticket, bool stored, const QString &message);

    TrainerContext m_ctx;
    QWidget *m_host;
    QRect m_panelPlace;
    std::unique_ptr<ExerciseShared> m_shared;
    std::unique_ptr<QuestionEngine> m_engine;
    std::unique_ptr<Dictation> m_dictation;
    PracticePanel *m_practice = nullptr;
    DictationPanel *m_dictationPanel = nullptr;
    GamePanel *m_game = nullptr;
    ReviewPanel *m_reviewPanel = nullptr;
    std::unique_ptr<DailyReview> m_daily;
    std::unique_ptr<ResultsWindow> m_results; // a window of its own, made when first asked for
    ExerciseTimers *m_timers; // a child of m_shared
    std::unique_ptr<AnswerReviews> m_reviews;
    QString m_historySetAside; // where a review of this run moved a damaged history, for the results
    QSet<quint64> m_reviewTickets; // reviews waiting in the write queue
    QString m_historyNews;         // what the queue said of the history during this run (moved aside)
    std::unique_ptr<HistoryStore> m_history;         // opened on the first hand-in or view
    std::unique_ptr<HistoryWindow> m_historyWindow;  // made when first opened
};

} // namespace wf
