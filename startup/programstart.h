#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "startup/commandline.h"

class QWidget;

namespace wf {

// What both programs do before their first window, in two steps.
//
// readCommandLine, before the QApplication exists: reads the command line on a core application,
// so --help, --version and --import work without a display; returns the exit code when the program
// should end now, else nullopt with *commandLine filled.
std::optional<int> readCommandLine(int &argc, char **argv, const QString &name, const QString &displayName,
                                   bool trainer, CommandLine *commandLine);

// The skin folder: $WORDFERN_SKIN, else skin/ in the program's folder, else the installed
// ../share/wordfern/skin.
QString findSkinDir();

// prepareWindows, once the QApplication exists: names it, chooses the skin folder and starts decoding
// the pictures of `firstForm` (the skin form of the first window) in the background, installs the
// CJK font substitutes and checks the data tree, saying a problem on stderr and in a message box (exit code 1);
// a course save of the tree that ended half way is then undone or finished (finishInterruptedSave).
std::optional<int> prepareWindows(const CommandLine &commandLine, const QString &name, const QString &displayName,
                                  const QString &firstForm);

// SIGTERM and SIGINT end the program as its close button does: `close` runs on the interface thread
// (it closes the program's windows, which then end the event loop), and the program returns
// normally. A second signal while that runs ends the process at once.
void endOnTerminationSignals(std::function<void()> close);

// When a program opens the sound library (libmpv with its hundreds of libraries, some 40 MiB resident).
enum class SoundLibrary {
    AfterShown, // once the first window is painted: the mini reader reads aloud at once
    WhenUsed,   // at the first sound, or once the learner moves the mouse, clicks or types in a window
                // of the program (a sound usually follows): a trainer left alone never holds it
};

// Starts the sound handles held since MpvHandle::holdStarts() once `window` is first painted (a
// handle opens the library when it starts), and opens the library as `when` says.
void startSoundAfterShown(QWidget *window, SoundLibrary when);

} // namespace wf
