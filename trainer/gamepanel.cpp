/*
 * Shows the engine's questions as a shooting range: a question line, four targets with the
 * options, and an overlay on each target for the right answer. Clicks and the keys 1 to 4 go to
 * the engine, and what it changes comes back through its view, which shownRun() and refreshOwn()
 * put on the controls. The question and option texts arrive separately, through fields bound on
 * the practice database. The panel does not load a type itself; it emits typeChosen() and leaves
 * that to its owner.
 */
#include "trainer/gamepanel.h"
#include "ui/widgets/plaintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>

#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "ui/widgets/buttonex.h"

namespace wf {

GamePanel::GamePanel(QuestionEngine &engine, LessonDb *practice, QWidget *parent)
    : ExercisePanel(QStringLiteral("gamepic"), engine, DataTree(), {}, parent)
    , m_engine(engine)
{
    m_gmtimutxt = new QLineEdit(this);
    m_gmtimutxt->setObjectName(QStringLiteral("gmtimutxt"));
    m_gmtimutxt->setReadOnly(true);
    m_gmtimutxt->setFrame(false);
    // The question is only read, so the keyboard stays with the controls of the tab chain.
    m_gmtimutxt->setFocusPolicy(Qt::NoFocus);
    placeControl(m_gmtimutxt);
    // look() is asked by object name, so the name has to be set before this.
    m_gmtimutxt->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: palette(base); border: none; padding: 0; }")
                                   .arg(look(m_gmtimutxt->objectName()).colour(QStringLiteral("BackColor")).name()));

    m_gmlxcheck = checkBox(QStringLiteral("gmlxcheck"), QStringLiteral("打乱顺序"), false);
    // clicked comes from the user alone; setting the box from code does not call the engine.
    connect(m_gmlxcheck, &QCheckBox::clicked, this, [this](bool on) { m_engine.setShuffle(on); });
    buildTargets(practice);
    practice->bind(m_gmtimutxt, QStringLiteral("timu"), [this](const QString &t) {
        m_gmtimutxt->setText(cappedText(t));
        // Back to the start, as a text longer than the field would otherwise show its end.
        m_gmtimutxt->setCursorPosition(0);
    });

    m_gamecom = new QComboBox(this);
    m_gamecom->setObjectName(QStringLiteral("gamecom"));
    placeControl(m_gamecom);
    m_gamecom->addItems(QuestionEngine::gameTypes());
    m_gamecom->setCurrentIndex(0);
    // activated also comes when the same type is picked again, which lets the user reload it, and
    // does not come from setCurrentIndex() above.
    connect(m_gamecom, &QComboBox::activated, this, [this] { emit typeChosen(m_gamecom->currentText()); });

    label(QStringLiteral("jibalabel"), QStringLiteral("击靶数："));
    m_gmlistlabel = label(QStringLiteral("gmlistlabel"));
    label(QStringLiteral("zongbalabel"), QStringLiteral("总靶数："));
    m_gmcountlabel = label(QStringLiteral("gmcountlabel"));
    m_note = label(QStringLiteral("note"));
    m_note->setWordWrap(true);

    m_gmsoundbtn = button(QStringLiteral("gmsoundbtn"));
    m_gamestartbtn = button(QStringLiteral("gamestartbtn"));
    m_gameendbtn = button(QStringLiteral("gameendbtn"));
    connect(m_gmsoundbtn, &ButtonEx::Click, this, [this] { m_engine.playQuestion(); });
    connect(m_gamestartbtn, &ButtonEx::Click, this, [this] { m_engine.start(); });
    connect(m_gameendbtn, &ButtonEx::Click, this, [this] { m_engine.submit(); });

    // 1 to 4 shoot the targets from left to right while the range shows.
    for (int i = 0; i < 4; ++i) {
        // The key codes of the digits follow one another, so i = 2 gives the key 3 and the third
        // target.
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
    // Must stay last: it shows the run at once, which needs m_controls filled and the targets
    // built. By now the object is a GamePanel, so the overrides below are reached; from the base
    // constructor they would not be.
    follow();
}

// Needs m_engine set, and practice must not be null. Index i ties together a target, its option
// field, its overlay and the number given to shoot().
void GamePanel::buildTargets(LessonDb *practice)
{
    for (int i = 0; i < 4; ++i) {
        auto *target = new ClickLabel(this);
        target->setObjectName(QStringLiteral("gmxuantext(%1)").arg(i));
        placeControl(target);
        // The text stands on the dark plate at the top of the target picture.
        target->setContentsMargins(2, 5, 2, 0);
        target->setWordWrap(true);
        target->setAttribute(Qt::WA_TranslucentBackground);
        target->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(look(target->objectName()).colour().name()));
        connect(target, &ClickLabel::clicked, this, [this, i] { m_engine.shoot(i); });
        m_gmxuantext[size_t(i)] = target;
        practice->bind(target, QuestionEngine::optionField(i), [target](const QString &t) { target->setText(cappedText(t)); });

        // The right answer in red where its target stood, on a light plate (the plate of the
        // target picture is dark).
        auto *overlay = plainLabel(new QLabel(this));
        overlay->setObjectName(QStringLiteral("gmxianshi(%1)").arg(i));
        placeControl(overlay);
        overlay->setAutoFillBackground(true);
        overlay->hide();
        m_gmxianshi[size_t(i)] = overlay;
    }
}

QString GamePanel::chosenGameType() const
{
    return m_gamecom->currentText();
}

RunView GamePanel::shownRun() const
{
    const PracticeView &v = m_engine.view();
    // Copies the part common to all runs, then replaces the two values that the game keeps apart
    // from the practice, both being shown from one engine.
    RunView shown = v;
    shown.soundEnabled = v.gameSoundEnabled;
    shown.listNo = v.gameListNo;
    return shown;
}

// Targets and overlays are switched separately, so the answer can show on one place whatever the
// state of the targets.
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
