#include "tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <vector>

namespace demo {

bool runTools(const QList<ToolRun> &runs, QString *error)
{
    const int parallel = qMax(2, QThread::idealThreadCount() * 2);
    for (qsizetype first = 0; first < runs.size(); first += parallel) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (qsizetype i = first; i < qMin(runs.size(), first + parallel); ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(runs[i].program, runs[i].args);
            batch.push_back(std::move(p));
        }
        for (qsizetype i = 0; i < qsizetype(batch.size()); ++i) {
            QProcess &p = *batch[i];
            const ToolRun &run = runs[first + i];
            const bool finished = p.waitForFinished(60000);
            if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                *error = QStringLiteral("%1 %2 failed: %3 %4")
                             .arg(run.program, run.args.join(QLatin1Char(' ')), p.errorString(),
                                  QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
                return false;
            }
        }
    }
    return true;
}

bool haveTools(QString *error)
{
    QStringList missing;
    for (const char *name : {"espeak-ng", "sox", "lame"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
            missing << QString::fromLatin1(name);
    if (missing.isEmpty())
        return true;
    *error = QStringLiteral("missing programs: %1 (install the Debian packages espeak-ng, sox and lame)")
                 .arg(missing.join(QStringLiteral(", ")));
    return false;
}

} // namespace demo
