#include "support/oddfiles.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace wf::testing {

bool placeNonRegularFile(const QString &kind, const QString &path)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("device"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    return false;
}

} // namespace wf::testing
