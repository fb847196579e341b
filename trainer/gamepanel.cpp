#include "trainer/gamepanel.h"
#include "ui/widgets/plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>

#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/skincolours.h"

namespace wf {

GamePanel::GamePanel(QuestionEngine &engine, LessonDb *practice, QWidget *parent)
    : ExercisePanel(QStringLiteral("gamepic"), engine, DataTree(), {}, parent)
    , m_engine(engine)
{
    const QFont song12 = cjkFont(QStringLiteral("宋体"), 12);

    m_gmtimutxt = new QLineEdit(this);
    m_gmtimutxt->setObjectName(QStringLiteral("gmtimutxt"));
    m_gmtimutxt->setReadOnly(true);
    m_gmtimutxt->setFrame(false);
    m_gmtimutxt->setFocusPolicy(Qt::NoFocus);
    m_gmtimutxt->setAlignment(Qt::AlignCenter);
    placeControl(m_gmtimutxt);
    m_gmtimutxt->setFont(cjkFont(QStringLiteral("仿宋_GB2312"), 14.25, true));
    m_gmtimutxt->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: palette(base); border: none; padding: 0; }"));

    m_gmlxcheck = checkBox(QStringLiteral("gmlxcheck"), QStringLiteral("打乱顺序"), false, skincolour::gameBoard, song12);
    connect(m_gmlxcheck, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShuffle(on); });

    for (int i = 0; i < 4; ++i) {
        auto *target = new ClickLabel(this);
        target->setObjectName(QStringLiteral("gmxuantext(%1)").arg(i));
        placeControl(target);
        target->setFont(song12);
        // The text stands on the dark plate at the top of the target picture.
        target->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        target->setContentsMargins(2, 5, 2, 0);
        target->setWordWrap(true);
        target->setAttribute(Qt::WA_TranslucentBackground);
        target->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
        connect(target, &ClickLabel::clicked, this, [this, i] { m_engine.shoot(i); });
        m_gmxuantext[size_t(i)] = target;
        practice->bind(target, QuestionEngine::optionField(i), [target](const QString &t) { target->setText(cappedText(t)); });

        // The right answer in red where its target stood, on a light plate (the plate of the
        // target picture is dark).
        auto *overlay = plainLabel(new QLabel(this));
        overlay->setObjectName(QStringLiteral("gmxianshi(%1)").arg(i));
        placeControl(overlay);
        overlay->setFont(song12);
        overlay->setAlignment(Qt::AlignCenter);
        overlay->setAutoFillBackground(true);
        QPalette pal = overlay->palette();
        pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
        pal.setColor(QPalette::Window, QColor(255, 255, 255, 230));
        overlay->setPalette(pal);
        overlay->hide();
        m_gmxianshi[size_t(i)] = overlay;
    }
    practice->bind(m_gmtimutxt, QStringLiteral("timu"), [this](const QString &t) {
        m_gmtimutxt->setText(cappedText(t));
        m_gmtimutxt->setCursorPosition(0);
    });

    m_gamecom = new QComboBox(this);
    m_gamecom->setObjectName(QStringLiteral("gamecom"));
    placeControl(m_gamecom);
    m_gamecom->setFont(cjkFont(QStringLiteral("宋体"), 9));
    m_gamecom->addItems(QuestionEngine::gameTypes());
    m_gamecom->setCurrentIndex(0);
    connect(m_gamecom, &QComboBox::activated, this, [this] { emit typeChosen(m_gamecom->currentText()); });

    label(QStringLiteral("jibalabel"), song12, Qt::white, QStringLiteral("击靶数："));
    m_gmlistlabel = label(QStringLiteral("gmlistlabel"), song12, Qt::white);
    label(QStringLiteral("zongbalabel"), song12, Qt::white, QStringLiteral("总靶数："));
    m_gmcountlabel = label(QStringLiteral("gmcountlabel"), song12, Qt::white);
    m_note = label(QStringLiteral("note"), cjkFont(QStringLiteral("宋体"), 10.5), QColor(255, 200, 200));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);

    m_gmsoundbtn = button(QStringLiteral("gmsoundbtn"));
    m_gamestartbtn = button(QStringLiteral("gamestartbtn"));
    m_gameendbtn = button(QStringLiteral("gameendbtn"));
    connect(m_gmsoundbtn, &ButtonEx::Click, this, [this] { m_engine.tingdu(); });
    connect(m_gamestartbtn, &ButtonEx::Click, this, [this] { m_engine.start(); });
    connect(m_gameendbtn, &ButtonEx::Click, this, [this] { m_engine.submit(); });

    // 1 to 4 shoot the targets from left to right while the range shows.
    for (int i = 0; i < 4; ++i) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_1 + i), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { m_engine.shoot(i); });
    }
    setTabChain({m_gamecom, m_gamestartbtn, m_gmsoundbtn, m_gameendbtn, m_gmlxcheck});

    m_controls.start = m_gamestartbtn;
    m_controls.submit = m_gameendbtn;
    m_controls.sound = m_gmsoundbtn;
    m_controls.listNo = m_gmlistlabel;
    m_controls.count = m_gmcountlabel;
    m_controls.note = m_note;
    follow();
}

QString GamePanel::chosenGameType() const
{
    return m_gamecom->currentText();
}

RunView GamePanel::shownRun() const
{
    const PracticeView &v = m_engine.view();
    RunView shown = v;
    shown.soundEnabled = v.gameSoundEnabled;
    shown.listNo = v.gameListNo;
    return shown;
}

void GamePanel::refreshOwn()
{
    const PracticeView &v = m_engine.view();
    for (int i = 0; i < 4; ++i) {
        m_gmxuantext[size_t(i)]->setEnabled(v.optionsEnabled);
        m_gmxuantext[size_t(i)]->setVisible(v.targetsVisible);
        m_gmxianshi[size_t(i)]->setText(v.overlayText[size_t(i)]);
        m_gmxianshi[size_t(i)]->setVisible(v.overlayVisible[size_t(i)]);
    }
}

} // namespace wf
