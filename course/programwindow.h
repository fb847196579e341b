#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/datatree.h"
#include "core/base/settingsfile.h"
#include "ui/skin/skinwindow.h"

namespace wf {

class CourseDialog;
class Effects;
class Player;
class ReadingLoop;

// What the main windows of both programs share: the course they hold (taken from the settings,
// followed when the other program stores another), their remembered place and reading setters
// (kept in the program's own settings section), the player reset at start, and the course chooser
// made on its first showing.
class ProgramWindow : public SkinWindow
{
    Q_OBJECT
public:
    ~ProgramWindow() override;

    QString courseKey() const { return m_courseKey; }   // `kechenglabel`
    QString courseName() const { return m_courseName; } // `kechenmingcheng`
    CourseDialog *courseChooser() const { return m_chooser.get(); }

protected:
    // `section`: ProgramSettings::TrainerSection or ReaderSection.
    ProgramWindow(const QString &formName, const DataTree &tree, const char *section, QWidget *parent,
                  Qt::WindowFlags flags);

    // Holds the course the settings name; returns what went wrong reading it (defaults then).
    QString holdStoredCourse();
    // The course the settings name now, when it can be read and differs from the one held.
    std::optional<StoredCourse> changedStoredCourse() const;
    // Holds another course; a window that shows the course's name shows it from here.
    virtual void holdCourse(const QString &key, const QString &name);

    // Puts the window where the learner left it (see placeOnScreen) and gives `setSetters` the
    // remembered plays and pause, those not remembered as `loop` has them.
    void restorePlace(const ReadingLoop &loop, const std::function<void(int cishu, int miao)> &setSetters);
    // Keeps the window's place and the loop's setters, when the settings file can be written.
    void rememberPlace(const ReadingLoop &loop) const;
    // At start: the loop halted, the player stopped, without starting by itself, at full volume.
    static void resetPlayer(ReadingLoop &loop, Player &player);

    // Shows the course chooser over this window, made the first time (`made` sets it up then); a
    // chosen course goes to courseChosen, a failure to store it to say.
    void showCourseChooser(const QString &caption, Effects &effects, const std::function<void(CourseDialog &)> &made = {});
    // Closes and drops the chooser: a window's destructor does so before its members go.
    void dropCourseChooser();
    virtual void courseChosen(const QString &key, const QString &name) = 0;
    virtual void say(const QString &problem) = 0; // shown in the window's note or tip line

private:
    DataTree m_programTree;
    const char *m_section;
    QString m_courseKey;
    QString m_courseName;
    std::unique_ptr<CourseDialog> m_chooser;
};

} // namespace wf
