#include "trainer/practicepanel.h"
#include "ui/widgets/fittext.h"

#include <QCheckBox>
#include <QLineEdit>

#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/skincolours.h"

namespace wf {

PracticePanel::PracticePanel(QuestionEngine &engine, LessonDb *practice, DataTree tree,
                             std::function<void(const QString &)> report, QWidget *parent)
    : ExercisePanel(QStringLiteral("ceshipic"), engine, std::move(tree), std::move(report), parent)
    , m_engine(engine)
{
    const QFont song105 = cjkFont(QStringLiteral("宋体"), 10.5);
    const QFont song12 = cjkFont(QStringLiteral("宋体"), 12);

    timutext = new QLineEdit(this);
    timutext->setObjectName(QStringLiteral("timutext"));
    timutext->setReadOnly(true);
    timutext->setFrame(false);
    timutext->setFocusPolicy(Qt::NoFocus);
    placeControl(timutext);
    timutext->setFont(cjkFont(QStringLiteral("仿宋_GB2312"), 14.25, true));
    timutext->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(97,117,188); color: palette(base); border: none; }"));

    for (int i = 0; i < 4; ++i) {
        label(QStringLiteral("xuanlabel(%1)").arg(i), cjkFont(QStringLiteral("宋体"), 10.5, true), {},
              QString(QChar(u'A' + i)) + QLatin1Char('.'));
        auto *option = new ClickLabel(this);
        option->setObjectName(QStringLiteral("xuantext(%1)").arg(i));
        placeControl(option);
        option->setFont(song105);
        connect(option, &ClickLabel::clicked, this, [this, i] { m_engine.answer(i); });
        xuantext[size_t(i)] = option;
    }

    zhengdalabel = label(QStringLiteral("zhengdalabel"), song12, QColor(192, 0, 0));
    duicuomag1 = label(QStringLiteral("duicuomag1"), song12);
    duicuomag1->setScaledContents(true);
    lxlistlabel = label(QStringLiteral("lxlistlabel"), song12);
    lxcountlabel = label(QStringLiteral("lxcountlabel"), song12);
    note = label(QStringLiteral("note"), song105, QColor(192, 0, 0));
    note->setWordWrap(true);

    // The captions of the three options are part of the background picture.
    const QColor boxBack = skincolour::optionBand;
    xuanzecheck1 = checkBox(QStringLiteral("xuanzecheck1"), QString(), true, boxBack, song105);
    xuanzecheck2 = checkBox(QStringLiteral("xuanzecheck2"), QString(), true, boxBack, song105);
    luancheck = checkBox(QStringLiteral("luancheck"), QString(), false, boxBack, song105);
    connect(xuanzecheck1, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShowAnswer(on); });
    connect(xuanzecheck2, &QCheckBox::clicked, this, [this](bool on) { m_engine.setAutoNext(on); });
    connect(luancheck, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShuffle(on); });

    soundbtn = button(QStringLiteral("soundbtn"));
    nextbtn = button(QStringLiteral("nextbtn"));
    startbtn = button(QStringLiteral("startbtn"));
    jiaojuanbtn = button(QStringLiteral("jiaojuanbtn"));
    connect(soundbtn, &ButtonEx::Click, this, [this] { m_engine.tingdu(); });
    connect(nextbtn, &ButtonEx::Click, this, [this] { m_engine.next(); });
    connect(startbtn, &ButtonEx::Click, this, [this] { m_engine.start(); });
    connect(jiaojuanbtn, &ButtonEx::Click, this, [this] { m_engine.submit(); });

    // Bound displays: they follow the practice data source's current record.
    practice->bind(timutext, QStringLiteral("timu"), [this](const QString &t) {
        timutext->setText(cappedText(t));
        timutext->setCursorPosition(0);
    });
    for (int i = 0; i < 4; ++i) {
        QLabel *option = xuantext[size_t(i)];
        practice->bind(option, QuestionEngine::optionField(i), [option](const QString &t) { option->setText(cappedText(t)); });
    }
    practice->bind(zhengdalabel, QStringLiteral("daan"), [this](const QString &t) { zhengdalabel->setText(cappedText(t)); });

    m_controls = {startbtn, jiaojuanbtn, nextbtn, soundbtn, duicuomag1, zhengdalabel, lxlistlabel, lxcountlabel, note, luancheck};
    follow();
}

void PracticePanel::refreshOwn()
{
    for (QLabel *option : xuantext)
        option->setEnabled(m_engine.view().optionsEnabled);
}

} // namespace wf
