#include "core/base/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

bool replaceFileContent(const QString &path, const QByteArray &content, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("无法保存 %1：%2").arg(shown, reason);
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = 0666;
    struct stat old;
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing)
        mode = old.st_mode & 07777;

    // A name of our own beside the target; O_EXCL never reuses a file another process writes.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target + ".tmp-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(attempt);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return fail(systemReason(errno));
    }
    if (fd < 0)
        return fail(systemReason(EEXIST));
    auto discard = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemReason(err));
    };
    // Taken at once: the file is new, and a clean-up only ever holds it for a moment.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (replacing)
        (void)::fchmod(fd, mode); // the umask may have narrowed it; a wrong mode is not worth failing for
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return discard(errno);
        }
        done += n;
    }
    if (::fsync(fd) != 0)
        return discard(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemReason(err));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemReason(err));
    }
    return true;
}

void removeAbandonedFiles(const QString &folder, const QStringList &nameFilters, int minAgeSeconds)
{
    const QDir dir(folder);
    const QDateTime oldest = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    for (const QFileInfo &file : dir.entryInfoList(nameFilters, QDir::Files | QDir::Hidden)) {
        if (file.lastModified() > oldest)
            continue;
        const QByteArray name = QFile::encodeName(file.absoluteFilePath());
        // Opened for reading only: these files are never open in SQLite here.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Unlinked while the lock is held: a writer that opens the name afresh gets a new file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
        ::close(fd);
    }
}

} // namespace wf
