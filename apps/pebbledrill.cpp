#include "core/daily/historywrites.h"
#include "core/db/answerwriter.h"
#include "core/base/datatree.h"
#include "core/media/mpveffects.h"
#include "core/media/mpvhandle.h"
#include "core/media/mpvplayer.h"
#include "minireader/stripwindow.h"
#include "startup/programstart.h"
#include "startup/readyreports.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    const QString name = QStringLiteral("pebbledrill"), displayName = QStringLiteral("Pebbledrill");
    wf::CommandLine cl;
    if (const auto exitCode = wf::readCommandLine(argc, argv, name, displayName, false, &cl))
        return *exitCode;
    QApplication app(argc, argv);
    if (const auto exitCode = wf::prepareWindows(cl, name, displayName, QStringLiteral("strip")))
        return *exitCode;
    const wf::DataTree tree(cl.dataRoot);

    // Answers the trainer could not store before it ended are stored now, without waiting for them.
    wf::AnswerWriter answers(tree);
    QObject::connect(&answers, &wf::AnswerWriter::problem, &app,
                     [](const QString &message) { QTextStream(stderr) << message << Qt::endl; });
    answers.setHistoryKinds(wf::historyWriteKinds(tree.historyDatabase()));
    if (QString error; !answers.resumeJournal(&error))
        QTextStream(stderr) << error << Qt::endl;

    // No sound handle starts before the first window is painted (startSoundAfterShown releases them):
    // a sound asked for while the window is made waits for it.
    wf::MpvHandle::holdStarts();
    wf::MpvPlayer player;
    wf::MpvEffectOutput effects;
    wf::reportFirstClip("PEBBLEDRILL_BENCH_READY", player, QStringLiteral("ready"));
    wf::StripWindow strip(tree, &player, &effects);
    QObject::connect(&strip, &wf::StripWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    strip.show();
    strip.raise();
    strip.activateWindow();
    wf::startSoundAfterShown(&strip, wf::SoundLibrary::AfterShown);
    wf::endOnTerminationSignals([&strip] { strip.close(); });
    return app.exec();
}
