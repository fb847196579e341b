#pragma once
#include <QRect>
#include <QString>
#include <QTimer>
#include <array>
#include <memory>
#include <vector>

#include "core/base/datatree.h"
#include "core/media/effects.h"
#include "core/db/lessondb.h"
#include "core/exercise/readingloop.h"
#include "core/db/wordset.h"
#include "course/programwindow.h"

class QFileSystemWatcher;
class QLabel;

namespace wf {
class AccentLabel;
}

namespace wf {

class cMenu;
class CourseDialog;
class Player;

// The mini reader's strip (`main`): 400 x 100, frameless, above other windows, no taskbar button.
// It shows one word of the current course on three lines and reads the course's vocabulary aloud
// word after word; a right press on the text opens its menu, a left press on the margins drags it,
// Up and Down step through the words while reading is stopped.
class StripWindow : public ProgramWindow, private ReadingList
{
    Q_OBJECT
public:

    // Loads the course from the settings, builds the menu and starts reading from the first word.
    // The player and the effect output are the caller's and must outlive the window.
    StripWindow(const DataTree &tree, Player *player, EffectOutput *effectOutput, QWidget *parent = nullptr);
    ~StripWindow() override;

    // Operations of the strip, as the menu and the course chooser call them.
    void reloadCourse();           // `csmainbtn`: load the current course's vocabulary, show its first word; reading stopped
    void startReading();           // `xuanxiang(1)`: read from the first word on, auto-follow on
    void stopReading();            // `xuanxiang(2)`
    void openCourseChooser();      // `xuanxiang(4)`
    // 复习到期: reads the words due today in every course aloud, most forgotten first, each from its
    // own course's recording, until stopped or the list ends; says so when none are due. Starting
    // the reading again or choosing a course returns to the course.
    void readDueWords();
    bool readingDueWords() const { return m_dueWords; }
    void toggleLine(int line);     // `menunojp` (0), `menunofy` (1), `menunocn` (2)
    void beginExit();              // `exittime` = 500 ms: effect 61, stop, close
    void menuCommand(int id);      // the menu's command hook: the item's alias picks the procedure

    // What the strip holds, for the program and for tests.
    ReadingLoop &loop() { return m_loop; }
    cMenu *menu() const { return m_menu.get(); }
    QString status() const;        // what the status line says (a clip that cannot play), else empty
    QString lineText(int line) const { return m_lineTexts.at(line); } // before eliding
    QString wordSetId() const { return m_wordsetid; }
    int wordCount() const { return m_words.count(); }
    int selectedRow() const { return m_selected; } // 1-based; 0 for an empty set
    QTimer *pollTimer() { return m_timers->pollTimer(); }
    QTimer *pauseTimer() { return m_timers->pauseTimer(); }
    QTimer *exitTimer() { return &m_exittime; }

signals:
    void closed(); // the strip has closed: the program ends

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:

    // ReadingList
    int rowCount() const override { return m_words.count(); }
    Row row(int row) const override;
    void showRow(int row) override;
    void focusList() override;

    void popupMenu(const QPoint &at); // the menu at a screen point, with the current repeat and pause values
    void openWordDatabase();
    void buildMenu(); // `caidanjia`
    void setLineText(int line, const QString &text, Qt::TextElideMode elide = Qt::ElideRight);
    // Says on the three lines that the words cannot be read, and why.
    void showReadProblem(const QString &problem);
    void setLineColour(int line, const QColor &colour);
    void showNote(const QString &message);
    bool onMargin(const QPoint &pos) const;
    // The settings file changed (the trainer chose a course, say): a new course is taken at once
    // when the strip is not reading, else at its next word.
    void settingsChanged();
    void watchSettings();
    void takeStoredCourse();
    void courseChosen(const QString &key, const QString &name) override;
    void say(const QString &problem) override { showNote(problem); }

    DataTree m_tree;
    Player *m_player;
    Effects m_effects;
    LessonDb m_db;
    ReadingLoop m_loop;
    ReadingTimers *m_timers; // owned by m_loop
    QTimer m_exittime;  // the end of the program, 500 ms after "退出"
    std::unique_ptr<cMenu> m_menu;
    bool m_closing = false;

    std::array<QLabel *, 3> m_lines{};
    AccentLabel *m_readingAccent = nullptr; // the accent of the word's reading on line 1
    std::array<QString, 3> m_lineTexts;
    QLabel *m_status = nullptr;
    QRect m_textArea; // `mainlabel`: the right press there opens the menu

    QFileSystemWatcher *m_settingsWatcher = nullptr;
    bool m_courseChanged = false; // the stored course differs; taken at the next word
    bool m_takingCourse = false;

    QString m_wordsetid;
    QString m_dbProblem;
    WordPages m_words;
    int m_selected = 0;
    bool m_dueWords = false; // the strip reads today's due words, not the course
};

} // namespace wf
