#include "minireader/stripwindow.h"
#include "ui/widgets/plaintext.h"

#include "core/media/player.h"
#include "core/base/settingsfile.h"
#include "core/daily/reviewplan.h"
#include "course/coursedialog.h"
#include "minireader/readermenu.h"
#include "ui/menu/cmenu.h"
#include "ui/widgets/accentmarks.h"
#include "ui/desktop/importdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextStream>

namespace wf {

namespace {

const QString EmptySetLine0 = QStringLiteral("本课没有单词");
const QString EmptySetLine2 = QStringLiteral("右击这里选择其他课程");

} // namespace

StripWindow::StripWindow(const DataTree &tree, Player *player, EffectOutput *effectOutput, QWidget *parent)
    : ProgramWindow(QStringLiteral("strip"), tree, ProgramSettings::ReaderSection, parent,
                    Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_tree(tree)
    , m_player(player)
    , m_effects(tree, Effects::readerEffects(), effectOutput)
    , m_loop(*player, tree, &m_effects, ReadingLoop::readerStyle())
    , m_timers(new ReadingTimers(m_loop))
{
    setWindowTitle(QStringLiteral("Pebbledrill"));
    setFocusPolicy(Qt::StrongFocus);

    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("textline(%1)").arg(i));
        placeControl(label);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // the strip decides what a press does
        m_lines[i] = label;
        setLineColour(i, Qt::black);
    }
    m_readingAccent = new AccentLabel(m_lines[1]);

    m_status = label(QStringLiteral("status"));
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textArea = skin().place(QStringLiteral("mainlabel"));

    m_exittime.setInterval(500);
    m_exittime.setSingleShot(true);
    connect(&m_loop, &ReadingLoop::problem, this, &StripWindow::showNote);
    // The end of the due words is said: the strip would otherwise rest on the last one in silence.
    connect(&m_loop, &ReadingLoop::listEnded, this, [this] {
        if (m_dueWords)
            showNote(QStringLiteral("今天到期的单词已全部读完。右击选择“自动跟读”回到课程。"));
    });
    connect(&m_exittime, &QTimer::timeout, this, [this] {
        m_effects.play(Effect::Clique);
        m_player->stop();
        close();
    });
    m_loop.setList(this);

    // Where the learner left the strip, its setters as they were.
    restorePlace(m_loop, [this](int cishu, int miao) {
        m_loop.setCishu(cishu);
        m_loop.setMiao(miao);
    });

    AccentDisplay::instance().setStyle(readAccentStyle(SettingsFile(m_tree.settingsFile())));
    // Start-up: effects on, the word source, settings, player, the course's words, the menu, reading.
    m_effects.setSoundOn(true);
    openWordDatabase();
    const QString courseProblem = holdStoredCourse();
    resetPlayer(m_loop, *m_player);
    reloadCourse();
    if (!courseProblem.isEmpty())
        showNote(courseProblem);
    else if (!m_db.importDoubts().isEmpty())
        showNote(m_db.importDoubts());
    buildMenu();
    startReading();
    watchSettings();
}

// ---- the shared settings file -------------------------------------------------------------

void StripWindow::watchSettings()
{
    // A write replaces the file (a rename): the watcher then loses it, so its folder is watched as
    // well and the file added again whenever it is there.
    if (!m_settingsWatcher) {
        m_settingsWatcher = new QFileSystemWatcher(this);
        connect(m_settingsWatcher, &QFileSystemWatcher::fileChanged, this, &StripWindow::settingsChanged);
        connect(m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this, &StripWindow::settingsChanged);
    }
    const QString file = m_tree.settingsFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir() && !m_settingsWatcher->directories().contains(folder))
        m_settingsWatcher->addPath(folder);
    if (QFileInfo(file).isFile() && !m_settingsWatcher->files().contains(file))
        m_settingsWatcher->addPath(file);
}

void StripWindow::settingsChanged()
{
    watchSettings();
    if (m_closing)
        return;
    AccentDisplay::instance().setStyle(readAccentStyle(SettingsFile(m_tree.settingsFile())));
    m_courseChanged = changedStoredCourse().has_value();
    if (m_courseChanged && !m_loop.gendu())
        takeStoredCourse();
}

void StripWindow::takeStoredCourse()
{
    m_courseChanged = false;
    const std::optional<StoredCourse> course = changedStoredCourse();
    if (!course)
        return;
    const bool reading = m_loop.gendu();
    m_takingCourse = true;
    holdCourse(course->key, course->name);
    reloadCourse();
    m_takingCourse = false;
    if (reading)
        startReading();
}

StripWindow::~StripWindow()
{
    dropCourseChooser();
    m_loop.setList(nullptr);
}

void StripWindow::openWordDatabase()
{
    // A legacy Access file is imported into SQLite on first use, with a progress bar.
    ImportDialog progress(nullptr, QStringLiteral("Pebbledrill－导入单词库"));
    m_db.open(m_tree.wordDatabase(), progress.callback(), &m_dbProblem);
    progress.finish(m_db.importDoubts());
}

void StripWindow::buildMenu()
{
    m_menu = std::make_unique<cMenu>();
    buildReaderMenu(*m_menu, m_tree);
    m_menu->setOnMenuCommand([this](int id) { menuCommand(id); });
}

// ---- the word set -------------------------------------------------------------------------

void StripWindow::reloadCourse()
{
    m_effects.play(Effect::Clique);
    m_loop.halt();
    m_dueWords = false;
    m_wordsetid = wf::wordSetId(courseKey());
    m_selected = 0;
    QString readProblem;
    m_words = {};
    if (m_dbProblem.isEmpty())
        m_words.open(m_db, courseKey(), &readProblem);
    if (m_words.count() == 0) {
        const QString problem = m_dbProblem.isEmpty() ? readProblem : m_dbProblem;
        if (problem.isEmpty()) {
            setLineText(0, EmptySetLine0);
            setLineText(1, QStringLiteral("[%1]").arg(m_wordsetid));
            setLineText(2, EmptySetLine2);
            setToolTip({});
        } else {
            showReadProblem(problem);
        }
    }
    m_loop.restart();
    focusList();
}

void StripWindow::showReadProblem(const QString &problem)
{
    setLineText(0, QStringLiteral("无法读取单词库"));
    // A message keeps its start and its end (the reason) in view.
    setLineText(1, problem, Qt::ElideMiddle);
    setLineText(2, EmptySetLine2);
    setToolTip(plainToolTip(problem));
}

ReadingList::Row StripWindow::row(int row) const
{
    QString problem;
    const Word &w = m_words.at(row - 1, &problem);
    return {w.sound, w.start, w.end, problem};
}

void StripWindow::showRow(int row)
{
    // `xiantext`: the selected row on the three lines; their visibility stays as it is.
    if (m_courseChanged && !m_takingCourse) {
        // The course was changed elsewhere while reading: the next word is the new course's.
        QTimer::singleShot(0, this, &StripWindow::takeStoredCourse);
    }
    m_selected = row;
    QString problem;
    const Word &w = m_words.at(row - 1, &problem);
    if (!problem.isEmpty()) {
        m_status->clear();
        showReadProblem(problem);
        return;
    }
    setLineText(0, w.jp);
    setLineText(1, QLatin1Char('[') + w.fy + QLatin1Char(']'));
    m_readingAccent->setReading(w.fy, w.accent);
    setLineText(2, w.cn);
    setToolTip({});
    m_status->clear();
}

void StripWindow::focusList()
{
    if (isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void StripWindow::setLineText(int line, const QString &text, Qt::TextElideMode elide)
{
    m_lineTexts[line] = text;
    QLabel *label = m_lines[line];
    setLineColour(line, Qt::black);
    // A text longer than its line is shortened by an ellipsis, cut between characters.
    label->setText(fittedText(text, label->font(), label->width(), elide));
    if (line == 1)
        m_readingAccent->setReading({}, std::nullopt); // a word's accent comes with the word (xiantext)
}

void StripWindow::setLineColour(int line, const QColor &colour)
{
    QPalette pal = m_lines[line]->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_lines[line]->setPalette(pal);
}

void StripWindow::showNote(const QString &message)
{
    // Said on the status line below the word, which stays in view, until the next word is shown;
    // the strip's tooltip keeps the whole message. A clip that cannot play counts as ended, so the
    // reading goes on.
    setToolTip(plainToolTip(message));
    m_status->setText(fittedText(message, m_status->font(), m_status->width(), Qt::ElideMiddle));
}

QString StripWindow::status() const
{
    return m_status->text();
}

// ---- operations ---------------------------------------------------------------------------

void StripWindow::readDueWords()
{
    m_effects.play(Effect::Clique);
    m_loop.halt();
    QString problem;
    const std::optional<std::vector<qint64>> due =
        m_dbProblem.isEmpty() ? dueWordRows(m_tree, m_db, QDateTime::currentSecsSinceEpoch(), &problem) : std::nullopt;
    const bool memory = due.has_value();
    const std::vector<qint64> rows = due.value_or(std::vector<qint64>{});
    m_dueWords = true;
    m_wordsetid = ReviewCourseKey;
    m_selected = 0;
    m_words = {};
    m_words.openRows(m_db, rows);
    m_loop.restart();
    if (rows.empty()) {
        setLineText(0, memory ? QStringLiteral("今天没有到期的单词") : QStringLiteral("复习记录无法读取"));
        setLineText(1, memory ? QString() : QStringLiteral("[%1]").arg(m_dbProblem.isEmpty() ? problem : m_dbProblem),
                    Qt::ElideMiddle);
        setLineText(2, QStringLiteral("右击这里选择“自动跟读”回到课程"));
        setToolTip(memory ? QString() : plainToolTip(problem));
        return;
    }
    m_loop.startReading();
    focusList();
}

void StripWindow::startReading()
{
    if (m_dueWords) // back to the course, read from its first word
        reloadCourse();
    if (m_words.count() == 0)
        return;
    m_loop.startReading();
    focusList();
}

void StripWindow::stopReading()
{
    m_loop.stop();
}

void StripWindow::openCourseChooser()
{
    m_loop.stop();
    // The strip stays above other windows; so must its chooser, or the strip would cover it.
    showCourseChooser(QStringLiteral("Pebbledrill－课程选择"), m_effects,
                      [](CourseDialog &chooser) { chooser.setWindowFlag(Qt::WindowStaysOnTopHint); });
}

void StripWindow::courseChosen(const QString &key, const QString &name)
{
    holdCourse(key, name);
    reloadCourse();
}

void StripWindow::toggleLine(int line)
{
    m_lines[line]->setHidden(!m_lines[line]->isHidden());
}

void StripWindow::beginExit()
{
    m_exittime.start();
}

void StripWindow::menuCommand(int id)
{
    if (!m_menu || id < 0 || id >= m_menu->menuItems().size())
        return;
    switch (readerCommandForAlias(m_menu->menuItems().at(id).alias)) {
    case ReaderMenuEntry::Play: startReading(); break;
    case ReaderMenuEntry::Pause: stopReading(); break;
    case ReaderMenuEntry::ReadDue: readDueWords(); break;
    case ReaderMenuEntry::ToggleJapanese: toggleLine(0); break;
    case ReaderMenuEntry::ToggleReading: toggleLine(1); break;
    case ReaderMenuEntry::ToggleMeaning: toggleLine(2); break;
    case ReaderMenuEntry::MorePlays: m_loop.stepCishu(ReadingLoop::Step::Up); break;
    case ReaderMenuEntry::FewerPlays: m_loop.stepCishu(ReadingLoop::Step::Down); break;
    case ReaderMenuEntry::LongerPause: m_loop.stepMiao(ReadingLoop::Step::Up); break;
    case ReaderMenuEntry::ShorterPause: m_loop.stepMiao(ReadingLoop::Step::Down); break;
    case ReaderMenuEntry::ChooseCourse: openCourseChooser(); break;
    case ReaderMenuEntry::Exit: beginExit(); break;
    case ReaderMenuEntry::None: break;
    }
}

// ---- mouse and keys -----------------------------------------------------------------------

bool StripWindow::onMargin(const QPoint &pos) const
{
    // A press goes to the topmost element under the pointer: the text area, then the visible lines,
    // then the background, which is what can be dragged.
    if (m_textArea.contains(pos))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!m_lines[i]->isHidden() && m_lines[i]->geometry().contains(pos))
            return false;
    }
    return true;
}

void StripWindow::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton && m_textArea.contains(pos)) {
        popupMenu(event->globalPosition().toPoint());
        return;
    }
    if (onMargin(pos))
        SkinWindow::mousePressEvent(event); // the left button drags the strip
}

void StripWindow::popupMenu(const QPoint &at)
{
    if (!m_menu)
        return;
    // The repeat and pause values are kept from one start to the next: the menu shows them beside
    // the items that change them.
    const QString times = QStringLiteral("%1 次").arg(m_loop.cishu());
    const QString pause = QStringLiteral("%1 秒").arg(m_loop.miao());
    for (const auto &[alias, hint] : {std::pair{"zjldcs", times}, {"jsldcs", times}, {"zjjgsj", pause}, {"jsjgsj", pause}})
        m_menu->SetItemHint(QString::fromLatin1(alias), hint);
    m_menu->PopupMenu(at.x(), at.y(), 0);
}

void StripWindow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // The menu from the keyboard: under the text area's top-left corner, as a right press there.
        popupMenu(mapToGlobal(m_textArea.topLeft() + QPoint(8, 8)));
        return;
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_loop.stepSelection(m_selected, key == Qt::Key_Up ? -1 : 1);
}

void StripWindow::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_loop.stepReleased(m_selected);
}

void StripWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    rememberPlace(m_loop);
    m_exittime.stop();
    m_loop.halt();
    m_menu.reset();
    const QWidgetList others = QApplication::topLevelWidgets();
    for (QWidget *w : others) {
        if (w != this && w->isVisible())
            w->close();
    }
    event->accept();
    emit closed();
}

} // namespace wf
