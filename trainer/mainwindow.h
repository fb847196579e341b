#pragma once
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "core/db/answerwriter.h"
#include "core/base/datatree.h"
#include "core/media/effects.h"
#include "core/db/lessondb.h"
#include "core/exercise/readingloop.h"
#include "ui/skin/skinwindow.h"

class QFrame;
class QLabel;
class QLineEdit;
class QTreeView;

namespace wf {

class ButtonEx;
class CourseDialog;
class Exercises;
class Mirror;
class Player;
class WordListModel;
class XpCheckBox;

// The trainer's main window (`main`): nine mode buttons, the word list `ListView1` with its
// reading strip and reading controls, the exercise panels, the title-bar substitutes. The player
// and the effect output are lent by the caller (libmpv in the program, fakes in tests).
class MainWindow : public SkinWindow, private ReadingList
{
    Q_OBJECT
public:
    MainWindow(const DataTree &tree, Player &player, EffectOutput *effectOutput, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Commands of the window, as its buttons give them.
    void mianbtn(int index);    // learning mode 0 to 8
    void xuanxiang(int index);  // 1 follow-reading, 2 listen mode, 3 course dialog
    void csmainbtn();           // reloads the word lists for the current course, then mode 0
    void setCourse(const QString &key, const QString &name); // kechenglabel, kechenmingcheng
    void helpbtn();
    void minimizeToTaskbar();   // `Minimize`
    void exitbtn();

    QString courseKey() const { return m_courseKey; } // kechenglabel
    QString courseName() const;                       // kechenmingcheng
    QString title() const;                            // tsbiaotilabel
    QString tip() const;                              // tishilabel
    QTreeView *wordList() const { return m_list; }    // ListView1
    const WordListModel &words() const { return *m_model; } // its rows, with the untouched texts (`list2`)
    QString stripText(int line) const;                // fayintext(0..2), before eliding
    bool stripLineShown(int line) const;
    XpCheckBox *checkBox(int line) const;             // the box governing strip line 0, 1 or 2
    ButtonEx *control(const QString &name) const;     // a skinned button by its control name
    bool pressedLookShown(int index) const;           // xuanxiang1(index), index 1 or 2
    QLineEdit *cishuText() const { return m_cishuText; }
    QLineEdit *miaoText() const { return m_miaoText; }
    ReadingLoop &reading() { return *m_loop; }
    Mirror *mirror() const { return m_mirror.get(); }
    CourseDialog *courseDialog() const { return m_courseDialog.get(); }
    Exercises *exercises() const { return m_exercises.get(); }
    Effects &effects() { return m_effects; }

signals:
    // The program ends: the window was unloaded (exit, closed by the system, its proxy closed or
    // the course dialog closed by the system).
    void programEnding();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ReadingList: the word list as the reading loop sees it.
    int rowCount() const override;
    Row row(int row) const override;
    void showRow(int row) override; // select, scroll into view, xiantext
    void focusList() override;

    void buildControls();
    void loadWords(); // start-up steps 10 to 12
    void xiantext();
    void setStripText(int line, const QString &text);
    int currentRow() const; // 0-based, -1 without one
    void showTip(const QString &text);
    void showAnswersWaiting(bool waiting);
    void setTitle(const QString &text);
    void showPressed(int index); // 0: no reading-mode button pressed
    void applySetter(bool repeat, int index);
    void toggleStripLine(int line);
    void openCourseDialog();

    DataTree m_tree;
    Effects m_effects;
    AnswerWriter m_answers; // stores the answers of both data sources, in order, off this thread
    LessonDb m_words;    // Data1
    LessonDb m_practice; // Data2
    ReadingLoop *m_loop = nullptr;
    std::unique_ptr<Exercises> m_exercises;
    // Windows of their own (no Qt parent); declared last, so that they go before what they use.
    std::unique_ptr<Mirror> m_mirror;
    std::unique_ptr<CourseDialog> m_courseDialog; // made on its first showing

    QString m_courseKey; // kechenglabel

    QHash<QString, ButtonEx *> m_controls;
    QLabel *m_title = nullptr;  // tsbiaotilabel
    QLabel *m_course = nullptr; // kechenmingcheng
    QLabel *m_tip = nullptr;    // tishilabel
    QFrame *m_listPanel = nullptr; // Picture2
    QTreeView *m_list = nullptr; // ListView1
    WordListModel *m_model = nullptr;
    std::array<QLabel *, 3> m_pressed{};   // xuanxiang1(1), xuanxiang1(2) at 1 and 2
    std::array<QLabel *, 3> m_strip{};     // fayintext(0..2)
    std::array<QString, 3> m_stripTexts;   // their texts, whole
    std::array<XpCheckBox *, 3> m_checks{}; // governing fayintext 0, 1, 2: richeck, fycheck, hancheck
    QLineEdit *m_cishuText = nullptr;
    QLineEdit *m_miaoText = nullptr;
    bool m_started = false;
    bool m_ending = false;
    bool m_answersKept = false;    // the end waited for the answers waiting to be stored
    bool m_keepingAnswers = false; // ... and is waiting now
    QString m_tipBeforeWaiting;    // the tip that "答案等待保存" stands in front of
};

} // namespace wf
