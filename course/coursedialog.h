#pragma once
#include <QString>
#include <functional>

#include "core/base/datatree.h"
#include "core/media/effects.h"
#include "core/db/lessondb.h"
#include "ui/skin/skinwindow.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace wf {

// The course chooser (`kcxz`) of both programs: the courses of lists "1" and "2" of table kecheng;
// a click takes a course as the candidate (Label1 key, Label2 number, Label3 name), confirming
// stores it in the settings file and hands it to the calling window. The lists are read again at
// every showing (a course made meanwhile is in them); the candidate stays. The 制作课程 button
// (btn(3)) opens the course maker of a caller that has one; without one it is hidden.
class CourseDialog : public SkinWindow
{
    Q_OBJECT
public:
    // What the calling program lends the dialog.
    struct Caller
    {
        QWidget *mainWindow = nullptr;     // disabled while the dialog is shown
        std::function<void(Effect)> effect; // the program's effect routine (`mo`)
        // Puts the course key and name into the caller's holders and reloads its word list (`csmainbtn`).
        std::function<void(const QString &key, const QString &name)> takeCourse;
        std::function<void()> endProgram;  // the dialog was closed by the system, not hidden
        std::function<void()> makeCourse;  // opens the course maker; empty: the program has none
    };
    // The caller both programs lend: `window` is disabled while the dialog shows and closed (which
    // ends the program) when the system closes the dialog; clicks sound through `effects`; a
    // confirmed course goes to `take`.
    static Caller callerFor(QWidget *window, Effects &effects,
                            std::function<void(const QString &key, const QString &name)> take);

    // `caption`: "Wordfern－课程选择" or "Pebbledrill－课程选择".
    CourseDialog(const QString &caption, const DataTree &tree, Caller caller, QWidget *parent = nullptr);

    // The 制作课程 button opens the caller's course maker; it is shown from now on.
    void setMakeCourse(std::function<void()> open);

    // Shows the dialog centred and disables the caller's main window. Until a course is clicked, the
    // candidate shown is the caller's current course (`currentKey`, `currentName`).
    void showForCaller(const QString &currentKey = {}, const QString &currentName = {});

    void confirm(); // btn(0)
    void help();    // btn(1)
    void cancel();  // btn(2)
    void makeCourse(); // btn(3): the dialog goes, the caller's maker comes

    QString candidateKey() const;    // the candidate's course key
    QString candidateNumber() const; // Label2
    QString candidateName() const;   // Label3
    QString shownCandidate() const;  // Label1: what 当前课程 shows, the candidate's name
    QString note() const;            // what the dialog says to the learner, empty when all is well

signals:
    // The settings file could not be written; the course still changes for this run.
    void problem(const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidget *makeList(const QString &listId); // List1 or List2
    void fillList(QTreeWidget *list, const QString &listId); // the courses of that list, as stored now
    void fillLists();
    void take(QTreeWidgetItem *item);
    void leave();
    void say(const QString &text);
    void setCandidate(const QString &key, const QString &number, const QString &name);

    DataTree m_tree;
    Caller m_caller;
    LessonDb m_db; // Data1
    QTreeWidget *m_list1 = nullptr;
    QTreeWidget *m_list2 = nullptr;
    QString m_key = QStringLiteral("第一课"); // the candidate's key (shown by Label1 in the original form)
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_note = nullptr;
    bool m_picked = false;
};

} // namespace wf
