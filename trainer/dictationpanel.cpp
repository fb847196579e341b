/*
 * Joins the dictation's widgets to the Dictation object that decides what happens: confirmed text,
 * clicks and option boxes go out as calls on it, and its signals empty, refill or focus the input
 * line. Lesson texts take another path, through callbacks bound on the LessonDb, which fill the
 * labels whether or not they are visible; refreshes then decide what is shown. The input line
 * turns Enter and an undo with nothing left to undo into requests, and leaves other editing to
 * QLineEdit. In the constructor, widgets have to exist before the steps that use them, so follow()
 * comes last.
 */
#include "trainer/dictationpanel.h"
#include "ui/widgets/fittext.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QShortcut>

#include "core/exercise/dictation.h"
#include "core/db/lessondb.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/buttonex.h"

namespace wf {

DictationInput::DictationInput(QWidget *parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
}

void DictationInput::showText(const QString &text)
{
    setText(text); // a text set so has no typing to undo
}

void DictationInput::keyPressEvent(QKeyEvent *event)
{
    // QLineEdit claims the undo key ahead of shortcuts while it has the focus, so the panel's own
    // undo shortcut does not fire here and the request needs its own signal. With typing left to
    // undo, the key falls through to QLineEdit below.
    if (event->matches(QKeySequence::Undo) && !isUndoAvailable()) {
        event->accept();
        emit takeBackAsked();
        return;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // no line break, nothing passed on
    if (!m_composing) {
        // Setting the same text drops the undo history: after typing "abc" and Enter, the next
        // Ctrl+Z finds nothing to undo and emits takeBackAsked() instead of removing letters.
        setText(text()); // what was typed before this Enter is no longer undone by Ctrl+Z
        emit confirmed(text());
    }
}

void DictationInput::inputMethodEvent(QInputMethodEvent *event)
{
    // Open preedit text sets the flag; the event that commits or cancels it carries an empty
    // preedit and clears it, so the next Enter confirms again.
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

// A flag left set here would make Enter confirm nothing until another input-method event arrived.
void DictationInput::focusOutEvent(QFocusEvent *event)
{
    m_composing = false; // the input method ends its composition when the box loses the focus
    QLineEdit::focusOutEvent(event);
}

// The dictation is kept by reference and must outlive the panel; words must not be null.
DictationPanel::DictationPanel(Dictation &dictation, LessonDb *words, DataTree tree,
                               std::function<void(const QString &)> report, QWidget *parent)
    : ExercisePanel(QStringLiteral("tingxiepic"), dictation, std::move(tree), std::move(report), parent)
    , m_dictation(dictation)
{
    buildChecks();
    m_cnlabel = label(QStringLiteral("cnlabel"));
    m_duyinlabel = label(QStringLiteral("duyinlabel"));
    label(QStringLiteral("shuruhint"), QStringLiteral("在下面输入框输入您所听到的日文，回车键确认"));

    m_shurutext = new DictationInput(this);
    m_shurutext->setObjectName(QStringLiteral("shurutext"));
    placeControl(m_shurutext);
    // textChanged() also fires when code replaces the text, so the dictation hears of changes made
    // through showText() as well as of typing.
    connect(m_shurutext, &QLineEdit::textChanged, this, [this] { m_dictation.textChanged(); });
    connect(m_shurutext, &DictationInput::confirmed, this, [this](const QString &t) { m_dictation.confirm(t); });

    m_jplabel = label(QStringLiteral("jplabel"));
    m_duicuomag = label(QStringLiteral("duicuomag"));
    m_duicuomag->setScaledContents(true);
    m_llistlabel = label(QStringLiteral("llistlabel"));
    m_lcountlabel = label(QStringLiteral("lcountlabel"));
    m_note = label(QStringLiteral("note"));
    m_note->setWordWrap(true);

    m_lsoundbtn = button(QStringLiteral("lsoundbtn"));
    m_tingnextbtn = button(QStringLiteral("tingnextbtn"));
    m_lstartbtn = button(QStringLiteral("lstartbtn"));
    m_ljiaojuanbtn = button(QStringLiteral("ljiaojuanbtn"));
    connect(m_lsoundbtn, &ButtonEx::Click, this, [this] { m_dictation.playWord(); });
    connect(m_tingnextbtn, &ButtonEx::Click, this, [this] { m_dictation.next(); });
    connect(m_lstartbtn, &ButtonEx::Click, this, [this] { m_dictation.start(); });
    connect(m_ljiaojuanbtn, &ButtonEx::Click, this, [this] { m_dictation.submit(); });

    words->bind(m_cnlabel, QStringLiteral("timu"), [this](const QString &t) { m_cnlabel->setText(cappedText(t)); });
    bindReading(words);
    words->bind(m_jplabel, QStringLiteral("daan"), [this](const QString &t) { m_jplabel->setText(cappedText(t)); });
    followInput();
    setTabChain({m_shurutext, m_lstartbtn, m_lsoundbtn, m_tingnextbtn, m_ljiaojuanbtn, m_tingxiecheck1, m_tingxiecheck2,
                 m_luancheck2, m_duyincheck, m_cncheck, m_lxfycheck});

    // The entries are matched to the fields of RunControls by position; swapping the word number
    // and the count would still compile.
    m_controls = {m_lstartbtn, m_ljiaojuanbtn, m_tingnextbtn, m_lsoundbtn, m_duicuomag, m_jplabel, m_llistlabel, m_lcountlabel, m_note, m_luancheck2};
    // Refreshes at once through m_controls, so the list must be complete. The call belongs in this
    // constructor, not the base one, where refreshOwn() would not yet reach this class's override.
    follow();
}

void DictationPanel::buildChecks()
{
    // The captions of the first three options are part of the background picture.
    auto box = [&](const char *name, bool ticked) { return checkBox(QString::fromUtf8(name), QString(), ticked); };
    m_tingxiecheck1 = box("tingxiecheck1", true);
    m_tingxiecheck2 = box("tingxiecheck2", true);
    m_luancheck2 = box("luancheck2", false);
    m_duyincheck = box("duyincheck", true);
    m_cncheck = box("cncheck", true);
    m_lxfycheck = box("lxfycheck", true);
    // The captions of the upper row are part of the panel's picture, those of the lower row labels
    // beside the boxes: a screen reader hears them as the boxes' names.
    m_tingxiecheck1->setAccessibleName(QStringLiteral("显示答案"));
    m_tingxiecheck2->setAccessibleName(QStringLiteral("自动下一个"));
    m_luancheck2->setAccessibleName(QStringLiteral("打乱顺序"));
    m_duyincheck->setAccessibleName(QStringLiteral("读音"));
    m_cncheck->setAccessibleName(QStringLiteral("中文"));
    m_lxfycheck->setAccessibleName(QStringLiteral("发音"));
    // The index links caption and label: checklabel(0) gets 读音, checklabel(1) 中文 and checklabel(2)
    // 发音.
    const char *const captions[] = {"读音", "中文", "发音"};
    for (int i = 0; i < 3; ++i)
        label(QStringLiteral("checklabel(%1)").arg(i), QString::fromUtf8(captions[i]));
    // clicked() is not emitted by setChecked(), so these connections do not pass on the starting
    // ticks; the dictation's own starting options have to agree with them.
    connect(m_tingxiecheck1, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShowAnswer(on); });
    connect(m_tingxiecheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setAutoNext(on); });
    connect(m_luancheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShuffle(on); });
    connect(m_duyincheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setPlayButton(on); });
    connect(m_cncheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setMeaningShown(on); });
    connect(m_lxfycheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setReadingShown(on); });
}

void DictationPanel::followInput()
{
    connect(&m_dictation, &Dictation::clearInput, m_shurutext, [this] { m_shurutext->showText({}); });
    connect(&m_dictation, &Dictation::restoreInput, m_shurutext, &DictationInput::showText);
    connect(m_shurutext, &DictationInput::takeBackAsked, this, [this] { m_dictation.takeBack(); });
    // Qt remembers a focus request on a hidden widget and grants it when shown, hence the
    // visibility test. A request made while the line is disabled is dropped, so the line must be
    // enabled first.
    connect(&m_dictation, &Dictation::focusInput, this, [this] {
        if (m_shurutext->isEnabled() && isVisible())
            m_shurutext->setFocus(Qt::OtherFocusReason);
    });
    // Ctrl+Space plays the word again, also while the answer is being typed.
    auto *replayKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), this);
    connect(replayKey, &QShortcut::activated, this, [this] {
        if (m_dictation.view().soundEnabled) // as the play button, which the 读音 box switches off
            m_dictation.playWord();
    });
}

void DictationPanel::bindReading(LessonDb *words)
{
    // Created before the binding, whose callback reaches it through showAccent().
    m_readingAccent = new AccentLabel(m_duyinlabel);
    words->bind(m_duyinlabel, QStringLiteral("fy"), [this, words](const QString &t) {
        m_duyinlabel->setText(cappedText(t));
        showAccent(*words, t);
    });
}

void DictationPanel::showAccent(LessonDb &words, const QString &reading)
{
    // The accents of the set the current row belongs to, read again when the set changes.
    const QString setId = words.field(QStringLiteral("id"));
    // Rows of sets 3, 3 and 4 cause two reads. The id is stored before reading, so a failed read
    // leaves the accents empty and is not repeated until the set changes.
    if (setId != m_accentSet) {
        m_accentSet = setId;
        if (!readAccents(words, setId, &m_accents, nullptr))
            m_accents = {};
    }
    // The word comes from the current row, so this must run while that row still belongs to the
    // reading passed in.
    m_readingAccent->setReading(reading, m_accents.of(words.field(QStringLiteral("jp")), reading));
}

// Goes through showText() so that Ctrl+Z cannot bring the erased text back.
void DictationPanel::clearAnswer()
{
    m_shurutext->showText({});
}

// Runs at the end of each ExercisePanel::refresh(), and sets only what the shared controls do not
// cover.
void DictationPanel::refreshOwn()
{
    const DictationView &v = m_dictation.view();
    m_shurutext->setEnabled(v.inputEnabled);
    m_cnlabel->setVisible(v.meaningVisible);
    m_duyinlabel->setVisible(v.readingVisible);
}

} // namespace wf
