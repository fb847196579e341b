/*
 * Runs the pitch helper as a child process on this program's own standard streams, blocks until it
 * ends and passes its exit code on; a missing, unstartable or crashed helper gives a message and
 * 1.
 */
#include "startup/speechmodes.h"
#include "core/base/errors.h"
#include "core/shadowing/pitchanalyser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace wf {

QString pitchHelper()
{
    return pitchHelperProgram();
}

int runPitchHelper(const QStringList &arguments)
{
    const QString helper = pitchHelper();
    if (helper.isEmpty()) {
        printError(QStringLiteral("The pitch and accent helper wordfern-pitch is missing (looked beside the program and in ../libexec/wordfern/)"));
        return 1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(helper, arguments);
    // -1 sets no time limit, so false means the start itself failed.
    if (!process.waitForStarted(-1)) {
        printError(QDir::toNativeSeparators(helper) + QStringLiteral(": ") + process.errorString());
        return 1;
    }
    process.waitForFinished(-1);
    // After a crash exitCode() is not meaningful, hence the fixed 1.
    if (process.exitStatus() != QProcess::NormalExit) {
        printError(QDir::toNativeSeparators(helper) + QStringLiteral(" ended abnormally"));
        return 1;
    }
    return process.exitCode();
}

} // namespace wf
