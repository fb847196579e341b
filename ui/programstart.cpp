/*
 * Runs the start-up steps that can end the program early: a returned number is the exit code,
 * nullopt means carry on.
 */
#include "ui/programstart.h"
#include "core/datatree.h"
#include "ui/fonts.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTextStream>

namespace wf {
namespace {

// No application display name is set: Qt would add it to every window title, and the titles
// already name their program.
void nameApplication(const QString &name)
{
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(WF_VERSION));
}

} // namespace

std::optional<int> readCommandLine(int &argc, char **argv, const QString &name, const QString &displayName,
                                   bool trainer, CommandLine *commandLine)
{
    // Lives only inside this function, so it is gone before the caller creates the QApplication;
    // Qt allows one application object at a time.
    QCoreApplication probe(argc, argv);
    nameApplication(name);
    *commandLine = parseCommandLine(probe, displayName, trainer);
    if (commandLine->exitNow)
        return commandLine->exitCode;
    if (commandLine->importOnly)
        return runImport(commandLine->dataRoot);
    return std::nullopt;
}

std::optional<int> prepareWindows(const CommandLine &commandLine, const QString &name, const QString &displayName)
{
    nameApplication(name);
    // Comes before the data check so that the message box below can already use the substitutes
    // for CJK text in the problem.
    installFontSubstitutes();
    if (const QString problem = DataTree(commandLine.dataRoot).problem(); !problem.isEmpty()) {
        QTextStream(stderr) << displayName << ": " << problem << Qt::endl;
        QMessageBox::critical(nullptr, displayName, problem);
        return 1;
    }
    return std::nullopt;
}

} // namespace wf
