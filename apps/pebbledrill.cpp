#include "core/commandline.h"
#include "core/datatree.h"
#include "core/mpveffects.h"
#include "core/mpvplayer.h"
#include "minireader/stripwindow.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("pebbledrill"));
    app.setApplicationDisplayName(QStringLiteral("Pebbledrill"));
    app.setApplicationVersion(QStringLiteral(WF_VERSION));
    const wf::CommandLine cl = wf::parseCommandLine(app, QStringLiteral("Pebbledrill"), false);
    if (cl.exitNow)
        return cl.exitCode;
    if (cl.importOnly)
        return wf::runImport(cl.dataRoot);
    wf::installFontSubstitutes();
    const wf::DataTree tree(cl.dataRoot);
    if (const QString problem = tree.problem(); !problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Pebbledrill"), problem);
        return 1;
    }

    wf::MpvPlayer player;
    wf::MpvEffectOutput effects;
    // PEBBLEDRILL_BENCH_READY=1: print "ready" once the first clip sounds (for the start-up benchmark).
    if (qEnvironmentVariableIntValue("PEBBLEDRILL_BENCH_READY") == 1) {
        QObject::connect(&player, &wf::MpvPlayer::clipStarted, &app, [] {
            static bool once = false;
            if (!once) {
                once = true;
                QTextStream(stdout) << "ready" << Qt::endl;
            }
        });
    }
    wf::StripWindow strip(tree, &player, &effects);
    QObject::connect(&strip, &wf::StripWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    strip.show();
    strip.raise();
    strip.activateWindow();
    return app.exec();
}
