#include "trainer/gamepanel.h"
#include "ui/widgets/plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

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

    gmtimutxt = new QLineEdit(this);
    gmtimutxt->setObjectName(QStringLiteral("gmtimutxt"));
    gmtimutxt->setReadOnly(true);
    gmtimutxt->setFrame(false);
    gmtimutxt->setFocusPolicy(Qt::NoFocus);
    gmtimutxt->setAlignment(Qt::AlignCenter);
    placeControl(gmtimutxt);
    gmtimutxt->setFont(cjkFont(QStringLiteral("仿宋_GB2312"), 14.25, true));
    gmtimutxt->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: palette(base); border: none; padding: 0; }"));

    gmlxcheck = checkBox(QStringLiteral("gmlxcheck"), QStringLiteral("打乱顺序"), false, skincolour::gameBoard, song12);
    connect(gmlxcheck, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShuffle(on); });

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
        gmxuantext[size_t(i)] = target;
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
        gmxianshi[size_t(i)] = overlay;
    }
    practice->bind(gmtimutxt, QStringLiteral("timu"), [this](const QString &t) {
        gmtimutxt->setText(cappedText(t));
        gmtimutxt->setCursorPosition(0);
    });

    gamecom = new QComboBox(this);
    gamecom->setObjectName(QStringLiteral("gamecom"));
    placeControl(gamecom);
    gamecom->setFont(cjkFont(QStringLiteral("宋体"), 9));
    gamecom->addItems(QuestionEngine::gameTypes());
    gamecom->setCurrentIndex(0);
    connect(gamecom, &QComboBox::activated, this, [this] { emit typeChosen(gamecom->currentText()); });

    label(QStringLiteral("jibalabel"), song12, Qt::white, QStringLiteral("击靶数："));
    gmlistlabel = label(QStringLiteral("gmlistlabel"), song12, Qt::white);
    label(QStringLiteral("zongbalabel"), song12, Qt::white, QStringLiteral("总靶数："));
    gmcountlabel = label(QStringLiteral("gmcountlabel"), song12, Qt::white);
    note = label(QStringLiteral("note"), cjkFont(QStringLiteral("宋体"), 10.5), QColor(255, 200, 200));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);

    gmsoundbtn = button(QStringLiteral("gmsoundbtn"));
    gamestartbtn = button(QStringLiteral("gamestartbtn"));
    gameendbtn = button(QStringLiteral("gameendbtn"));
    connect(gmsoundbtn, &ButtonEx::Click, this, [this] { m_engine.tingdu(); });
    connect(gamestartbtn, &ButtonEx::Click, this, [this] { m_engine.start(); });
    connect(gameendbtn, &ButtonEx::Click, this, [this] { m_engine.submit(); });

    m_controls.start = gamestartbtn;
    m_controls.submit = gameendbtn;
    m_controls.sound = gmsoundbtn;
    m_controls.listNo = gmlistlabel;
    m_controls.count = gmcountlabel;
    m_controls.note = note;
    follow();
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
        gmxuantext[size_t(i)]->setEnabled(v.optionsEnabled);
        gmxuantext[size_t(i)]->setVisible(v.targetsVisible);
        gmxianshi[size_t(i)]->setText(v.overlayText[size_t(i)]);
        gmxianshi[size_t(i)]->setVisible(v.overlayVisible[size_t(i)]);
    }
}

} // namespace wf
