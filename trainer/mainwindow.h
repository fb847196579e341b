#pragma once
#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "core/base/datatree.h"
#include "core/media/effects.h"
#include "trainer/trainerdata.h"
#include "course/programwindow.h"

class QLabel;

namespace wf {

class ButtonEx;
class CourseDialog;
class DueLabel;
class Exercises;
struct MakerEntry;
class Mirror;
class Player;
class ReadingArea;
class SettingsWindow;
class ShadowingPanel;
class XpCheckBox;
class TipLine;

// The trainer's main window (`main`): ten mode buttons (modes 0 to 9), the reading area (word list, reading
// strip and reading controls), the exercise panels, the title-bar substitutes. The player and the
// effect output are lent by the caller (libmpv in the program, fakes in tests).
class MainWindow : public ProgramWindow
{
    Q_OBJECT
public:
    // The learning modes, as the buttons `mianbtn(0)` to `mianbtn(9)` choose them.
    enum class Mode {
        Browse,           // 逐词浏览
        RecallWord,       // 单词回想: the Japanese column blanked
        RecallMeaning,    // 词义回想: the Chinese column blanked
        RecallReading,    // 发音回想: the reading column blanked
        ChooseWord,       // 看词义选单词
        ChooseMeaning,    // 看单词选词义
        HearChooseWord,   // 听读音选单词
        Dictation,        // 听写单词
        Game,             // 无敌枪手
        Review,           // 今日复习: the words due in every course
    };
    Q_ENUM(Mode)
    // The reading-mode buttons `xuanxiang(1)` to `xuanxiang(3)`.
    enum class Option { FollowReading = 1, ListenMode = 2, CourseChoice = 3 };
    Q_ENUM(Option)

    MainWindow(const DataTree &tree, Player &player, EffectOutput *effectOutput, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Commands of the window, as its buttons give them.
    void chooseMode(Mode mode);       // `mianbtn`: asks first about a run with answers
    void chooseOption(Option option); // `xuanxiang`: follow reading, listening, the course chooser
    void reloadCourse();              // `csmainbtn`: the current course's words, then Mode::Browse
    void openHelp();                  // `helpbtn`
    void minimizeToTaskbar();         // `Minimize`
    void exitProgram();               // `exitbtn`
    // Ends as closing does, but without questions (a termination signal: nobody may be there to
    // answer); a course maker's unsaved draft is dropped.
    void endWithoutQuestions();
    // The course maker (Ctrl+N, or 制作课程 in the course dialog), owned by this window.
    void openMaker();
    void openSettings(); // the settings window (≡ or Ctrl+,), above this window

    QString title() const;                            // tsbiaotilabel
    QString tip() const;                              // tishilabel
    ReadingArea &readingArea() const { return *m_reading; }
    ShadowingPanel *shadowing() const { return m_shadowing; } // once 跟读录音 was first ticked
    XpCheckBox *shadowCheck() const { return m_shadowCheck; }
    bool pressedLookShown(Option option) const;       // xuanxiang1(1) or xuanxiang1(2)
    Mirror *mirror() const { return m_mirror.get(); }
    QWidget *maker() const { return m_maker.get(); } // the course maker window, once opened
    SettingsWindow *settingsWindow() const { return m_settingsWindow.get(); } // once opened
    Exercises *exercises() const { return m_exercises.get(); }
    Effects &effects() { return m_effects; }
    DueLabel *dueLabel() const { return m_due; } // how many words are due today
    void setVisible(bool visible) override;

signals:
    // The program ends: the window was unloaded (exit, closed by the system, its proxy closed or
    // the course dialog closed by the system).
    void programEnding();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ButtonEx *control(const QString &name) const; // a skinned button by its control name
    void buildControls();
    void buildPressedLooks();
    void buildKeys();
    void chainTabOrder(QWidget *newPanel);
    void buildShadowing(); // newPanel: one being built now
    bool listMode() const; // the word list is the mode's content (browse and the three recall modes)
    void loadWords(); // start-up steps 10 to 12
    void listenToReview(const std::vector<qint64> &rowIds); // the list holds the review's words
    void showTip(const QString &text);
    void setTitle(const QString &text);
    void showPressed(std::optional<Option> option); // nullopt: no reading-mode button pressed
    QString courseChoiceTip(); // counts the courses the course dialog offers
    void takeStoredCourse(); // the course stored by the other program, when it differs
    void holdCourse(const QString &key, const QString &name) override; // kechenglabel, kechenmingcheng
    void courseChosen(const QString &key, const QString &name) override;
    void say(const QString &problem) override { showTip(problem); }
    // Before a run with answers is dropped (closing the window, another mode): the learner hands it
    // in, leaves it or stays. `leaving` names what happens otherwise, on its button.
    enum class RunChoice { HandIn, Leave, Stay };
    RunChoice askAboutRun(const QString &leaving);
    // What mianbtn does after the question: the mode's content, the run going on dropped.
    void showMode(Mode mode);

    DataTree m_tree;
    Player &m_player;
    Effects m_effects;
    TrainerData m_data;
    ReadingArea *m_reading = nullptr;
    ShadowingPanel *m_shadowing = nullptr; // 跟读录音
    XpCheckBox *m_shadowCheck = nullptr;
    std::unique_ptr<Exercises> m_exercises;
    // Windows of their own (no Qt parent); declared last, so that they go before what they use.
    std::unique_ptr<Mirror> m_mirror;
    std::unique_ptr<QWidget> m_maker;              // made on its first showing
    std::unique_ptr<SettingsWindow> m_settingsWindow; // likewise
    const MakerEntry *m_makerEntry = nullptr;      // the maker's functions, once opened

    Mode m_mode = Mode::Browse;

    QHash<QString, ButtonEx *> m_controls;
    QLabel *m_title = nullptr;  // tsbiaotilabel
    QLabel *m_course = nullptr; // kechenmingcheng
    TipLine *m_tip = nullptr;   // tishilabel
    DueLabel *m_due = nullptr;
    std::array<QLabel *, 3> m_pressed{}; // xuanxiang1(1), xuanxiang1(2) at 1 and 2
    bool m_reviewList = false; // the word list holds the words of today's review
    bool m_started = false;
    bool m_mirrorShown = false; // the taskbar's stand-in, shown once this window first is
    bool m_ending = false;
    bool m_noQuestions = false;
    bool m_runLeft = false;        // the learner chose to leave the run going on unhanded
    bool m_answersKept = false;    // the end waited for the answers waiting to be stored
    bool m_keepingAnswers = false; // ... and is waiting now
    // The end could keep the waiting writes nowhere: says exactly what is lost, offers to save it as
    // CSV in another place, then ends.
    void sayLostWrites(const QString &problem);
};

} // namespace wf
