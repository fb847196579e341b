/*
 * Connects the practice, game, dictation and review panels to two runs, a QuestionEngine and a
 * Dictation, which share one ExerciseShared with the counts, the timers and the current run. An
 * answer becomes a review in the history, through the write queue when there is one and directly
 * otherwise. A run handed in opens the results window; closing that resets the counts and returns
 * the keyboard to the visible panel, or goes back to today's review. The enter methods show their
 * own panel without hiding the others, so hidePanels() has to come first.
 */
#include "trainer/exercises.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>

#include "core/daily/answerreviews.h"
#include "core/daily/dailyreview.h"
#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/exercise/dictation.h"
#include "core/history/history.h"
#include "core/db/lessondb.h"
#include "core/media/player.h"
#include "core/exercise/questionengine.h"
#include "core/exercise/scoring.h"
#include "trainer/dictationpanel.h"
#include "trainer/gamepanel.h"
#include "trainer/historywindow.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "trainer/reviewpanel.h"

namespace wf {

// The engine and the dictation are built on *m_shared, so it must exist before them. What decides
// this is the order of the members in the header, not the order of this list.
Exercises::Exercises(const TrainerContext &ctx, QWidget *host, const QRect &panelPlace)
    : m_ctx(ctx)
    , m_host(host)
    , m_panelPlace(panelPlace)
    , m_shared(std::make_unique<ExerciseShared>(ctx.tree, ctx.player, ctx.effects))
    , m_engine(std::make_unique<QuestionEngine>(*m_shared, ctx.practice, ctx.courseKey))
    , m_dictation(std::make_unique<Dictation>(*m_shared, ctx.words, ctx.courseKey))
    , m_daily(std::make_unique<DailyReview>(ctx.tree, ctx.words, ctx.practice))
    , m_reviews(std::make_unique<AnswerReviews>(ctx.tree.historyDatabase(), ctx.words))
{
    // The panels are children of the host and may outlive this: they hold the engine and the
    // dictation only through connections made with this as the context, so none of them calls
    // in after this is gone.
    m_timers = new ExerciseTimers(*m_shared);
    connect(m_shared.get(), &ExerciseShared::problem, this, &Exercises::showProblem);
    if (ctx.player) {
        // A clip of an exercise that cannot play is said; the reading of the word list says its own.
        connect(ctx.player, &Player::problem, this, [this](const QString &message) {
            // The player's problems are shown here only while an exercise panel is on screen. The
            // first visible panel ends the loop, so a problem is told once.
            for (QWidget *panel : builtPanels()) {
                if (panel->isVisible())
                    return showProblem(message);
            }
        });
    }
    // Both runs lead to the same slot; openscore() asks m_shared->current() which of them was
    // handed in.
    connect(m_engine.get(), &QuestionEngine::submitted, this, &Exercises::openscore);
    connect(m_dictation.get(), &Dictation::submitted, this, &Exercises::openscore);
    connect(m_engine.get(), &ExerciseRun::answered, this, &Exercises::reviewAnswer);
    connect(m_dictation.get(), &ExerciseRun::answered, this, &Exercises::reviewAnswer);
    connect(m_engine.get(), &ExerciseRun::takenBack, this, &Exercises::takeBackReview);
    connect(m_dictation.get(), &ExerciseRun::takenBack, this, &Exercises::takeBackReview);
    if (ctx.answers)
        connect(ctx.answers, &AnswerWriter::historyWriteDone, this, &Exercises::reviewDone);
}

// Undoes what reviewAnswer() did for the same serial, by the same route: queued when there is an
// answer writer, otherwise at once. Only the direct route emits dueChanged() here; the queued one
// leaves that to reviewDone().
void Exercises::takeBackReview(qint64 serial)
{
    QString why;
    if (m_ctx.answers) {
        // Behind the review in the write queue, so that it is taken back after it is stored.
        const std::optional<Review> review = m_reviews->takeWritten(serial);
        // No written review is noted under this serial, so there is nothing to remove and nothing
        // to say.
        if (!review)
            return;
        // A ticket of 0 means the write was not queued, with the reason in why. Any other ticket
        // is kept so that reviewDone() recognises it.
        if (const quint64 ticket = m_ctx.answers->enqueueHistory(reviewTakeBackWrite(*review), &why))
            m_reviewTickets.insert(ticket);
        else
            showProblem(QStringLiteral("撤销的作答未能从复习记录中去掉：%1").arg(why));
        return;
    }
    if (m_reviews->takeBack(serial, &why))
        emit dueChanged();
    else
        showProblem(QStringLiteral("撤销的作答未能从复习记录中去掉：%1").arg(why));
}

void Exercises::reviewAnswer(const GivenAnswer &answer)
{
    if (m_ctx.answers) {
        // Through the write queue: the answer never waits on the history (another program may hold
        // its lock); reviewDone() tells how it went.
        const std::optional<Review> review = m_reviews->reviewOf(answer, QDateTime::currentSecsSinceEpoch());
        // An answer that yields no review ends here without a message.
        if (!review)
            return;
        QString why;
        if (const quint64 ticket = m_ctx.answers->enqueueHistory(reviewWrite(*review), &why)) {
            m_reviewTickets.insert(ticket);
            // Noted only once the write is queued: takeBackReview() looks the review up by this
            // serial and must not take back one that never went in.
            m_reviews->noteWritten(answer.serial, *review);
        } else
            showProblem(QStringLiteral("这次作答未能记为复习：%1").arg(why));
        return;
    }
    QString why, setAside;
    const bool kept = m_reviews->record(answer, QDateTime::currentSecsSinceEpoch(), &why, &setAside);
    // Checked apart from kept, so the move is told whether or not the review was then stored. The
    // path waits in m_historySetAside until openscore() passes it to the results.
    if (!setAside.isEmpty()) {
        m_historySetAside = setAside;
        showProblem(QStringLiteral("练习历史已损坏，原文件已改名为 %1 留存，新的练习历史从这里开始。")
                        .arg(QDir::toNativeSeparators(setAside)));
    }
    if (kept) {
        emit reviewed();
        emit dueChanged();
    }
    else if (answer.stored) // else the tip line says why the answer itself was not kept
        showProblem(QStringLiteral("这次作答未能记为复习：%1").arg(why));
}

// Finishes a write queued by reviewAnswer() or takeBackReview(). The signals wait until here
// because queueing alone has not changed the history yet.
void Exercises::reviewDone(quint64 ticket, bool stored, const QString &message)
{
    // A ticket that is not in the set belongs to no review queued here and is ignored.
    if (!m_reviewTickets.remove(ticket))
        return;
    // A message together with stored is news, not a failure. When the results window is not on
    // screen it waits in m_historyNews for the next openscore().
    if (stored && !message.isEmpty()) {
        // A damaged history was moved aside; the results window of this run says so too.
        if (m_results && m_results->isVisible())
            m_results->addNews(message);
        else
            m_historyNews = message;
        showProblem(message);
    }
    if (stored) {
        emit reviewed();
        emit dueChanged();
    } else {
        showProblem(QStringLiteral("这次作答未能记为复习：%1").arg(message));
    }
}

// Defined here, where the classes held by unique_ptr are complete. The header only declares them,
// and deleting them needs their definitions.
Exercises::~Exercises() = default;

QuestionEngine &Exercises::engine() { return *m_engine; }
Dictation &Exercises::dictation() { return *m_dictation; }

// Panels not asked for yet are null and left out, so a caller can loop over the result without
// building anything.
QList<QWidget *> Exercises::builtPanels() const
{
    QList<QWidget *> built;
    for (QWidget *panel : {static_cast<QWidget *>(m_practice), static_cast<QWidget *>(m_dictationPanel),
                           static_cast<QWidget *>(m_game), static_cast<QWidget *>(m_reviewPanel)}) {
        if (panel)
            built << panel;
    }
    return built;
}

// Emits panelBuilt() before it returns, so the caller's member, such as m_practice, is still null
// while directly connected slots run. Such a slot must use the panel it is given: calling
// practice() from there would build a second one.
template<typename Panel>
Panel *Exercises::placed(Panel *panel)
{
    panel->setGeometry(m_panelPlace);
    panel->hide();
    emit panelBuilt(panel);
    return panel;
}

PracticePanel *Exercises::practice()
{
    if (!m_practice)
        m_practice = placed(new PracticePanel(*m_engine, m_ctx.practice, m_ctx.tree,
                                              [this](const QString &message) { showProblem(message); }, m_host));
    return m_practice;
}

DictationPanel *Exercises::dictationView()
{
    if (!m_dictationPanel)
        m_dictationPanel = placed(new DictationPanel(*m_dictation, m_ctx.words, m_ctx.tree,
                                                     [this](const QString &message) { showProblem(message); }, m_host));
    return m_dictationPanel;
}

GamePanel *Exercises::game()
{
    if (!m_game) {
        m_game = placed(new GamePanel(*m_engine, m_ctx.practice, m_host));
        // Connected only when the panel is built; connecting on every call of game() would load
        // the set several times for one choice.
        connect(m_game, &GamePanel::typeChosen, this, [this](const QString &text) {
            // The title changes only for a known type, while the engine gets whatever text was
            // chosen.
            if (QuestionEngine::gameTypes().contains(text) && m_ctx.setTitle)
                m_ctx.setTitle(text);
            m_engine->chooseGameType(text);
        });
    }
    return m_game;
}

ReviewPanel *Exercises::reviewView()
{
    if (!m_reviewPanel) {
        m_reviewPanel = placed(new ReviewPanel(*m_daily, m_host));
        connect(m_reviewPanel, &ReviewPanel::startRequested, this, &Exercises::startReview);
        connect(m_reviewPanel, &ReviewPanel::newWordsRequested, this, [this] {
            QString why;
            // Three outcomes: no value is a failure with its reason in why, 0 means that the day's
            // limit is reached or no unpractised word is left, and a positive number shows the
            // review without a message.
            const std::optional<int> added = m_daily->addNewWords(m_ctx.courseKey ? m_ctx.courseKey() : QString(),
                                                                  QDateTime::currentSecsSinceEpoch(), &why);
            m_reviewPanel->showReview(!added ? QStringLiteral("无法加入新词：%1").arg(why)
                                      : *added == 0 ? QStringLiteral("今天的新词已达上限（%1 个），或者已没有从未练过的单词。").arg(m_daily->newPerDay())
                                                   : QString());
        });
        connect(m_reviewPanel, &ReviewPanel::retentionStepped, this, [this](int step) {
            QString why;
            // A step is one percentage point: at a retention of 0.90, step 1 asks for 0.91 and
            // step -1 for 0.89.
            const bool stored = m_daily->setRetention(m_daily->retention() + step / 100.0, QDateTime::currentSecsSinceEpoch(), &why);
            m_reviewPanel->showReview(stored ? QString() : QStringLiteral("记忆保持率未能保存：%1").arg(why));
            emit dueChanged();
        });
    }
    return m_reviewPanel;
}

DailyReview &Exercises::dailyReview()
{
    return *m_daily;
}

// Each entry works out what is due at the current time. If the reading fails, the panel is on
// screen already and shows the reason.
void Exercises::enterReview()
{
    reviewView()->show();
    m_reviewPanel->raise();
    QString why;
    const bool read = m_daily->refresh(QDateTime::currentSecsSinceEpoch(), &why);
    m_reviewPanel->showReview(read ? QString() : QStringLiteral("复习记录无法读取：%1").arg(why));
}

// Turns the due words into rows of the chosen exercise and hands them to the listener, the engine
// or the dictation. The early returns leave the review panel showing, so that its message can be
// read; it is hidden only when a run is about to start.
void Exercises::startReview(ReviewExercise exercise)
{
    if (m_daily->items().isEmpty()) {
        m_reviewPanel->showReview(QStringLiteral("今天没有要复习的单词。可以先点击『加入新词』。"));
        return;
    }
    QString why;
    const ReviewRows rows = m_daily->rows(exercise, &why);
    // The text in why tells the two empty cases apart: blank when the words have no question in
    // this exercise, filled when they could not be read.
    if (rows.rows.rowIds.empty()) {
        m_reviewPanel->showReview(why.isEmpty() ? QStringLiteral("要复习的单词在这个练习中都没有题目，请换一种复习方式。")
                                                : QStringLiteral("无法读取要复习的单词：%1").arg(why));
        return;
    }
    // Some words remain, so the missing ones are only mentioned in the tip line and the review
    // goes on.
    if (rows.missing > 0)
        showProblem(QStringLiteral("有 %1 个要复习的单词在这个练习中没有题目，没有列入。").arg(rows.missing));
    if (exercise == ReviewExercise::Listening) {
        emit listenRequested(rows.rows.rowIds);
        return;
    }
    m_reviewPanel->hide();
    // An exercise with a direction is a choice practice, one without is the dictation; listening
    // has already returned above.
    if (const std::optional<Direction> direction = reviewDirection(exercise)) {
        practice()->show();
        m_practice->raise();
        m_engine->setDirection(*direction);
        // Only hearing a word needs the practice's sound button. The game's stays off, as its
        // panel is not shown.
        m_engine->enableSoundButtons(*direction == Direction::SoundToWord, false);
        m_engine->review(rows.rows, ReviewCourseKey);
        m_practice->setFocus(Qt::OtherFocusReason);
    } else {
        dictationView()->show();
        m_dictationPanel->raise();
        m_dictationPanel->clearAnswer();
        m_dictation->review(rows.rows, ReviewCourseKey);
        m_dictationPanel->setFocus(Qt::OtherFocusReason);
    }
}

// Passing history() also creates the history store, so it exists from the first results window on.
// The connections are made once, together with the window.
ResultsWindow *Exercises::results()
{
    if (!m_results) {
        m_results = std::make_unique<ResultsWindow>(m_ctx.tree, m_ctx.effects, m_ctx.mainWindow, &history(), m_ctx.answers);
        m_results->hide();
        connect(m_results.get(), &ResultsWindow::problem, this, &Exercises::showProblem);
        connect(m_results.get(), &ResultsWindow::closed, this, &Exercises::resultsClosed);
        connect(m_results.get(), &ResultsWindow::historyRequested, this, [this] { openHistory(m_results.get()); });
        // A history window opened while the run waited in the queue shows it once it is there.
        connect(m_results.get(), &ResultsWindow::runStored, this, [this] {
            if (m_historyWindow && m_historyWindow->isVisible() && m_results->isVisible())
                openHistory(m_results.get());
        });
    }
    return m_results.get();
}

// Takes an enabled hand-in button as the sign that a run is going on. With 7 right and 3 wrong
// this gives 10; once the button is off it gives 0, whatever the counts still hold.
int Exercises::runAnswers() const
{
    const ExerciseRun *run = m_shared->current();
    if (!run || !run->runView().submitEnabled)
        return 0;
    return m_shared->rightcount() + m_shared->wrongcount();
}

void Exercises::handInRun()
{
    if (ExerciseRun *run = m_shared->current())
        run->submit();
}

// Goes over the panels already built, so leaving a mode does not build one.
void Exercises::hidePanels()
{
    for (QWidget *panel : builtPanels())
        panel->hide();
    m_engine->enableSoundButtons(false, false);
    m_shared->stopTimers();
}

void Exercises::enterPractice(Direction direction)
{
    practice()->show();
    m_practice->raise();
    m_engine->setDirection(direction);
    // Other directions keep the button as hidePanels() left it, off. One call sets both buttons,
    // so the game's present state is passed through unchanged.
    if (direction == Direction::SoundToWord)
        m_engine->enableSoundButtons(true, m_engine->view().gameSoundEnabled);
    m_engine->loadQuestions();
}

void Exercises::enterDictation()
{
    dictationView()->show();
    m_dictationPanel->raise();
    // A new load starts a new run (perhaps of another course): nothing typed before stays.
    m_dictationPanel->clearAnswer();
    m_dictation->load();
}

void Exercises::enterGame()
{
    game()->show();
    m_game->raise();
    // Sends the panel's own signal, so that entering the game and choosing a type share the
    // handler connected in game().
    emit m_game->typeChosen(m_game->chosenGameType());
}

void Exercises::openscore()
{
    const ExerciseRun *run = m_shared->current();
    // Without a current run the engine's set is used. The cast gives both branches one type, since
    // the current run may also be the dictation.
    ScoredSet set = (run ? *run : static_cast<const ExerciseRun &>(*m_engine)).scoredSet();
    set.writer = m_ctx.answers;
    results()->openScore(set, m_shared->rightcount(), m_shared->wrongcount(), recordRun(set), m_historySetAside);
    // Cleared once handed over, like m_historyNews below; otherwise the results of the next run
    // would repeat the notice.
    m_historySetAside.clear();
    if (!m_historyNews.isEmpty())
        results()->addNews(m_historyNews);
    m_historyNews.clear();
}

// The results window and the history window share this one store, made by whichever needs it
// first.
HistoryStore &Exercises::history()
{
    if (!m_history)
        m_history = std::make_unique<HistoryStore>(m_ctx.tree.historyDatabase());
    return *m_history;
}

HistoryRun Exercises::recordRun(const ScoredSet &set)
{
    // The results window reads the set's answers into the run and keeps it.
    HistoryRun run;
    // A run loaded from review rows goes under the fixed review key, as its words may come from
    // several courses. Other runs take the selected course, or empty strings when the context has
    // no function for it.
    const ExerciseRun *current = m_shared->current();
    if (current && current->rowsLoaded()) {
        run.courseKey = ReviewCourseKey;
        run.courseName = ReviewCourseName;
    } else {
        run.courseKey = m_ctx.courseKey ? m_ctx.courseKey() : QString();
        run.courseName = m_ctx.courseName ? m_ctx.courseName() : QString();
    }
    run.kind = set.kind;
    run.direction = set.direction;
    return run;
}

void Exercises::openHistory(QWidget *owner)
{
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<HistoryWindow>(history(), [this](const MissedWord &w) {
            m_shared->playClip(w.sound, w.start, w.end);
        }, m_ctx.tree);
        connect(m_historyWindow.get(), &HistoryWindow::problem, this, &Exercises::showProblem);
        connect(m_historyWindow.get(), &HistoryWindow::parametersChanged, this, &Exercises::dueChanged);
    }
    // From the results of a review run: the history of the review runs.
    const ExerciseRun *run = m_shared->current();
    // A current review run is not enough: opened from the main window, the history is still that
    // of the selected course.
    if (owner && owner == m_results.get() && run && run->rowsLoaded())
        m_historyWindow->showCourse(ReviewCourseKey, ReviewCourseName, owner);
    else
        m_historyWindow->showCourse(m_ctx.courseKey ? m_ctx.courseKey() : QString(),
                                    m_ctx.courseName ? m_ctx.courseName() : QString(), owner ? owner : m_ctx.mainWindow);
}

void Exercises::resultsClosed()
{
    // The counts are reset before the run is told, so whatever it then shows starts from the new
    // ones.
    m_shared->resetCounts();
    ExerciseRun *run = m_shared->current();
    (run ? *run : *m_engine).resultsClosed();
    if (run && run->rowsLoaded()) {
        // A review run ends on the review, with what is due now.
        hidePanels();
        // Builds the review panel if needed, so m_reviewPanel is set when it gets the focus below.
        enterReview();
        if (m_ctx.setTitle)
            m_ctx.setTitle(ReviewCourseName);
        m_reviewPanel->focusFirst();
        return;
    }
    // The next run starts with Enter: the keyboard is on the shown panel's 开始.
    for (ExercisePanel *panel : {static_cast<ExercisePanel *>(m_practice), static_cast<ExercisePanel *>(m_dictationPanel),
                                 static_cast<ExercisePanel *>(m_game)}) {
        if (panel && panel->isVisible())
            panel->focusStart();
    }
}

void Exercises::showProblem(const QString &message)
{
    // The tip function is optional; without one the message is dropped.
    if (m_ctx.showTip)
        m_ctx.showTip(message);
}

} // namespace wf
