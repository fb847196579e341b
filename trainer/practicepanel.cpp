/*
 * Builds the multiple-choice practice panel: a read-only question field, four clickable options,
 * check boxes, buttons and result labels. Input goes one way, from clicks and keys into the
 * question engine. Texts come back another way, through bindings that rewrite the question,
 * options and answer when the practice source's current record changes. The panel itself decides
 * nothing about right or wrong. It also draws a dashed frame round the question while it holds the
 * keyboard focus.
 */
#include "trainer/practicepanel.h"
#include "ui/widgets/fittext.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>

#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "ui/widgets/buttonex.h"

namespace wf {

// The engine is kept by reference and used by the handlers below, so it must outlive the panel.
// `practice` is dereferenced without a check and must not be null. `tree` and `report` are moved
// into the base class, so the body must not read them.
PracticePanel::PracticePanel(QuestionEngine &engine, LessonDb *practice, DataTree tree,
                             std::function<void(const QString &)> report, QWidget *parent)
    : ExercisePanel(QStringLiteral("ceshipic"), engine, std::move(tree), std::move(report), parent)
    , m_engine(engine)
{
    m_timutext = new QLineEdit(this);
    m_timutext->setObjectName(QStringLiteral("timutext"));
    m_timutext->setReadOnly(true);
    m_timutext->setFrame(false);
    m_timutext->setFocusPolicy(Qt::NoFocus);
    placeControl(m_timutext);
    // Looked up once here, because paintEvent() needs it at each repaint with focus.
    m_focusInk = look(m_timutext->objectName()).colour(QStringLiteral("FocusColor"));
    m_timutext->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: palette(base); border: none; }")
                                  .arg(look(m_timutext->objectName()).colour(QStringLiteral("BackColor")).name()));

    for (int i = 0; i < 4; ++i) {
        label(QStringLiteral("xuanlabel(%1)").arg(i), QString(QChar(u'A' + i)) + QLatin1Char('.'));
        auto *option = new ClickLabel(this);
        option->setObjectName(QStringLiteral("xuantext(%1)").arg(i));
        placeControl(option);
        connect(option, &ClickLabel::clicked, this, [this, i] { m_engine.answer(i); });
        m_xuantext[size_t(i)] = option;
    }

    m_zhengdalabel = label(QStringLiteral("zhengdalabel"));
    m_duicuomag1 = label(QStringLiteral("duicuomag1"));
    m_duicuomag1->setScaledContents(true);
    m_lxlistlabel = label(QStringLiteral("lxlistlabel"));
    m_lxcountlabel = label(QStringLiteral("lxcountlabel"));
    m_note = label(QStringLiteral("note"));
    m_note->setWordWrap(true);

    // The captions of the three options are part of the background picture.
    m_xuanzecheck1 = checkBox(QStringLiteral("xuanzecheck1"), QString(), true);
    m_xuanzecheck2 = checkBox(QStringLiteral("xuanzecheck2"), QString(), true);
    m_luancheck = checkBox(QStringLiteral("luancheck"), QString(), false);
    // Their captions are part of the panel's picture: a screen reader hears them as names.
    m_xuanzecheck1->setAccessibleName(QStringLiteral("显示答案"));
    m_xuanzecheck2->setAccessibleName(QStringLiteral("自动下一题"));
    m_luancheck->setAccessibleName(QStringLiteral("打乱顺序"));
    // `clicked` fires for the user's action but not for setChecked(), so setting a box from code
    // does not call back into the engine.
    connect(m_xuanzecheck1, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShowAnswer(on); });
    connect(m_xuanzecheck2, &QCheckBox::clicked, this, [this](bool on) { m_engine.setAutoNext(on); });
    connect(m_luancheck, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShuffle(on); });

    m_soundbtn = button(QStringLiteral("soundbtn"));
    m_nextbtn = button(QStringLiteral("nextbtn"));
    m_startbtn = button(QStringLiteral("startbtn"));
    m_jiaojuanbtn = button(QStringLiteral("jiaojuanbtn"));
    connect(m_soundbtn, &ButtonEx::Click, this, [this] { m_engine.playQuestion(); });
    connect(m_nextbtn, &ButtonEx::Click, this, [this] { m_engine.next(); });
    connect(m_startbtn, &ButtonEx::Click, this, [this] { m_engine.start(); });
    connect(m_jiaojuanbtn, &ButtonEx::Click, this, [this] { m_engine.submit(); });

    // Bound displays: they follow the practice data source's current record.
    practice->bind(m_timutext, QStringLiteral("timu"), [this](const QString &t) {
        m_timutext->setText(cappedText(t));
        // setText() leaves the cursor at the end, which would scroll a long question to its tail;
        // position 0 shows its beginning.
        m_timutext->setCursorPosition(0);
    });
    for (int i = 0; i < 4; ++i) {
        QLabel *option = m_xuantext[size_t(i)];
        // The pointer is captured by value because the local variable ends with each turn of the
        // loop.
        practice->bind(option, QuestionEngine::optionField(i), [option](const QString &t) { option->setText(cappedText(t)); });
    }
    practice->bind(m_zhengdalabel, QStringLiteral("daan"), [this](const QString &t) { m_zhengdalabel->setText(cappedText(t)); });

    // 1 to 4 or A to D choose the options while the panel shows; Enter goes on (keyPressEvent).
    for (int i = 0; i < 4; ++i) {
        // With i = 2 the keys are 3 and C, and both answer with index 2, as a click on the third
        // option does.
        for (const int key : {Qt::Key_1 + i, Qt::Key_A + i}) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            connect(shortcut, &QShortcut::activated, this, [this, i] { m_engine.answer(i); });
        }
    }
    setTabChain({m_startbtn, m_soundbtn, m_nextbtn, m_jiaojuanbtn, m_xuanzecheck1, m_xuanzecheck2, m_luancheck});

    m_controls = {m_startbtn, m_jiaojuanbtn, m_nextbtn, m_soundbtn, m_duicuomag1, m_zhengdalabel, m_lxlistlabel, m_lxcountlabel, m_note, m_luancheck};
    follow();
}

void PracticePanel::keyPressEvent(QKeyEvent *event)
{
    // Enter that no control took: start, the next question at once, or hand in after the last one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_engine.proceed();
        // Returning without the base class leaves the event accepted, so Enter does not travel on
        // to the parent widget.
        return;
    }
    ExercisePanel::keyPressEvent(event);
}

void PracticePanel::paintEvent(QPaintEvent *event)
{
    ExercisePanel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(m_focusInk, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The frame must lie outside the field, since a child widget covers what its parent paints
    // beneath it. A field 200 by 20 gets a rectangle 206 by 26; the pen, 2 wide, then covers 2 to
    // 4 pixels outside the edge.
    p.drawRect(QRectF(m_timutext->geometry()).adjusted(-3, -3, 3, 3));
}

void PracticePanel::focusInEvent(QFocusEvent *event)
{
    ExercisePanel::focusInEvent(event);
    // paintEvent() draws the frame by hasFocus(), so a change of focus has to schedule a repaint.
    update();
}

void PracticePanel::focusOutEvent(QFocusEvent *event)
{
    ExercisePanel::focusOutEvent(event);
    update();
}

void PracticePanel::refreshOwn()
{
    // A disabled label gets no mouse clicks. The key shortcuts belong to the panel and are not
    // switched here.
    for (QLabel *option : m_xuantext)
        option->setEnabled(m_engine.view().optionsEnabled);
}

} // namespace wf
