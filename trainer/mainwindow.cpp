#include "trainer/mainwindow.h"

#include "ui/widgets/plaintext.h"
#include "core/media/player.h"
#include "core/base/settingsfile.h"
#include "course/coursedialog.h"
#include "ui/desktop/desktop.h"
#include "trainer/dictationpanel.h"
#include "trainer/exercises.h"
#include "trainer/gamepanel.h"
#include "trainer/mirror.h"
#include "trainer/practicepanel.h"
#include "trainer/trainercontext.h"
#include "trainer/wordlistmodel.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/desktop/importdialog.h"
#include "ui/widgets/xpcheckbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

#include <algorithm>

namespace wf {

namespace {


// Columns of ListView1: the three texts, then the clip data out of view.
using enum WordListModel::Column;

const char *const ModeTitles[9] = {"逐词浏览", "单词回想", "词义回想", "发音回想", "看词义选单词",
                                   "看单词选词义", "听读音选单词", "听写单词", "无敌枪手"};

QString initialStripText(int line)
{
    static const char *const texts[3] = {"日文", "发音", "中文"};
    return QString::fromUtf8(texts[line]);
}

} // namespace

MainWindow::MainWindow(const DataTree &tree, Player &player, EffectOutput *effectOutput, QWidget *parent)
    : SkinWindow(QStringLiteral("main"), parent, Qt::Tool)
    , m_tree(tree)
    , m_effects(tree, Effects::trainerEffects(), effectOutput)
    , m_answers(tree)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Wordfern"));
    setRoundedOutline();
    m_effects.setSoundOn(true);
    m_mirror = std::make_unique<Mirror>(this);
    connect(m_mirror.get(), &Mirror::closed, this, &QWidget::close);

    m_loop = new ReadingLoop(player, tree, &m_effects, ReadingLoop::trainerStyle(), this);
    m_loop->setList(this);
    new ReadingTimers(*m_loop);
    connect(m_loop, &ReadingLoop::clipProblem, this, &MainWindow::showTip);

    buildControls();

    QStringList problems;
    // Answers a former run could not store are stored first.
    if (QString error; !m_answers.resumeJournal(&error))
        problems << error;
    m_words.setAnswerWriter(&m_answers);
    m_practice.setAnswerWriter(&m_answers);
    connect(&m_answers, &AnswerWriter::writeFailed, this, &MainWindow::showTip);
    connect(&m_answers, &AnswerWriter::waitingChanged, this, &MainWindow::showAnswersWaiting);
    {
        ImportDialog progress(this);
        QString error;
        if (!m_words.open(tree.wordDatabase(), progress.callback(), &error))
            problems << error;
        if (!m_practice.open(tree.practiceDatabase(), progress.callback(), &error))
            problems << error;
        // Imported with doubts (now or before): said in the import's window and in the tip.
        QStringList doubts;
        for (const LessonDb *db : {&m_words, &m_practice})
            if (!db->importDoubts().isEmpty())
                doubts << db->importDoubts();
        progress.finish(doubts.join(QLatin1Char(' ')));
        problems << doubts;
    }

    TrainerContext ctx;
    ctx.tree = tree;
    ctx.words = &m_words;
    ctx.practice = &m_practice;
    ctx.answers = &m_answers;
    ctx.player = &player;
    ctx.effects = &m_effects;
    ctx.mainWindow = this;
    ctx.courseKey = [this] { return m_courseKey; };
    ctx.courseName = [this] { return m_course->text(); };
    ctx.setTitle = [this](const QString &text) { setTitle(text); };
    ctx.showTip = [this](const QString &text) { showTip(text); };
    m_exercises = std::make_unique<Exercises>(ctx, this, skin().place(QStringLiteral("content")));
    // Ctrl+H: the history of handed-in runs of the course.
    auto *historyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(historyKey, &QShortcut::activated, this, [this] { m_exercises->openHistory(this); });

    const SettingsFile settings(tree.settingsFile());
    if (m_practice.isReadOnly() || m_words.isReadOnly() || !settings.isWritable())
        problems << QStringLiteral("数据文件夹不能写入：答案和所选课程都不会保存。");
    QString courseProblem;
    const StoredCourse course = StoredCourse::read(settings, &courseProblem);
    m_courseKey = course.key;
    m_course->setText(course.name);
    if (!courseProblem.isEmpty())
        problems << courseProblem;
    loadWords();

    showPressed(2);
    m_loop->halt();
    player.setAutoStart(false);
    player.stop();
    player.setVolume(100);

    if (!skinProblem().isEmpty())
        problems << skinProblem();
    if (!problems.isEmpty())
        showTip(problems.join(QLatin1Char(' ')));
    centreOnScreen();
}

MainWindow::~MainWindow()
{
    m_loop->halt();
}

void MainWindow::buildControls()
{
    for (int i = 0; i < 9; ++i) {
        ButtonEx *b = button(QStringLiteral("mianbtn(%1)").arg(i));
        connect(b, &ButtonEx::Click, this, [this, i] { mianbtn(i); });
        m_controls.insert(b->objectName(), b);
    }
    for (const char *name : {"xuanxiang(3)", "xuanxiang(2)", "xuanxiang(1)", "helpbtn", "Minimize", "exitbtn",
                             "cishubtn(1)", "cishubtn(2)", "miaoshubtn(1)", "miaoshubtn(2)"}) {
        ButtonEx *b = button(QString::fromUtf8(name));
        m_controls.insert(b->objectName(), b);
    }
    for (int i = 1; i <= 3; ++i)
        connect(control(QStringLiteral("xuanxiang(%1)").arg(i)), &ButtonEx::Click, this, [this, i] { xuanxiang(i); });
    connect(control(QStringLiteral("helpbtn")), &ButtonEx::Click, this, &MainWindow::helpbtn);
    connect(control(QStringLiteral("Minimize")), &ButtonEx::Click, this, &MainWindow::minimizeToTaskbar);
    connect(control(QStringLiteral("exitbtn")), &ButtonEx::Click, this, &MainWindow::exitbtn);
    for (int i = 1; i <= 2; ++i) {
        connect(control(QStringLiteral("cishubtn(%1)").arg(i)), &ButtonEx::Click, this, [this, i] { applySetter(true, i); });
        connect(control(QStringLiteral("miaoshubtn(%1)").arg(i)), &ButtonEx::Click, this, [this, i] { applySetter(false, i); });
    }

    const QFont titleFont = cjkFont(QStringLiteral("仿宋_GB2312"), 18, true);
    m_title = plainLabel(new QLabel(QString::fromUtf8(ModeTitles[0]), this));
    m_title->setObjectName(QStringLiteral("tsbiaotilabel"));
    placeControl(m_title);
    m_title->setFont(titleFont);
    m_course = plainLabel(new QLabel(this));
    m_course->setObjectName(QStringLiteral("kechenmingcheng"));
    placeControl(m_course);
    m_course->setFont(cjkFont(QStringLiteral("宋体"), 14.25));
    m_tip = plainLabel(new QLabel(this));
    m_tip->setObjectName(QStringLiteral("tishilabel"));
    placeControl(m_tip);
    m_tip->setFont(cjkFont(QStringLiteral("宋体"), 10.5));
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Picture2 with the word list. The list fits inside its panel (a list taller than the panel
    // would lose its last row and scroll bar end under the panel's edge).
    m_listPanel = new QFrame(this);
    m_listPanel->setObjectName(QStringLiteral("Picture2"));
    placeControl(m_listPanel);
    m_listPanel->setStyleSheet(QStringLiteral("QFrame#Picture2 { background: #f3f4ec; }"));
    m_model = new WordListModel(this);
    // Said after the paint or the read that met it: the rows that could not be read stay empty.
    connect(m_model, &WordListModel::readFailed, this,
            [this](const QString &message) { showTip(QStringLiteral("无法读取课程单词：%1").arg(message)); },
            Qt::QueuedConnection);
    m_list = new QTreeView(m_listPanel);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    placeControl(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setToolTip(QStringLiteral("单击朗读"));
    m_list->setFont(cjkFont(QStringLiteral("宋体"), 12));
    m_list->header()->setStretchLastSection(false);
    const int third = m_list->width() / 3;
    m_list->setColumnWidth(JpColumn, third);
    m_list->setColumnWidth(FyColumn, third);
    m_list->header()->setSectionResizeMode(CnColumn, QHeaderView::Stretch);
    // The clip data rides along beyond the visible width.
    for (int c : {StartColumn, EndColumn, SoundColumn})
        m_list->setColumnHidden(c, true);
    m_list->installEventFilter(this);
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) { m_loop->clickRow(index.row() + 1); });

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

    // Display check boxes: richeck governs line 0, fycheck line 1, hancheck line 2.
    const struct { const char *name; const char *caption; int line; } checks[] = {
        {"richeck", "显示日语", 0}, {"hancheck", "显示中文", 2}, {"fycheck", "显示发音", 1}};
    for (const auto &c : checks) {
        auto *box = new XpCheckBox(this);
        box->setObjectName(QString::fromUtf8(c.name));
        box->setCaption(QString::fromUtf8(c.caption));
        box->setFont(cjkFont(QStringLiteral("宋体"), 9));
        placeControl(box);
        box->setValue(1);
        const int line = c.line;
        connect(box, &XpChoice::Click, this, [this, line] { toggleStripLine(line); });
        m_checks[line] = box;
    }

    // controlframe(0): the repeat and pause setters.
    auto *setters = new QFrame(this);
    setters->setObjectName(QStringLiteral("controlframe0"));
    placeControl(setters);
    setters->setStyleSheet(QStringLiteral("QFrame#controlframe0 { background: #ececec; }"));
    const QFont small = cjkFont(QStringLiteral("宋体"), 9);
    const char *const labels[] = {"朗读", "次", "间隔", "秒"};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(QString::fromUtf8(labels[i]), setters);
        label->setFont(small);
        label->setGeometry(skin().place(QStringLiteral("controllabel(%1)").arg(i)));
    }
    // The boxes leave room for the +/- buttons, which sit centred on the row.
    auto makeBox = [&](const char *name) {
        auto *box = new QLineEdit(QStringLiteral("1"), setters);
        box->setObjectName(QString::fromUtf8(name));
        placeControl(box);
        box->setFont(small);
        box->setAlignment(Qt::AlignCenter);
        box->setFrame(false);
        box->setTextMargins(0, 0, 0, 0);
        box->setStyleSheet(QStringLiteral("QLineEdit { padding: 0; border: 1px solid #b8b8b8; background: white; }"));
        return box;
    };
    m_cishuText = makeBox("cishutext");
    m_miaoText = makeBox("miaotext");
    for (const char *name : {"cishubtn(1)", "cishubtn(2)", "miaoshubtn(1)", "miaoshubtn(2)"})
        control(QString::fromUtf8(name))->raise();

    // fayinframe: the current word, large.
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("fayinframe"));
    placeControl(strip);
    strip->setStyleSheet(QStringLiteral("QFrame#fayinframe { background: #9bcbdf; }"));
    // Each line reaches down to the next one, so that the 18 pt CJK glyphs keep their full line height.
    for (int i = 0; i < 3; ++i) {
        auto *line = plainLabel(new QLabel(initialStripText(i), strip));
        line->setObjectName(QStringLiteral("fayintext%1").arg(i));
        placeControl(line);
        line->setFont(titleFont);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_strip[i] = line;
    }
}

ButtonEx *MainWindow::control(const QString &name) const
{
    return m_controls.value(name);
}

QString MainWindow::courseName() const { return m_course->text(); }
QString MainWindow::title() const { return m_title->text(); }
QString MainWindow::tip() const { return m_tip->text(); }
QString MainWindow::stripText(int line) const { return m_stripTexts.at(line); }
bool MainWindow::stripLineShown(int line) const { return !m_strip.at(line)->isHidden(); }
XpCheckBox *MainWindow::checkBox(int line) const { return m_checks.at(line); }
bool MainWindow::pressedLookShown(int index) const { return !m_pressed.at(index)->isHidden(); }

void MainWindow::showTip(const QString &text)
{
    // The whole message is shown: wrapped onto more lines, as far down as the window reaches, when
    // it is wider than its place. The tool tip and the accessible text hold it whole too.
    const QString shown = cappedText(text, Qt::ElideMiddle, 1000);
    m_tip->setText(shown);
    m_tip->setToolTip(plainToolTip(text));
    m_tip->setAccessibleName(shown);
    const QRect place = skin().place(m_tip->objectName());
    const int needed = m_tip->heightForWidth(place.width());
    const int room = height() - place.top();
    m_tip->setGeometry(place.x(), place.y(), place.width(), std::max(place.height(), std::min(needed, room)));
}

void MainWindow::showAnswersWaiting(bool waiting)
{
    static const QString waitingText = QStringLiteral("答案等待保存：另一个程序正在使用数据库，它放开后答案即会保存。");
    if (waiting) {
        if (tip() != waitingText)
            m_tipBeforeWaiting = tip();
        showTip(waitingText);
    } else if (tip() == waitingText) {
        showTip(m_tipBeforeWaiting);
    }
}

void MainWindow::setTitle(const QString &text)
{
    m_title->setText(text);
}

void MainWindow::loadWords()
{
    WordPages words;
    QString error;
    const bool ok = m_words.isOpen() && words.open(m_words, m_courseKey, &error);
    m_model->setWords(std::move(words));
    if (m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0, JpColumn));
        xiantext();
        return;
    }
    for (int i = 0; i < 3; ++i)
        setStripText(i, initialStripText(i));
    if (!m_words.isOpen())
        return; // the tip line already says why
    if (!ok)
        showTip(QStringLiteral("无法读取课程单词：%1").arg(error));
    else
        showTip(QStringLiteral("课程“%1”没有单词（课程代号 %2）。请点击『选择课程』换一个课程。")
                    .arg(courseName(), m_courseKey));
}

int MainWindow::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MainWindow::xiantext()
{
    const int index = currentRow();
    if (index < 0)
        return;
    m_model->restoreRow(index);
    for (int line = 0; line < 3; ++line)
        setStripText(line, m_model->text(index, line)); // lines 0 to 2 show columns jp, fy, cn
}

void MainWindow::setStripText(int line, const QString &text)
{
    // As much as fits the line; the tool tip has more.
    m_stripTexts[line] = text;
    m_strip[line]->setText(fittedText(text, m_strip[line]->font(), m_strip[line]->width()));
    m_strip[line]->setToolTip(plainToolTip(text));
}

int MainWindow::rowCount() const
{
    return m_model->rowCount();
}

ReadingList::Row MainWindow::row(int n) const
{
    if (n < 1 || n > m_model->rowCount())
        return {};
    return {m_model->text(n - 1, SoundColumn), m_model->text(n - 1, StartColumn), m_model->text(n - 1, EndColumn),
            m_model->readProblem(n - 1)};
}

void MainWindow::showRow(int n)
{
    if (n < 1 || n > m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(n - 1, JpColumn);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    xiantext();
}

void MainWindow::focusList()
{
    if (m_list->isEnabled() && m_list->isVisible())
        m_list->setFocus();
}

void MainWindow::showPressed(int index)
{
    for (int i = 1; i <= 2; ++i) {
        control(QStringLiteral("xuanxiang(%1)").arg(i))->setVisible(i != index);
        m_pressed[i]->setVisible(i == index);
    }
}

void MainWindow::mianbtn(int index)
{
    if (index < 0 || index > 8)
        return;
    m_exercises->hidePanels();
    m_model->blankColumn(-1);
    xuanxiang(2);

    const int blanked[4] = {-1, JpColumn, CnColumn, FyColumn};
    if (index <= 3) {
        setTitle(QString::fromUtf8(ModeTitles[index]));
        m_model->blankColumn(blanked[index]);
        return;
    }
    if (index <= 6) {
        setTitle(QString::fromUtf8(ModeTitles[index]));
        m_exercises->enterPractice(AllDirections[index - 4]);
        if (QWidget *p = m_exercises->practice())
            p->raise();
    } else if (index == 7) {
        setTitle(QString::fromUtf8(ModeTitles[index]));
        m_exercises->enterDictation();
        if (QWidget *p = m_exercises->dictationView())
            p->raise();
    } else {
        setTitle(QString::fromUtf8(ModeTitles[index]));
        m_exercises->enterGame(); // replaces the title by the chosen kind of game
        if (QWidget *p = m_exercises->game())
            p->raise();
    }
}

void MainWindow::xuanxiang(int index)
{
    switch (index) {
    case 1:
        // The loop does the common part (click sound, everything stopped) before it starts.
        // The tip first: a clip that cannot play says so in the tip line.
        showPressed(0);
        showTip(QStringLiteral("提示：『全文跟读』软件自动全文朗读，用户可跟读"));
        m_loop->startReading();
        showPressed(1);
        focusList();
        break;
    case 2:
        m_loop->stop();
        showTip(QStringLiteral("提示：听读模式下可点击课文列表朗读或者键盘上下键选择朗读"));
        showPressed(2);
        break;
    case 3:
        m_loop->stop();
        showPressed(0);
        showTip(QStringLiteral("提示：『选择课程』可选择新标日初级的48个课程进行学习"));
        openCourseDialog();
        break;
    default:
        break;
    }
}

void MainWindow::openCourseDialog()
{
    if (!m_courseDialog) {
        m_courseDialog = std::make_unique<CourseDialog>(QStringLiteral("Wordfern－课程选择"), m_tree,
                                          CourseDialog::callerFor(this, m_effects, [this](const QString &key, const QString &name) {
                                              setCourse(key, name);
                                              csmainbtn();
                                          }));
        connect(m_courseDialog.get(), &CourseDialog::storeFailed, this, &MainWindow::showTip);
    }
    m_courseDialog->showForCaller();
}

void MainWindow::setCourse(const QString &key, const QString &name)
{
    m_courseKey = key;
    m_course->setText(name);
}

void MainWindow::csmainbtn()
{
    loadWords();
    m_loop->restart();
    mianbtn(0);
}

void MainWindow::applySetter(bool repeat, int index)
{
    QLineEdit *box = repeat ? m_cishuText : m_miaoText;
    const auto value = repeat ? m_loop->cishubtn(index, box->text()) : m_loop->miaoshubtn(index, box->text());
    if (value)
        box->setText(QString::number(*value));
}

void MainWindow::toggleStripLine(int line)
{
    // The box reports the click before its value flips: 1 means it is being unchecked.
    m_strip[line]->setVisible(m_checks[line]->value() != 1);
}

void MainWindow::helpbtn()
{
    if (const QString problem = openHelpFile(m_tree); !problem.isEmpty())
        showTip(problem);
}

void MainWindow::minimizeToTaskbar()
{
    m_effects.play(Effect::Clique);
    m_mirror->timer1()->start();
    m_mirror->showMinimized();
}

void MainWindow::exitbtn()
{
    m_effects.play(Effect::Clique);
    m_mirror->timer1()->stop();
    const QString home = QStringLiteral(WF_HOME_PAGE);
    if (!home.isEmpty())
        openWithDesktop(QUrl(home));
    m_loop->halt();
    close();
}

void MainWindow::showEvent(QShowEvent *event)
{
    SkinWindow::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_mirror->show();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_ending && !m_answersKept && m_answers.pendingCount() > 0) {
        // Answers still wait to be stored: they get a few seconds, then go into the journal that
        // the next start stores. The window closes afterwards.
        event->ignore();
        if (!m_keepingAnswers) {
            m_keepingAnswers = true;
            showTip(QStringLiteral("正在保存答案，请稍候……"));
            m_answers.finish(AnswerWriter::CloseWaitMs, [this](const QString &problem) {
                m_answersKept = true;
                if (!problem.isEmpty()) {
                    showTip(problem);
                    std::fprintf(stderr, "%s\n", qPrintable(problem));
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
    m_loop->halt();
    m_mirror->timer1()->stop();
    m_mirror->hide();
    if (m_courseDialog)
        m_courseDialog->hide();
    m_exercises->hidePanels();
    emit programEnding();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or Space reads the selected row, as a click does; Up and Down only move the selection.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentRow() >= 0) {
            m_loop->clickRow(currentRow() + 1);
            return true;
        }
    }
    return SkinWindow::eventFilter(watched, event);
}

} // namespace wf
