#pragma once
#include <QString>
#include <optional>

#include "core/commandline.h"

namespace wf {

// What both programs do before their first window, in two steps.
//
// readCommandLine, before the QApplication exists: reads the command line on a core application,
// so --help, --version and --import work without a display; returns the exit code when the program
// should end now, else nullopt with *commandLine filled.
std::optional<int> readCommandLine(int &argc, char **argv, const QString &name, const QString &displayName,
                                   bool trainer, CommandLine *commandLine);

// prepareWindows, once the QApplication exists: names it, installs the CJK font substitutes and
// checks the data tree, saying a problem on stderr and in a message box (exit code 1).
std::optional<int> prepareWindows(const CommandLine &commandLine, const QString &name, const QString &displayName);

} // namespace wf
