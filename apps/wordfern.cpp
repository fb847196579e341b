#include "core/base/datatree.h"
#include "core/media/mpveffects.h"
#include "core/media/mpvhandle.h"
#include "core/media/mpvplayer.h"
#include "trainer/mainwindow.h"
#include "trainer/readingarea.h"
#include "trainer/startscreen.h"
#include "trainer/wordlistmodel.h"
#include "startup/programstart.h"
#include "startup/readyreports.h"
#include "startup/trainerlock.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int main(int argc, char *argv[])
{
    const QString name = QStringLiteral("wordfern"), displayName = QStringLiteral("Wordfern");
    wf::CommandLine cl;
    if (const auto exitCode = wf::readCommandLine(argc, argv, name, displayName, true, &cl))
        return *exitCode;
    QApplication app(argc, argv);
    if (const auto exitCode = wf::prepareWindows(cl, name, displayName,
                                                     cl.mainAtOnce ? QStringLiteral("main") : QStringLiteral("startfrm")))
        return *exitCode;
    const wf::DataTree tree(cl.dataRoot);
    // One trainer per data tree: a second one brings the first one's window forward and ends.
    wf::TrainerLock trainerLock;
    if (const auto exitCode = wf::claimTrainerTree(tree, &trainerLock, displayName))
        return *exitCode;
    // The program ends when its main window ends it, or when the start screen closes alone.
    app.setQuitOnLastWindowClosed(false);

    // No sound handle starts before the first window is painted (startSoundAfterShown releases them):
    // a sound asked for while the window is made waits for it.
    wf::MpvHandle::holdStarts();
    wf::MpvPlayer player;
    wf::MpvEffectOutput effectOutput;
    std::unique_ptr<wf::MainWindow> main;
    auto openMain = [&] {
        main = std::make_unique<wf::MainWindow>(tree, player, &effectOutput);
        QObject::connect(main.get(), &wf::MainWindow::programEnding, &app, &QApplication::quit, Qt::QueuedConnection);
        main->show();
        wf::startSoundAfterShown(main.get(), wf::SoundLibrary::WhenUsed);
        wf::reportWhenIdle("WORDFERN_BENCH_READY", main.get(),
                           [&] { return QStringLiteral("ready %1").arg(main->readingArea().words().rowCount()); });
        // The follow reading, for checking an installed package's sound and the time to the first sound.
        wf::reportFirstSound("WORDFERN_BENCH_PLAY", main.get(), player,
                             [&] { main->chooseOption(wf::MainWindow::Option::FollowReading); });
    };

    std::unique_ptr<wf::StartScreen> start;
    if (cl.mainAtOnce) {
        openMain();
    } else {
        start = std::make_unique<wf::StartScreen>(tree);
        QObject::connect(start.get(), &wf::StartScreen::openMain, &app, openMain);
        QObject::connect(start.get(), &wf::StartScreen::closed, &app, [&] {
            if (!main)
                QCoreApplication::quit();
        }, Qt::QueuedConnection);
        start->show();
        wf::startSoundAfterShown(start.get(), wf::SoundLibrary::WhenUsed);
        wf::reportWhenIdle("WORDFERN_BENCH_READY", start.get(), [] { return QStringLiteral("ready start screen"); });
    }
    QObject::connect(&trainerLock, &wf::TrainerLock::raiseRequested, &app, [&] { wf::bringForward({main.get(), start.get()}); });
    wf::endOnTerminationSignals([&] {
        if (main)
            main->endWithoutQuestions();
        else if (start)
            start->close();
    });
    return app.exec();
}
