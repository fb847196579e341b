#include "startup/speechmodes.h"
#include "core/shadowing/pitchanalyser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace wf {

QString pitchHelper()
{
    return pitchHelperProgram();
}

int runPitchHelper(const QStringList &arguments)
{
    QTextStream err(stderr);
    const QString helper = pitchHelper();
    if (helper.isEmpty()) {
        err << "The pitch and accent helper wordfern-pitch is missing (looked beside the program and in ../libexec/wordfern/)\n";
        return 1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(helper, arguments);
    if (!process.waitForStarted(-1)) {
        err << QDir::toNativeSeparators(helper) << ": " << process.errorString() << "\n";
        return 1;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) {
        err << QDir::toNativeSeparators(helper) << " ended abnormally\n";
        return 1;
    }
    return process.exitCode();
}

} // namespace wf
