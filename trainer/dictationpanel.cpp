#include "trainer/dictationpanel.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "core/dictation.h"
#include "core/lessondb.h"
#include "ui/buttonex.h"
#include "ui/fonts.h"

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
    : SkinnedPanel(QStringLiteral("tingxiepic"), QSize(743, 618), parent)
    , m_dictation(dictation)
    , m_tree(std::move(tree))
    , m_report(std::move(report))
{
    const QFont song105 = cjkFont(QStringLiteral("宋体"), 10.5);
    const QFont song12 = cjkFont(QStringLiteral("宋体"), 12);
    const QFont song12b = cjkFont(QStringLiteral("宋体"), 12, true);

    // The captions of the first three options are part of the background picture.
    const QColor upper(227, 235, 211);
    const QColor lower(230, 238, 241);
    tingxiecheck1 = checkBox(QPoint(152, 68), QString(), true, upper, song105);
    tingxiecheck2 = checkBox(QPoint(329, 68), QString(), true, upper, song105);
    luancheck2 = checkBox(QPoint(425, 68), QString(), false, upper, song105);
    duyincheck = checkBox(QPoint(152, 136), QString(), true, lower, song105);
    cncheck = checkBox(QPoint(240, 136), QString(), true, lower, song105);
    lxfycheck = checkBox(QPoint(312, 136), QString(), true, lower, song105);
    const QFont hei12 = cjkFont(QStringLiteral("黑体"), 12);
    label(QRect(176, 136, 49, 17), hei12, {}, QStringLiteral("读音"));
    label(QRect(256, 136, 49, 17), hei12, {}, QStringLiteral("中文"));
    label(QRect(336, 136, 49, 17), hei12, {}, QStringLiteral("发音"));
    connect(tingxiecheck1, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShowAnswer(on); });
    connect(tingxiecheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setAutoNext(on); });
    connect(luancheck2, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setShuffle(on); });
    connect(duyincheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setPlayButton(on); });
    connect(cncheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setMeaningShown(on); });
    connect(lxfycheck, &QCheckBox::clicked, this, [this](bool on) { m_dictation.setReadingShown(on); });

    cnlabel = label(QRect(176, 192, 225, 17), song12b, Qt::white);
    cnlabel->setObjectName(QStringLiteral("cnlabel"));
    duyinlabel = label(QRect(176, 224, 225, 17), song12b, Qt::white);
    duyinlabel->setObjectName(QStringLiteral("duyinlabel"));
    label(QRect(160, 280, 330, 17), song105, {}, QStringLiteral("在下面输入框输入您所听到的日文，回车键确认"));

    shurutext = new DictationInput(this);
    shurutext->setObjectName(QStringLiteral("shurutext"));
    shurutext->setGeometry(184, 301, 329, 25);
    shurutext->setFont(song12);
    connect(shurutext, &QLineEdit::textChanged, this, [this] { m_dictation.textChanged(); });
    connect(shurutext, &DictationInput::confirmed, this, [this](const QString &t) { m_dictation.confirm(t); });

    jplabel = label(QRect(200, 336, 313, 17), song105, QColor(128, 64, 0));
    jplabel->setObjectName(QStringLiteral("jplabel"));
    duicuomag = label(QRect(528, 288, 57, 55), song105);
    duicuomag->setObjectName(QStringLiteral("duicuomag"));
    duicuomag->setScaledContents(true);
    llistlabel = label(QRect(656, 248, 65, 17), song12);
    llistlabel->setObjectName(QStringLiteral("llistlabel"));
    lcountlabel = label(QRect(656, 280, 65, 17), song12);
    lcountlabel->setObjectName(QStringLiteral("lcountlabel"));
    note = label(QRect(160, 480, 420, 60), song105, QColor(192, 0, 0));
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);

    lsoundbtn = button(QStringLiteral("lsoundbtn"), QRect(533, 187, 47, 48), QStringLiteral("听"));
    tingnextbtn = button(QStringLiteral("tingnextbtn"), QRect(288, 400, 65, 66), QStringLiteral("下一个"));
    lstartbtn = button(QStringLiteral("lstartbtn"), QRect(624, 371, 81, 52), QStringLiteral("开始"));
    ljiaojuanbtn = button(QStringLiteral("ljiaojuanbtn"), QRect(632, 431, 71, 50), QStringLiteral("交卷"));
    connect(lsoundbtn, &ButtonEx::Click, this, [this] { m_dictation.langdu(); });
    connect(tingnextbtn, &ButtonEx::Click, this, [this] { m_dictation.next(); });
    connect(lstartbtn, &ButtonEx::Click, this, [this] { m_dictation.start(); });
    connect(ljiaojuanbtn, &ButtonEx::Click, this, [this] { m_dictation.submit(); });

    words->bind(cnlabel, QStringLiteral("timu"), [this](const QString &t) { cnlabel->setText(t); });
    words->bind(duyinlabel, QStringLiteral("fy"), [this](const QString &t) { duyinlabel->setText(t); });
    words->bind(jplabel, QStringLiteral("daan"), [this](const QString &t) { jplabel->setText(t); });

    connect(&m_dictation, &Dictation::changed, this, &DictationPanel::refresh);
    connect(&m_dictation, &Dictation::clearInput, shurutext, &QLineEdit::clear);
    connect(&m_dictation, &Dictation::focusInput, this, [this] {
        if (shurutext->isEnabled() && isVisible())
            shurutext->setFocus(Qt::OtherFocusReason);
    });
    refresh();
}

void DictationPanel::refresh()
{
    const DictationView &v = m_dictation.view();
    lstartbtn->setEnabled(v.startEnabled);
    ljiaojuanbtn->setEnabled(v.submitEnabled);
    tingnextbtn->setEnabled(v.nextEnabled);
    lsoundbtn->setEnabled(v.soundEnabled);
    shurutext->setEnabled(v.inputEnabled);
    cnlabel->setVisible(v.meaningVisible);
    duyinlabel->setVisible(v.readingVisible);
    jplabel->setVisible(v.answerVisible);
    if (v.markVisible)
        duicuomag->setPixmap(dataPicture(v.markRight ? m_tree.rightMark() : m_tree.wrongMark(), m_report));
    duicuomag->setVisible(v.markVisible);
    luancheck2->setVisible(v.shuffleBoxVisible);
    llistlabel->setText(QString::number(v.listNo));
    lcountlabel->setText(QString::number(v.count));
    note->setText(v.note);
    note->setVisible(!v.note.isEmpty());
}

} // namespace wf
