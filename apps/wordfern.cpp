#include "core/base/datatree.h"
#include "core/media/mpveffects.h"
#include "core/media/mpvhandle.h"
#include "core/media/mpvlibrary.h"
#include "core/media/mpvplayer.h"
#include "trainer/mainwindow.h"
#include "trainer/readingarea.h"
#include "trainer/startscreen.h"
#include "trainer/wordlistmodel.h"
#include "startup/programstart.h"
#include "startup/trainerlock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// WORDFERN_BENCH_PLAY=1: start the follow reading at once and print "played" once the first clip
// sounds (for checking an installed package's sound). WORDFERN_BENCH_PLAY=MS (above 1): start it MS
// after the window is shown, and print "played N" with N the milliseconds from asking to sounding
// (for the time to the first sound).
void benchPlay(wf::MainWindow &main, wf::MpvPlayer &player)
{
    const int play = qEnvironmentVariableIntValue("WORDFERN_BENCH_PLAY");
    if (play < 1)
        return;
    // WORDFERN_BENCH_PRELOAD=1: the sound library opened as soon as the window is shown, as a
    // learner's first mouse move opens it (for the time to the first sound with it open already).
    if (qEnvironmentVariableIntValue("WORDFERN_BENCH_PRELOAD") == 1)
        QTimer::singleShot(0, &main, [] { wf::MpvLibrary::preload(); });
    auto asked = std::make_shared<QElapsedTimer>();
    QObject::connect(&player, &wf::MpvPlayer::clipStarted, &main, [asked, play] {
        if (!asked->isValid())
            return;
        if (play == 1)
            std::printf("played\n");
        else
            std::printf("played %.1f\n", asked->nsecsElapsed() / 1e6);
        std::fflush(stdout);
        asked->invalidate();
    });
    QTimer::singleShot(play == 1 ? 0 : play, &main, [&main, asked] {
        asked->start();
        main.xuanxiang(wf::MainWindow::Option::FollowReading);
    });
}

} // namespace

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
        if (qEnvironmentVariableIntValue("WORDFERN_BENCH_READY") == 1) {
            // For the start-up benchmark: once the shown window's events are handled, with its list filled.
            QTimer::singleShot(0, main.get(), [&] {
                std::printf("ready %d\n", main->readingArea().words().rowCount());
                std::fflush(stdout);
            });
        }
        benchPlay(*main, player);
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
        if (qEnvironmentVariableIntValue("WORDFERN_BENCH_READY") == 1) {
            QTimer::singleShot(0, start.get(), [] {
                std::printf("ready start screen\n");
                std::fflush(stdout);
            });
        }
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
