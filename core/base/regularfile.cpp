#include "core/base/regularfile.h"
#include "core/base/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool notRegular(const QString &path, QString *error)
{
    return fail(error, QStringLiteral("%1 不是普通文件，无法读取。").arg(shown(path)));
}

bool systemFailure(const QString &path, int code, QString *error, bool *missing)
{
    if (missing)
        *missing = code == ENOENT || code == ENOTDIR;
    return fail(error, QStringLiteral("无法读取 %1：%2").arg(shown(path), QString::fromLocal8Bit(std::strerror(code))));
}

} // namespace

bool isRegularFile(const QString &path, QString *error, bool *missing)
{
    if (missing)
        *missing = false;
    struct stat st {};
    if (path.isEmpty())
        return systemFailure(path, ENOENT, error, missing);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return systemFailure(path, errno, error, missing);
    return S_ISREG(st.st_mode) || notRegular(path, error);
}

bool openRegularFile(const QString &path, QFile *file, QString *error, bool *missing)
{
    if (!isRegularFile(path, error, missing))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemFailure(path, errno, error, missing);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(path, error);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = file->errorString();
        ::close(fd);
        return fail(error, QStringLiteral("无法读取 %1：%2").arg(shown(path), reason));
    }
    return true;
}

} // namespace wf
