/*
 * Carries one shadowing attempt from recording to stored result. A clip held by the reading loop,
 * or the R key, leads to startTake, which gathers the word's data in m_take, requests the model's
 * contour if the clip is a new one and starts the recorder. takeFinished lets the reading go on,
 * saves the samples and requests the comparison. Answers arrive later by signal and are told apart
 * by request number: m_modelRequest for the model alone, m_attemptRequest for a comparison.
 */
#include "trainer/shadowingpanel.h"
#include "ui/widgets/accentmarks.h"

#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/media/clip.h"
#include "core/media/player.h"
#include "core/shadowing/attemptfile.h"
#include "trainer/readingarea.h"
#include "trainer/shadowingview.h"
#include "trainer/wordlistmodel.h"
#include "ui/skin/skincolours.h"
#include "ui/widgets/buttonex.h"

#include <QDateTime>
#include <QLabel>
#include <QShortcut>

namespace wf {

ShadowingPanel::ShadowingPanel(ReadingArea &area, Player &player, const DataTree &tree, AnswerWriter *answers,
                               std::function<QString()> courseKey, QWidget *parent)
    : SkinnedPanel(QStringLiteral("shadowpic"), parent)
    , m_area(area)
    , m_player(player)
    , m_tree(tree)
    , m_answers(answers)
    , m_courseKey(std::move(courseKey))
    , m_analyser(pitchHelperProgram(), this)
{
    setObjectName(QStringLiteral("shadowpic"));
    setAccessibleName(QStringLiteral("跟读录音"));
    buildControls();
    // Must follow buildControls, because it connects the recorder's level to m_view. It also
    // creates m_recorder, which setOn and the slots use without a null check.
    setVoiceInput(nullptr);
    connect(&m_analyser, &PitchAnalyser::analysed, this, &ShadowingPanel::analysed);
    connect(&m_analyser, &PitchAnalyser::failed, this, &ShadowingPanel::analysisFailed);
    ReadingLoop &loop = m_area.loop();
    connect(&loop, &ReadingLoop::clipHeld, this, [this] { startTake(true); });
    // Only a take the loop waits for is cancelled with its hold; one started by R goes on.
    connect(&loop, &ReadingLoop::holdDropped, this, [this] {
        if (m_take.holdsReading && m_recorder->recording())
            m_recorder->cancel();
    });
    hide();
}

// The reading area may be gone already when the main window ends; the recorder waits for its take.
ShadowingPanel::~ShadowingPanel() = default;

void ShadowingPanel::buildControls()
{
    m_view = new ShadowingView(this);
    m_view->setObjectName(QStringLiteral("shadowview"));
    placeControl(m_view);
    label(QStringLiteral("figurecaption"), QStringLiteral("相似度"));
    m_figureLabel = label(QStringLiteral("figuretext"), QStringLiteral("—"));
    m_figureLabel->setAccessibleName(QStringLiteral("相似度"));
    m_noteLabel = label(QStringLiteral("shadownote"), QStringLiteral("全文跟读时，每个单词读完后请跟着说一遍。"));
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setAccessibleName(QStringLiteral("跟读提示"));
    m_again = button(QStringLiteral("chonglubtn"));
    m_playBack = button(QStringLiteral("huifangbtn"));
    connect(m_again, &ButtonEx::Click, this, &ShadowingPanel::recordAgain);
    connect(m_playBack, &ButtonEx::Click, this, &ShadowingPanel::playBack);
    m_againKey = new QShortcut(QKeySequence(Qt::Key_R), parentWidget() ? parentWidget()->window() : this);
    m_playKey = new QShortcut(QKeySequence(Qt::Key_P), parentWidget() ? parentWidget()->window() : this);
    connect(m_againKey, &QShortcut::activated, this, &ShadowingPanel::recordAgain);
    connect(m_playKey, &QShortcut::activated, this, &ShadowingPanel::playBack);
    setKeysEnabled(false);
    setTabChain({m_again, m_playBack});
}

void ShadowingPanel::setVoiceInput(std::unique_ptr<VoiceInput> input)
{
    // Assigning destroys the previous recorder and its connections with it, so both signals are
    // connected anew for each input.
    m_recorder = std::make_unique<VoiceRecorder>(std::move(input));
    connect(m_recorder.get(), &VoiceRecorder::level, m_view, &ShadowingView::setRecordingLevel);
    connect(m_recorder.get(), &VoiceRecorder::finished, this, &ShadowingPanel::takeFinished);
}

void ShadowingPanel::setOn(bool on)
{
    m_on = on;
    m_area.loop().setHoldAfterClip(on);
    if (!on && m_recorder->recording())
        m_recorder->cancel();
    m_area.showUnderList(this, on);
    // m_on has to be set by now, since setKeysEnabled combines it with its argument: a caller
    // cannot switch the keys on while shadowing is off.
    setKeysEnabled(on && isVisible());
}

void ShadowingPanel::setKeysEnabled(bool enabled)
{
    m_againKey->setEnabled(enabled && m_on);
    m_playKey->setEnabled(enabled && m_on);
}

QList<QWidget *> ShadowingPanel::tabControls() const
{
    return {m_again, m_playBack};
}

QString ShadowingPanel::figureText() const { return m_figureLabel->text(); }
QString ShadowingPanel::note() const { return m_noteLabel->text(); }

void ShadowingPanel::showNote(const QString &text)
{
    m_noteLabel->setText(text);
}

void ShadowingPanel::startTake(bool holdsReading)
{
    // The row the loop holds for, or the selected one for R.
    const int row = holdsReading ? m_area.loop().curword() - 1 : m_area.currentRow();
    const WordListModel &words = m_area.words();
    if (row < 0 || row >= words.rowCount()) {
        // The loop is waiting for a take that will not come, so it must be released here, as in
        // the other early return below.
        if (holdsReading)
            m_area.loop().resumeAfterHold();
        return;
    }
    Take take;
    take.word = words.untouched(row, WordListModel::JpColumn);
    take.course = words.course(row); // today's review mixes courses
    if (take.course.isEmpty())
        take.course = m_courseKey();
    take.reading = words.untouched(row, WordListModel::FyColumn); // shown in brackets: 【わたし】
    // For 【わたし】, five characters long, mid(1, 3) leaves わたし. A reading without both brackets stays
    // as it is.
    if (take.reading.startsWith(QStringLiteral("【")) && take.reading.endsWith(QStringLiteral("】")))
        take.reading = take.reading.mid(1, take.reading.size() - 2);
    take.recording = m_tree.recording(words.untouched(row, WordListModel::SoundColumn)).value_or(QString());
    take.from = markSeconds(words.untouched(row, WordListModel::StartColumn));
    take.to = markSeconds(words.untouched(row, WordListModel::EndColumn));
    take.holdsReading = holdsReading;
    // Validity is tested rather than the number, so a kept accent of 0 still counts as known.
    if (const QVariant kept = words.data(words.index(row, WordListModel::FyColumn), AccentTypeRole); kept.isValid())
        take.accent = kept.toInt();
    if (take.recording.isEmpty() || take.to <= take.from) { // no model to say after
        if (holdsReading)
            m_area.loop().resumeAfterHold();
        return;
    }
    // Compared before m_take is overwritten. Saying the same clip again keeps the model already
    // drawn; if its contour never arrived, hasModel is false and it is requested again.
    const bool sameClip = take.recording == m_take.recording && take.from == m_take.from && take.to == m_take.to;
    m_take = take;
    if (!sameClip || !m_view->hasModel()) {
        m_view->clear();
        m_view->setAccent(take.reading, take.accent);
        // The model's contour, with the accent dictionary's proposal for a word the course keeps none for.
        m_modelRequest = m_analyser.analyse(take.recording, take.from, take.to, {}, take.word, take.reading);
    }
    // Level 0 switches the attempt's lane to its recording look before the first level signal
    // comes in.
    m_view->setRecordingLevel(0);
    m_figure.reset();
    m_figureLabel->setText(QStringLiteral("…"));
    showNote(QStringLiteral("请跟读“%1”…（录音中）").arg(take.word));
    m_recorder->start(shadowingSeconds(take.to - take.from));
}

void ShadowingPanel::takeFinished(const VoiceTake &take)
{
    // Started before anything else, so the time reported by lastFigureMs includes saving the file
    // and the analysis.
    m_sinceRecorded.start();
    m_view->setRecordingLevel(-1);
    // A copy, because once the loop resumes another startTake may overwrite m_take, while the file
    // name and the request below must stay with this take.
    const Take asked = m_take;
    if (asked.holdsReading)
        m_area.loop().resumeAfterHold(); // the pause runs while the attempt is compared
    // A cancelled take leaves no file and no history entry, and emits neither problem nor
    // figureShown.
    if (take.cancelled) {
        m_figureLabel->setText(QStringLiteral("—"));
        showNote(QStringLiteral("录音已停止。"));
        return;
    }
    if (!take.ok) {
        m_figureLabel->setText(QStringLiteral("—"));
        showNote(take.error);
        emit problem(take.error);
        emit figureShown();
        return;
    }
    // One instant serves both the file name and the history entry, so the two agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString name = attemptFileName(asked.course, asked.word, now);
    QString error;
    if (!keepAttempt(m_tree, name, take.samples, take.rate, &error)) {
        showNote(QStringLiteral("录音无法保存：%1").arg(error));
        emit problem(QStringLiteral("跟读录音无法保存：%1").arg(error));
        emit figureShown();
        return;
    }
    // Set only after the file is written; when saving fails, P still plays the attempt before.
    m_attemptFile = attemptPath(m_tree, name);
    m_attemptName = name;
    m_attemptAt = now.toSecsSinceEpoch();
    m_attemptSeconds = take.seconds();
    m_attemptRequest = m_analyser.analyse(asked.recording, asked.from, asked.to, m_attemptFile);
}

void ShadowingPanel::analysed(quint64 request, const ShadowingAnalysis &analysis)
{
    // The answer for the model alone fills the upper lane and leaves figure and note untouched, as
    // the recording may still be running.
    if (request == m_modelRequest) {
        m_view->setModel(analysis.model);
        // The accent kept by the course takes precedence over the proposed one.
        if (analysis.accentType && !m_take.accent)
            m_view->setAccent(analysis.accentReading, analysis.accentType);
        return;
    }
    // A newer attempt replaces m_attemptRequest, so a late answer to an older one is dropped here.
    if (request != m_attemptRequest)
        return;
    m_view->setModel(analysis.model);
    m_view->setAttempt(analysis.attempt, analysis.falls);
    m_figure = analysis.figure;
    m_figureLabel->setText(m_figure ? QString::number(*m_figure) : QStringLiteral("—"));
    showNote(analysis.verdict());
    // repaint draws at once where update would only queue it, so the time measured next includes
    // the drawing.
    m_figureLabel->repaint();
    m_view->repaint();
    m_figureMs = m_sinceRecorded.elapsed();
    keepInHistory();
    emit figureShown();
}

// Without an AnswerWriter nothing is recorded. An attempt without a figure is still queued, with
// m_figure empty, and a refused write is reported through problem.
void ShadowingPanel::keepInHistory()
{
    if (!m_answers)
        return;
    QString error;
    if (!m_answers->enqueueHistory(shadowingWrite({m_take.course, m_take.word, m_attemptAt, m_figure, m_attemptName}), &error))
        emit problem(QStringLiteral("跟读成绩无法记入练习历史：%1").arg(error));
}

void ShadowingPanel::analysisFailed(quint64 request, const QString &message)
{
    if (request != m_attemptRequest && request != m_modelRequest)
        return;
    showNote(message);
    // A failed model request only shows its message; the figure and the history belong to the
    // attempt.
    if (request == m_attemptRequest) { // the attempt is kept all the same, without a figure
        m_figure.reset();
        m_figureLabel->setText(QStringLiteral("—"));
        keepInHistory();
        emit figureShown();
    }
}

void ShadowingPanel::recordAgain()
{
    if (!m_on || m_recorder->recording())
        return;
    ReadingLoop &loop = m_area.loop();
    // While the loop holds, the take belongs to the reading, and a second one would replace its
    // m_take.
    if (loop.holding())
        return; // a take is about to start or running
    if (loop.pollOn() || loop.pauseOn())
        loop.halt(); // the word is said again now, the reading stops here
    startTake(false);
}

// Halts a running or pausing reading first, so that its clips do not compete for the player. The
// end mark is the recorded length in seconds.
void ShadowingPanel::playBack()
{
    if (!m_on || m_attemptFile.isEmpty() || m_recorder->recording())
        return;
    ReadingLoop &loop = m_area.loop();
    if (loop.pollOn() || loop.pauseOn())
        loop.halt();
    m_player.stop();
    m_player.open(m_attemptFile);
    m_player.setPosition(0);
    m_player.setEndMark(m_attemptSeconds);
    m_player.play();
}

} // namespace wf
