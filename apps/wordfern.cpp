#include "core/commandline.h"
#include "core/datatree.h"
#include "core/mpveffects.h"
#include "core/mpvplayer.h"
#include "trainer/mainwindow.h"
#include "trainer/startscreen.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("wordfern"));
    app.setApplicationDisplayName(QStringLiteral("Wordfern"));
    app.setApplicationVersion(QStringLiteral(WF_VERSION));
    const wf::CommandLine cl = wf::parseCommandLine(app, QStringLiteral("Wordfern"), true);
    if (cl.exitNow)
        return cl.exitCode;
    if (cl.importOnly)
        return wf::runImport(cl.dataRoot);
    wf::installFontSubstitutes();
    const wf::DataTree tree(cl.dataRoot);
    if (const QString problem = tree.problem(); !problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Wordfern"), problem);
        return 1;
    }
    // The program ends when its main window ends it, or when the start screen closes alone.
    app.setQuitOnLastWindowClosed(false);

    wf::MpvPlayer player;
    wf::MpvEffectOutput effectOutput;
    std::unique_ptr<wf::MainWindow> main;
    auto openMain = [&] {
        main = std::make_unique<wf::MainWindow>(tree, player, &effectOutput);
        QObject::connect(main.get(), &wf::MainWindow::programEnding, &app, &QApplication::quit, Qt::QueuedConnection);
        main->show();
        if (qEnvironmentVariableIntValue("WORDFERN_BENCH_READY") == 1) {
            // For the start-up benchmark: once the shown window's events are handled, with its list filled.
            QTimer::singleShot(0, main.get(), [&] {
                std::printf("ready %d\n", main->wordList()->topLevelItemCount());
                std::fflush(stdout);
            });
        }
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
    }
    return app.exec();
}
