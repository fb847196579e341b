/*
 * Ties a main window to the settings file, the reading loop and the course chooser. The settings
 * file is read anew whenever a course or place is needed, so a course stored elsewhere shows up as
 * a difference from the held key and name. The chooser is built once, then reused, and hands a
 * confirmed course back through courseChosen.
 */
#include "course/programwindow.h"
#include "course/coursedialog.h"

#include "core/exercise/readingloop.h"
#include "core/media/player.h"

#include <QTextStream>

namespace wf {

ProgramWindow::ProgramWindow(const QString &formName, const DataTree &tree, const char *section, QWidget *parent,
                             Qt::WindowFlags flags)
    : SkinWindow(formName, parent, flags)
    , m_programTree(tree)
    , m_section(section)
{
}

// Defined here because unique_ptr needs the complete CourseDialog to delete it, and the header
// only declares that class.
ProgramWindow::~ProgramWindow() = default;

QString ProgramWindow::holdStoredCourse()
{
    QString problem;
    const StoredCourse course = StoredCourse::read(SettingsFile(m_programTree.settingsFile()), &problem);
    holdCourse(course.key, course.name);
    return problem;
}

std::optional<StoredCourse> ProgramWindow::changedStoredCourse() const
{
    QString problem;
    const StoredCourse course = StoredCourse::read(SettingsFile(m_programTree.settingsFile()), &problem);
    // A file that cannot be read counts as no change, so the held course is kept; a new name under
    // the same key does count.
    if (!problem.isEmpty() || (course.key == m_courseKey && course.name == m_courseName))
        return std::nullopt;
    return course;
}

void ProgramWindow::holdCourse(const QString &key, const QString &name)
{
    m_courseKey = key;
    m_courseName = name;
}

void ProgramWindow::restorePlace(const ReadingLoop &loop, const std::function<void(int cishu, int miao)> &setSetters)
{
    const ProgramSettings remembered =
        ProgramSettings::read(SettingsFile(m_programTree.settingsFile()), QString::fromLatin1(m_section));
    placeOnScreen(remembered.position);
    // Each value falls back on its own: a remembered cishu is used even when miao is missing.
    setSetters(remembered.cishu.value_or(loop.cishu()), remembered.miao.value_or(loop.miao()));
}

void ProgramWindow::rememberPlace(const ReadingLoop &loop) const
{
    SettingsFile settings(m_programTree.settingsFile());
    if (!settings.isWritable())
        return;
    ProgramSettings remembered;
    remembered.position = pos();
    remembered.cishu = loop.cishu();
    remembered.miao = loop.miao();
    if (QString problem; !remembered.write(settings, QString::fromLatin1(m_section), &problem))
        QTextStream(stderr) << problem << Qt::endl;
}

void ProgramWindow::resetPlayer(ReadingLoop &loop, Player &player)
{
    loop.halt();
    player.setAutoStart(false);
    player.stop();
    player.setVolume(100);
}

void ProgramWindow::dropCourseChooser()
{
    m_chooser.reset();
}

void ProgramWindow::showCourseChooser(const QString &caption, Effects &effects,
                                      const std::function<void(CourseDialog &)> &made)
{
    if (!m_chooser) {
        // The callbacks reach the derived window through the virtual courseChosen and say, so the
        // chooser must go before that part is destroyed.
        m_chooser = std::make_unique<CourseDialog>(
            caption, m_programTree,
            CourseDialog::callerFor(this, effects, [this](const QString &key, const QString &name) { courseChosen(key, name); }));
        connect(m_chooser.get(), &CourseDialog::problem, this, [this](const QString &problem) { say(problem); });
        if (made)
            made(*m_chooser);
    }
    m_chooser->showForCaller(m_courseKey, m_courseName);
}

} // namespace wf
