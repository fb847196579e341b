#include "startup/programstart.h"
#include "core/base/errors.h"
#include "ui/widgets/qttranslations.h"
#include "startup/speechmodes.h"
#include "core/base/datatree.h"
#include "core/maker/coursewriter.h"
#include "core/media/mpvhandle.h"
#include "maker/makerentry.h"
#include "maker/makerlibrary.h"
#include "core/media/mpvlibrary.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/skinform.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace wf {
namespace {

// No application display name is set: Qt would add it to every window title, and the titles
// already name their program.
void nameApplication(const QString &name)
{
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(WF_VERSION));
}

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

void onTerminationSignal(int signal)
{
    if (signalled) { // the first one did not end the program: end it now
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    signalled = 1;
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Starts opening the sound library at the learner's first mouse move, click, wheel turn or key
// press in any window of the program (watching the whole application until then).
class FirstUseWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            MpvLibrary::preload();
            qApp->removeEventFilter(this);
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }
};

// Releases the held sound handles once the watched window has been shown and painted, and opens
// the sound library then or at the first use.
class SoundStarter : public QObject
{
public:
    SoundStarter(QWidget *window, SoundLibrary when)
        : QObject(window)
        , m_when(when)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            const SoundLibrary when = m_when;
            QTimer::singleShot(0, [when] {
                if (when == SoundLibrary::AfterShown)
                    MpvLibrary::preload();
                else
                    qApp->installEventFilter(new FirstUseWatcher(qApp));
                MpvHandle::releaseStarts();
            });
            deleteLater();
        }
        return false;
    }

private:
    SoundLibrary m_when;
};

} // namespace

void endOnTerminationSignals(std::function<void()> close)
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, close = std::move(close)] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        close();
        // Whatever is still open (a message box, a menu) does not keep the program: the event loop
        // ends once the close has been handled.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    });
    struct sigaction action = {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void startSoundAfterShown(QWidget *window, SoundLibrary when)
{
    window->installEventFilter(new SoundStarter(window, when));
}

std::optional<int> readCommandLine(int &argc, char **argv, const QString &name, const QString &displayName,
                                   bool trainer, CommandLine *commandLine)
{
    QCoreApplication probe(argc, argv);
    nameApplication(name);
    *commandLine = parseCommandLine(probe, displayName, trainer);
    if (commandLine->exitNow)
        return commandLine->exitCode;
    if (commandLine->importOnly)
        return runImport(commandLine->dataRoot);
    if (commandLine->makeCourse) {
        QString problem;
        const MakerEntry *maker = courseMaker(&problem);
        if (!maker) {
            printError(problem);
            return 1;
        }
        return maker->makeCourse(commandLine->dataRoot, commandLine->course);
    }
    if (commandLine->dueOnly)
        return runDue(commandLine->dataRoot, commandLine->dueAt);
    if (!commandLine->speechMode.isEmpty())
        return runPitchHelper(commandLine->speechMode);
    return std::nullopt;
}

QString findSkinDir()
{
    const QString env = qEnvironmentVariable("WORDFERN_SKIN");
    if (!env.isEmpty())
        return env;
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/skin");
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/wordfern/skin"));
    return !QFileInfo(beside).isDir() && QFileInfo(installed).isDir() ? installed : beside;
}

std::optional<int> prepareWindows(const CommandLine &commandLine, const QString &name, const QString &displayName,
                                  const QString &firstForm)
{
    nameApplication(name);
    setSkinDir(findSkinDir());
    SkinForm::prefetch(firstForm);
    installFontSubstitutes();
    if (const QString problem = installQtTranslations(); !problem.isEmpty())
        printError(displayName + QStringLiteral(": ") + problem);
    if (QString problem; !DataTree(commandLine.dataRoot).holdsDatabases(&problem)) {
        printError(displayName + QStringLiteral(": ") + problem);
        QMessageBox::critical(nullptr, displayName, problem);
        return 1;
    }
    // A course save that ended half way is undone or finished before anything reads the tree.
    if (QString problem; !finishInterruptedSave(DataTree(commandLine.dataRoot), &problem))
        printError(displayName + QStringLiteral(": ") + problem);
    return std::nullopt;
}

} // namespace wf
