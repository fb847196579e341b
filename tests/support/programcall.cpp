#include "support/programcall.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace wf::testing {

CommandRun runWordfern(const QStringList &args, const CommandInput &with)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WORDFERN_DATA"));
    env.insert(QStringLiteral("TZ"), with.zone);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const auto &[name, value] : with.environment)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(with.program.isEmpty() ? QStringLiteral(WF_BIN_DIR "/wordfern") : with.program, args);
    p.write(with.input);
    p.closeWriteChannel();
    CommandRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace wf::testing
