#include "trainer/dictationpanel.h"
#include "ui/widgets/fittext.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "core/exercise/dictation.h"
#include "core/db/lessondb.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/skincolours.h"

namespace wf {

DictationInput::DictationInput(QWidget *parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled);
}

void DictationInput::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // no line break, nothing passed on
    if (!m_composing)
        emit confirmed(text());
}

void DictationInput::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void DictationInput::focusOutEvent(QFocusEvent *event)
{
    m_composing = false; // the input method ends its composition when the box loses the focus
    QLineEdit::focusOutEvent(event);
}

DictationPanel::DictationPanel(Dictation &dictation, LessonDb *words, DataTree tree,
                               std::function<void(const QString &)> report, QWidget *parent)
    : ExercisePanel(QStringLiteral("tingxiepic"), dictation, std::move(tree), std::move(report), parent)
    , m_dictation(dictation)
{
    const QFont song105 = cjkFont(QStringLiteral("宋体"), 10.5);
    const QFont song12 = cjkFont(QStringLiteral("宋体"), 12);
    const QFont song12b = cjkFont(QStringLiteral("宋体"), 12, true);

    // The captions of the first three options are part of the background picture.
    const QColor upper = skincolour::optionBand;
    const QColor lower = skincolour::lightCard;
    auto box = [&](const char *name, bool ticked, const QColor &background) {
        return checkBox(QString::fromUtf8(name), QString(), ticked, background, song105);
    };
    tingxiecheck1 = box("tingxiecheck1", true, upper);
    tingxiecheck2 = box("tingxiecheck2", true, upper);
    luancheck2 = box("luancheck2", false, upper);
    duyincheck = box("duyincheck", true, lower);
    cncheck = box("cncheck", true, lower);
    lxfycheck = box("lxfycheck", true, lower);
    const QFont hei12 = cjkFont(QStringLiteral("黑体"), 12);
    const char *const captions[] = {"读音", "中文", "发音"};
    for (int i = 0; i < 3; ++i)
        label(QStringLiteral("checklabel(%1)").arg(i), hei12, {}, QString::fromUtf8(captions[i]));
    connect(tingxiecheck1, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShowAnswer(on); });
    connect(tingxiecheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setAutoNext(on); });
    connect(luancheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShuffle(on); });
    connect(duyincheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setPlayButton(on); });
    connect(cncheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setMeaningShown(on); });
    connect(lxfycheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setReadingShown(on); });

    cnlabel = label(QStringLiteral("cnlabel"), song12b, Qt::white);
    duyinlabel = label(QStringLiteral("duyinlabel"), song12b, Qt::white);
    label(QStringLiteral("shuruhint"), song105, {}, QStringLiteral("在下面输入框输入您所听到的日文，回车键确认"));

    shurutext = new DictationInput(this);
    shurutext->setObjectName(QStringLiteral("shurutext"));
    placeControl(shurutext);
    shurutext->setFont(song12);
    connect(shurutext, &QLineEdit::textChanged, this, [this] { m_dictation.textChanged(); });
    connect(shurutext, &DictationInput::confirmed, this, [this](const QString &t) { m_dictation.confirm(t); });

    jplabel = label(QStringLiteral("jplabel"), song105, QColor(128, 64, 0));
    duicuomag = label(QStringLiteral("duicuomag"), song105);
    duicuomag->setScaledContents(true);
    llistlabel = label(QStringLiteral("llistlabel"), song12);
    lcountlabel = label(QStringLiteral("lcountlabel"), song12);
    note = label(QStringLiteral("note"), song105, QColor(192, 0, 0));
    note->setWordWrap(true);

    lsoundbtn = button(QStringLiteral("lsoundbtn"));
    tingnextbtn = button(QStringLiteral("tingnextbtn"));
    lstartbtn = button(QStringLiteral("lstartbtn"));
    ljiaojuanbtn = button(QStringLiteral("ljiaojuanbtn"));
    connect(lsoundbtn, &ButtonEx::Click, this, [this] { m_dictation.langdu(); });
    connect(tingnextbtn, &ButtonEx::Click, this, [this] { m_dictation.next(); });
    connect(lstartbtn, &ButtonEx::Click, this, [this] { m_dictation.start(); });
    connect(ljiaojuanbtn, &ButtonEx::Click, this, [this] { m_dictation.submit(); });

    words->bind(cnlabel, QStringLiteral("timu"), [this](const QString &t) { cnlabel->setText(cappedText(t)); });
    words->bind(duyinlabel, QStringLiteral("fy"), [this](const QString &t) { duyinlabel->setText(cappedText(t)); });
    words->bind(jplabel, QStringLiteral("daan"), [this](const QString &t) { jplabel->setText(cappedText(t)); });

    connect(&m_dictation, &Dictation::clearInput, shurutext, &QLineEdit::clear);
    connect(&m_dictation, &Dictation::focusInput, this, [this] {
        if (shurutext->isEnabled() && isVisible())
            shurutext->setFocus(Qt::OtherFocusReason);
    });
    m_controls = {lstartbtn, ljiaojuanbtn, tingnextbtn, lsoundbtn, duicuomag, jplabel, llistlabel, lcountlabel, note, luancheck2};
    follow();
}

void DictationPanel::refreshOwn()
{
    const DictationView &v = m_dictation.view();
    shurutext->setEnabled(v.inputEnabled);
    cnlabel->setVisible(v.meaningVisible);
    duyinlabel->setVisible(v.readingVisible);
}

} // namespace wf
