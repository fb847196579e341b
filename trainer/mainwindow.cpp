#include "trainer/mainwindow.h"

#include "ui/widgets/plaintext.h"
#include "core/media/player.h"
#include "core/base/settingsfile.h"
#include "course/coursedialog.h"
#include "maker/makerentry.h"
#include "maker/makerlibrary.h"
#include "ui/desktop/desktop.h"
#include "ui/desktop/windowhints.h"
#include "trainer/dictationpanel.h"
#include "trainer/duelabel.h"
#include "trainer/exercises.h"
#include "trainer/gamepanel.h"
#include "trainer/mirror.h"
#include "trainer/practicepanel.h"
#include "trainer/reviewpanel.h"
#include "trainer/readingarea.h"
#include "trainer/settingswindow.h"
#include "trainer/shadowingpanel.h"
#include "ui/widgets/xpcheckbox.h"
#include "trainer/tipline.h"
#include "trainer/trainercontext.h"
#include "trainer/wordlistmodel.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/buttonex.h"

#include "core/base/atomicfile.h"
#include "core/daily/historywrites.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace wf {

namespace {

// What a mode shows in the content area.
enum class ModeKind { WordList, Practice, Dictation, Game, Review };

// One learning mode: its button `mianbtn(n)` (n: the mode's number, from 0), its title, its key
// (with Ctrl), what it shows, the multiple-choice direction of a practice and the word list's
// column a recall mode blanks (-1: none).
struct ModeEntry
{
    MainWindow::Mode mode;
    const char *title; // UTF-8
    Qt::Key key;
    ModeKind kind;
    std::optional<Direction> direction;
    int blanked;
};

using Mode = MainWindow::Mode;
constexpr ModeEntry Modes[] = {
    {Mode::Browse, "逐词浏览", Qt::Key_1, ModeKind::WordList, {}, -1},
    {Mode::RecallWord, "单词回想", Qt::Key_2, ModeKind::WordList, {}, WordListModel::JpColumn},
    {Mode::RecallMeaning, "词义回想", Qt::Key_3, ModeKind::WordList, {}, WordListModel::CnColumn},
    {Mode::RecallReading, "发音回想", Qt::Key_4, ModeKind::WordList, {}, WordListModel::FyColumn},
    {Mode::ChooseWord, "看词义选单词", Qt::Key_5, ModeKind::Practice, Direction::MeaningToWord, -1},
    {Mode::ChooseMeaning, "看单词选词义", Qt::Key_6, ModeKind::Practice, Direction::WordToMeaning, -1},
    {Mode::HearChooseWord, "听读音选单词", Qt::Key_7, ModeKind::Practice, Direction::SoundToWord, -1},
    {Mode::Dictation, "听写单词", Qt::Key_8, ModeKind::Dictation, {}, -1},
    {Mode::Game, "无敌枪手", Qt::Key_9, ModeKind::Game, {}, -1},
    {Mode::Review, "今日复习", Qt::Key_0, ModeKind::Review, {}, -1},
};

constexpr bool inModeOrder()
{
    for (size_t i = 0; i < std::size(Modes); ++i) {
        if (static_cast<size_t>(Modes[i].mode) != i)
            return false;
    }
    return true;
}
static_assert(inModeOrder(), "the mode table is in the order of the modes");

const ModeEntry &modeEntry(Mode mode)
{
    return Modes[static_cast<size_t>(mode)];
}

QString modeButton(Mode mode)
{
    return QStringLiteral("mianbtn(%1)").arg(static_cast<int>(mode));
}

QKeySequence modeKeys(Mode mode)
{
    return QKeySequence(Qt::CTRL | modeEntry(mode).key);
}

QString modeTitle(Mode mode)
{
    return QString::fromUtf8(modeEntry(mode).title);
}

constexpr MainWindow::Option Options[] = {MainWindow::Option::FollowReading, MainWindow::Option::ListenMode,
                                          MainWindow::Option::CourseChoice};

QString optionButton(MainWindow::Option option)
{
    return QStringLiteral("xuanxiang(%1)").arg(static_cast<int>(option));
}

// The tip of the list's listening mode; it applies only where the word list is in use.
QString listenModeTip()
{
    return QStringLiteral("提示：听读模式下可点击课文列表朗读或者键盘上下键选择朗读");
}

} // namespace

MainWindow::MainWindow(const DataTree &tree, Player &player, EffectOutput *effectOutput, QWidget *parent)
    : ProgramWindow(QStringLiteral("main"), tree, ProgramSettings::TrainerSection, parent, Qt::Tool)
    , m_tree(tree)
    , m_player(player)
    , m_effects(tree, Effects::trainerEffects(), effectOutput)
    , m_data(tree)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Wordfern"));
    setRoundedOutline();
    m_effects.setSoundOn(true);
    m_mirror = std::make_unique<Mirror>(this);
    connect(m_mirror.get(), &Mirror::closed, this, &QWidget::close);

    buildControls();
    m_tip = new TipLine(*this);
    m_reading = new ReadingArea(*this, player, tree, &m_effects);
    connect(m_reading, &ReadingArea::problem, this, &MainWindow::showTip);
    buildPressedLooks();

    QStringList problems = m_data.resumeAnswers();
    connect(&m_data.answers(), &AnswerWriter::problem, this, &MainWindow::showTip);
    connect(&m_data.answers(), &AnswerWriter::waitingChanged, m_tip, &TipLine::showAnswersWaiting);
    problems << m_data.open(this);

    buildShadowing();

    TrainerContext ctx;
    ctx.tree = tree;
    ctx.words = &m_data.words();
    ctx.practice = &m_data.practice();
    ctx.answers = &m_data.answers();
    ctx.player = &player;
    ctx.effects = &m_effects;
    ctx.mainWindow = this;
    ctx.courseKey = [this] { return courseKey(); };
    ctx.courseName = [this] { return courseName(); };
    ctx.setTitle = [this](const QString &text) { setTitle(text); };
    ctx.showTip = [this](const QString &text) { showTip(text); };
    m_exercises = std::make_unique<Exercises>(ctx, this, skin().place(QStringLiteral("content")));
    connect(m_exercises.get(), &Exercises::dueChanged, m_due, &DueLabel::refresh);
    connect(m_exercises.get(), &Exercises::listenRequested, this, &MainWindow::listenToReview);
    // Ctrl+H: the history of handed-in runs of the course.
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(historyKey, &QShortcut::activated, this, [this] { m_exercises->openHistory(this); });
    // Ctrl+N: the course maker.
    auto *makerKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(makerKey, &QShortcut::activated, this, &MainWindow::openMaker);
    // Ctrl+,: the settings.
    auto *settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settingsKey, &QShortcut::activated, this, &MainWindow::openSettings);
    buildKeys();

    const SettingsFile settings(tree.settingsFile());
    AccentDisplay::instance().setStyle(readAccentStyle(settings));
    if (m_data.readOnly() || !settings.isWritable())
        problems << QStringLiteral("数据文件夹不能写入：答案和所选课程都不会保存。");
    const QString courseProblem = holdStoredCourse();
    if (!courseProblem.isEmpty())
        problems << courseProblem;
    loadWords();

    showPressed(Option::ListenMode);
    resetPlayer(m_reading->loop(), player);

    if (!skinProblem().isEmpty())
        problems << skinProblem();
    if (!problems.isEmpty())
        showTip(problems.join(QLatin1Char(' ')));
    // Where the learner left the window, the setters as they were.
    restorePlace(m_reading->loop(), [this](int cishu, int miao) { m_reading->setSetters(cishu, miao); });
}

MainWindow::~MainWindow()
{
    dropCourseChooser();
    m_reading->loop().halt();
}

void MainWindow::buildControls()
{
    for (const ModeEntry &entry : Modes) {
        ButtonEx *b = button(modeButton(entry.mode));
        connect(b, &ButtonEx::Click, this, [this, mode = entry.mode] { chooseMode(mode); });
        m_controls.insert(b->objectName(), b);
    }
    for (const char *name : {"xuanxiang(3)", "xuanxiang(2)", "xuanxiang(1)", "shezhibtn", "helpbtn", "Minimize", "exitbtn",
                             "cishubtn(1)", "cishubtn(2)", "miaoshubtn(1)", "miaoshubtn(2)"}) {
        ButtonEx *b = button(QString::fromUtf8(name));
        m_controls.insert(b->objectName(), b);
    }
    for (const Option option : Options)
        connect(control(optionButton(option)), &ButtonEx::Click, this, [this, option] { chooseOption(option); });
    connect(control(QStringLiteral("shezhibtn")), &ButtonEx::Click, this, &MainWindow::openSettings);
    connect(control(QStringLiteral("helpbtn")), &ButtonEx::Click, this, &MainWindow::openHelp);
    connect(control(QStringLiteral("Minimize")), &ButtonEx::Click, this, &MainWindow::minimizeToTaskbar);
    connect(control(QStringLiteral("exitbtn")), &ButtonEx::Click, this, &MainWindow::exitProgram);

    m_title = label(QStringLiteral("tsbiaotilabel"), modeTitle(Mode::Browse));
    m_course = label(QStringLiteral("kechenmingcheng"));
    m_due = new DueLabel(m_tree, label(QStringLiteral("duelabel")));
    m_due->setTomorrowShown(true); // the title band has room for tomorrow's count
    connect(m_due, &DueLabel::problem, this, &MainWindow::showTip);
}

void MainWindow::buildShadowing()
{
    // 跟读录音: the learner says each word after it in follow-reading; its panel, built when first
    // ticked, shows under the list.
    m_shadowCheck = new XpCheckBox(this);
    m_shadowCheck->setObjectName(QStringLiteral("shadowcheck"));
    if (const XpCheckBox *like = findChild<XpCheckBox *>(QStringLiteral("richeck")))
        m_shadowCheck->setFont(like->font()); // before the caption is measured, as the display check boxes
    m_shadowCheck->setCaption(QStringLiteral("跟读录音"));
    m_shadowCheck->setToolTip(QStringLiteral("全文跟读时，每个单词读完后录下你的跟读，与示范比较音调（R 重录，P 回放）"));
    placeControl(m_shadowCheck);
    m_shadowCheck->setValue(0);
    // The click comes before the value turns: a box that reads 1 is being unticked.
    connect(m_shadowCheck, &XpChoice::Click, this, [this] {
        if (!m_shadowing) {
            m_shadowing = new ShadowingPanel(*m_reading, m_player, m_tree, &m_data.answers(), [this] { return courseKey(); },
                                             this);
            connect(m_shadowing, &ShadowingPanel::problem, this, &MainWindow::showTip);
            chainTabOrder(nullptr);
        }
        m_shadowing->setOn(m_shadowCheck->value() != 1);
        m_shadowing->setKeysEnabled(listMode());
    });
}

void MainWindow::buildPressedLooks()
{
    // The pressed looks of the two reading-mode buttons.
    for (int i = 1; i <= 2; ++i) {
        const QString name = QStringLiteral("xuanxiang1(%1)").arg(i);
        ButtonEx *b = control(QStringLiteral("xuanxiang(%1)").arg(i));
        auto *pressed = new QLabel(this);
        pressed->setObjectName(name);
        const QPixmap pm = skin().picture(name);
        if (pm.isNull()) {
            pressed->setText(b->caption().isEmpty() ? QString::fromUtf8(i == 1 ? "全文跟读" : "听读模式") : b->caption());
            pressed->setAlignment(Qt::AlignCenter);
            pressed->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pressed->setGeometry(b->geometry());
        } else {
            pressed->setPixmap(pm);
            pressed->setGeometry(QRect(b->geometry().topLeft(), pm.size()));
        }
        pressed->hide();
        m_pressed[i] = pressed;
    }
}

void MainWindow::buildKeys()
{
    // Ctrl+1 to Ctrl+9 and Ctrl+0 choose the ten modes; the mode buttons' tool tips say so.
    for (const ModeEntry &entry : Modes) {
        const Mode mode = entry.mode;
        const QKeySequence keys = modeKeys(mode);
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, mode] { chooseMode(mode); });
        control(modeButton(mode))->setToolTip(QStringLiteral("%1（%2）").arg(modeTitle(mode), keys.toString(QKeySequence::NativeText)));
    }
    chainTabOrder(nullptr);
    connect(m_exercises.get(), &Exercises::panelBuilt, this, &MainWindow::chainTabOrder);
}

void MainWindow::chainTabOrder(QWidget *newPanel)
{
    // Tab goes through the modes, the reading-mode buttons, the reading area, the exercise panels
    // built so far (each in its own order), then the window's buttons: ✕ is last, also for Shift+Tab
    // from a panel's first control. A panel is built after these buttons, and Qt would put its
    // controls behind them.
    QList<QWidget *> chain;
    for (const ModeEntry &entry : Modes)
        chain << control(modeButton(entry.mode));
    for (const Option option : Options)
        chain << control(optionButton(option));
    chain << m_reading->tabChain();
    chain << m_shadowCheck;
    if (m_shadowing)
        chain << m_shadowing->tabControls();
    QList<QWidget *> panels = m_exercises->builtPanels();
    if (newPanel && !panels.contains(newPanel))
        panels << newPanel;
    for (QWidget *panel : panels) {
        // The panel's controls in the order the panel gave them.
        for (QWidget *w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
            if (panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
                chain << w;
        }
    }
    for (const char *name : {"shezhibtn", "helpbtn", "Minimize", "exitbtn"})
        chain << control(QString::fromUtf8(name));
    setTabChain(chain);
}

bool MainWindow::listMode() const
{
    return modeEntry(m_mode).kind == ModeKind::WordList;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys no control took: in the list modes Space reads the selected word again, Up and Down move
    // in the list.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && listMode()) {
        switch (event->key()) {
        case Qt::Key_Space: m_reading->replaySelected(); return;
        case Qt::Key_Up: m_reading->stepSelection(-1); return;
        case Qt::Key_Down: m_reading->stepSelection(1); return;
        default: break;
        }
    }
    SkinWindow::keyPressEvent(event);
}

ButtonEx *MainWindow::control(const QString &name) const
{
    return m_controls.value(name);
}

QString MainWindow::title() const { return m_title->text(); }
QString MainWindow::tip() const { return m_tip->text(); }

void MainWindow::showTip(const QString &text)
{
    m_tip->show(text);
}
bool MainWindow::pressedLookShown(Option option) const { return !m_pressed.at(static_cast<int>(option))->isHidden(); }

void MainWindow::setTitle(const QString &text)
{
    m_title->setText(text);
}

void MainWindow::loadWords()
{
    WordPages words;
    QString error;
    LessonDb &db = m_data.words();
    const bool ok = db.isOpen() && words.open(db, courseKey(), &error);
    if (m_reading->setWords(std::move(words)) > 0)
        return;
    if (!db.isOpen())
        return; // the tip line already says why
    if (!ok)
        showTip(QStringLiteral("无法读取课程单词：%1").arg(error));
    else
        showTip(QStringLiteral("课程“%1”没有单词（课程代号 %2）。请点击『选择课程』换一个课程。")
                    .arg(courseName(), courseKey()));
}

void MainWindow::showPressed(std::optional<Option> option)
{
    for (const Option shown : {Option::FollowReading, Option::ListenMode}) {
        const int i = static_cast<int>(shown);
        control(QStringLiteral("xuanxiang(%1)").arg(i))->setVisible(shown != option);
        m_pressed[i]->setVisible(shown == option);
    }
}

void MainWindow::listenToReview(const std::vector<qint64> &rowIds)
{
    m_exercises->hidePanels();
    WordPages words;
    words.openRows(m_data.words(), rowIds);
    m_reading->setWords(std::move(words));
    m_reviewList = true;
    setTitle(QStringLiteral("今日复习"));
    chooseOption(Option::FollowReading); // reads them aloud one after another, each from its own recording
}

MainWindow::RunChoice MainWindow::askAboutRun(const QString &leaving)
{
    const int answers = m_exercises->runAnswers();
    if (answers <= 0)
        return RunChoice::Leave;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Wordfern"),
                    QStringLiteral("这次练习已经回答了 %1 题，还没有交卷。\n交卷后可以看到成绩，并记入练习历史。").arg(answers),
                    QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("runQuestion"));
    QPushButton *handIn = ask.addButton(QStringLiteral("交卷"), QMessageBox::AcceptRole);
    QPushButton *leave = ask.addButton(leaving, QMessageBox::DestructiveRole);
    QPushButton *stay = ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    ask.setDefaultButton(handIn);
    ask.setEscapeButton(stay);
    ask.exec();
    returnFocusTo(this);
    if (ask.clickedButton() == handIn) {
        m_exercises->handInRun();
        return RunChoice::HandIn;
    }
    return ask.clickedButton() == leave ? RunChoice::Leave : RunChoice::Stay;
}

void MainWindow::chooseMode(Mode mode)
{
    // A run with answers is not dropped without asking.
    if (askAboutRun(QStringLiteral("不交卷，换到%1").arg(modeTitle(mode))) != RunChoice::Leave)
        return;
    showMode(mode);
}

void MainWindow::showMode(Mode mode)
{
    m_exercises->hidePanels();
    if (m_reviewList) { // the course's words come back to the list
        m_reviewList = false;
        loadWords();
    }
    m_reading->blankColumn(-1);
    chooseOption(Option::ListenMode);

    setTitle(modeTitle(mode));
    m_mode = mode;
    const ModeEntry &entry = modeEntry(mode);
    if (m_shadowing)
        m_shadowing->setKeysEnabled(listMode());
    QWidget *panel = nullptr;
    switch (entry.kind) {
    case ModeKind::WordList:
        if (entry.blanked >= 0)
            m_reading->blankColumn(entry.blanked);
        break;
    case ModeKind::Practice:
        m_exercises->enterPractice(*entry.direction);
        panel = m_exercises->practice();
        break;
    case ModeKind::Dictation:
        m_exercises->enterDictation();
        panel = m_exercises->dictationView();
        break;
    case ModeKind::Game:
        m_exercises->enterGame(); // replaces the title by the chosen kind of game
        panel = m_exercises->game();
        break;
    case ModeKind::Review:
        m_exercises->enterReview();
        panel = m_exercises->reviewView();
        break;
    }
    if (panel) {
        // The list's reading tip does not apply over an exercise; a problem the panel reported stays.
        if (tip() == listenModeTip())
            showTip(QString());
        // The panel takes the keyboard from the list it covers.
        panel->raise();
        if (entry.kind == ModeKind::Review && !panel->isAncestorOf(focusWidget()))
            m_exercises->reviewView()->focusFirst(); // a panel of buttons only: the first has the keyboard
        else if (!panel->isAncestorOf(focusWidget()))
            panel->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::chooseOption(Option option)
{
    ReadingLoop &loop = m_reading->loop();
    switch (option) {
    case Option::FollowReading:
        // The loop does the common part (click sound, everything stopped) before it starts.
        // The tip first: a clip that cannot play says so in the tip line.
        showPressed(std::nullopt);
        showTip(QStringLiteral("提示：『全文跟读』软件自动全文朗读，用户可跟读"));
        loop.startReading();
        showPressed(Option::FollowReading);
        m_reading->focusList();
        break;
    case Option::ListenMode:
        loop.stop();
        showTip(listenModeTip());
        showPressed(Option::ListenMode);
        break;
    case Option::CourseChoice:
        loop.stop();
        showPressed(std::nullopt);
        showTip(courseChoiceTip());
        showCourseChooser(QStringLiteral("Wordfern－课程选择"), m_effects,
                          [this](CourseDialog &chooser) { chooser.setMakeCourse([this] { openMaker(); }); });
        break;
    }
}

QString MainWindow::courseChoiceTip()
{
    // The courses the dialog offers: those of its two lists.
    int courses = 0;
    for (const QString list : {QStringLiteral("1"), QStringLiteral("2")}) {
        std::vector<qint64> rows;
        if (!m_data.words().isOpen() || !m_data.words().readSetRowIds(QStringLiteral("kecheng"), list, &rows)) {
            courses = -1;
            break;
        }
        courses += int(rows.size());
    }
    const QString offered = courses < 0 ? QStringLiteral("课程") : QStringLiteral("%1个课程").arg(courses);
    return QStringLiteral("提示：『选择课程』可选择%1进行学习；按 Ctrl+N 可制作自己的课程").arg(offered);
}

void MainWindow::courseChosen(const QString &key, const QString &name)
{
    holdCourse(key, name);
    reloadCourse();
}

void MainWindow::openMaker()
{
    // The maker plays its clips on this window's player: the reading stops.
    m_reading->loop().stop();
    if (!m_maker) {
        // The maker's module (with its libraries) is opened the first time it is asked for.
        QString problem;
        const MakerEntry *maker = courseMaker(&problem);
        if (!maker) {
            showTip(problem);
            return;
        }
        m_makerEntry = maker;
        m_maker.reset(maker->createWindow(m_tree, m_player, [this](const QString &key, const QString &name) {
            // The course being learnt was corrected: its words come again.
            if (key == courseKey()) {
                holdCourse(key, name);
                reloadCourse();
            }
        }));
    }
    m_makerEntry->showFor(m_maker.get(), this);
}

void MainWindow::holdCourse(const QString &key, const QString &name)
{
    ProgramWindow::holdCourse(key, name);
    m_course->setText(name);
}

void MainWindow::reloadCourse()
{
    loadWords();
    m_reading->loop().restart();
    showMode(Mode::Browse); // the course has changed already: nothing left to ask
}

void MainWindow::openSettings()
{
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsWindow>(m_tree);
    m_settingsWindow->showFor(this);
}

void MainWindow::openHelp()
{
    openHelpFile(m_tree, this, [this](const QString &problem) { showTip(problem); });
}

void MainWindow::minimizeToTaskbar()
{
    m_effects.play(Effect::Clique);
    m_mirror->timer1()->start();
    m_mirror->showMinimized();
}

void MainWindow::exitProgram()
{
    m_effects.play(Effect::Clique);
    if (askAboutRun(QStringLiteral("不交卷，退出")) != RunChoice::Leave)
        return;
    m_runLeft = true; // closing asks no more
    m_mirror->timer1()->stop();
    const QString home = QStringLiteral(WF_HOME_PAGE);
    if (!home.isEmpty())
        openWithDesktop(QUrl(home));
    m_reading->loop().halt();
    close();
}

void MainWindow::endWithoutQuestions()
{
    m_noQuestions = true;
    close();
}

void MainWindow::setVisible(bool visible)
{
    SkinWindow::setVisible(visible);
    // The taskbar's stand-in, never seen, once this window's own map has been asked for (before
    // it, from the show event, it held that map back).
    if (visible && !m_mirrorShown) {
        m_mirrorShown = true;
        m_mirror->show();
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    SkinWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_due->refresh(); // on a worker thread, once the window is up
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    SkinWindow::changeEvent(event);
    // The mini reader may have chosen another course meanwhile: shown when the learner comes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_started && !m_ending)
        takeStoredCourse();
}

void MainWindow::takeStoredCourse()
{
    if (const std::optional<StoredCourse> course = changedStoredCourse()) {
        holdCourse(course->key, course->name);
        reloadCourse();
    }
}

void MainWindow::sayLostWrites(const QString &problem)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Wordfern"),
                                problem + QStringLiteral("\n\n关闭后它们就会丢失。请按“另存为CSV”把它们另存到其他位置（例如另一块磁盘）。"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("lostWrites"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *save = box->addButton(QStringLiteral("另存为CSV…"), QMessageBox::AcceptRole);
    QPushButton *drop = box->addButton(QStringLiteral("不保存，关闭"), QMessageBox::DestructiveRole);
    box->setDefaultButton(save);
    box->setEscapeButton(drop);
    connect(box, &QMessageBox::finished, this, [this, box, save, problem] {
        if (box->clickedButton() != save) {
            close();
            return;
        }
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存没有保存的答案"),
                                                          QDir::home().filePath(QStringLiteral("没有保存的答案.csv")),
                                                          QStringLiteral("CSV 表格 (*.csv)"));
        QString error;
        if (path.isEmpty() || !replaceFileContent(path, writesAsCsv(m_data.answers().pendingItems()), &error)) {
            sayLostWrites(error.isEmpty() ? problem : problem + QStringLiteral("\n\n另存为 CSV 没有成功：") + error);
            return;
        }
        showTip(QStringLiteral("没有保存的答案已另存为 %1。").arg(QDir::toNativeSeparators(path)));
        close();
    });
    box->open();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A draft not saved yet: the maker asks first, and the learner may stay.
    if (!m_ending && !m_noQuestions && m_maker && m_maker->isVisible() && !m_maker->close()) {
        event->ignore();
        return;
    }
    // A run with answers not handed in: the learner hands it in first, leaves it, or stays.
    if (!m_ending && !m_noQuestions && !m_keepingAnswers && !m_runLeft) {
        switch (askAboutRun(QStringLiteral("不交卷，退出"))) {
        case RunChoice::Leave: break;
        case RunChoice::HandIn:
        case RunChoice::Stay: event->ignore(); return;
        }
    }
    if (!m_ending && !m_answersKept && m_data.answers().pendingCount() > 0) {
        // Answers still wait to be stored: they get a few seconds, then go into the journal that
        // the next start stores. The window closes afterwards.
        event->ignore();
        if (!m_keepingAnswers) {
            m_keepingAnswers = true;
            showTip(QStringLiteral("正在保存答案，请稍候……"));
            m_data.answers().finish(AnswerWriter::CloseWaitMs, [this](const QString &problem) {
                m_answersKept = true;
                if (!problem.isEmpty()) {
                    showTip(problem);
                    std::fprintf(stderr, "%s\n", qPrintable(problem));
                    // An end asked for by the system (no one to answer) ends at once.
                    if (!m_noQuestions && !m_data.answers().pendingItems().isEmpty()) {
                        sayLostWrites(problem);
                        return;
                    }
                }
                close();
            });
        }
        return;
    }
    event->accept();
    if (m_ending)
        return;
    m_ending = true;
    rememberPlace(m_reading->loop());
    m_reading->loop().halt();
    m_mirror->timer1()->stop();
    m_mirror->hide();
    if (courseChooser())
        courseChooser()->hide();
    if (m_maker)
        m_maker->hide();
    m_exercises->hidePanels();
    emit programEnding();
}

} // namespace wf
