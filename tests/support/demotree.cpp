#include "demotree.h"
#include "unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace wf::testing {

bool copyTree(const QString &from, const QString &to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    QDir().mkpath(to);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

bool copyDemoFolders(const QString &to, const QStringList &folders)
{
    const QDir demo(binDir());
    for (const QString &folder : folders) {
        if (QFileInfo::exists(demo.filePath(folder)) && !copyTree(demo.filePath(folder), to + QLatin1Char('/') + folder))
            return false;
    }
    return true;
}

bool copyDemoTree(const QString &to)
{
    if (!copyDemoFolders(to, {"data", "pic", "music", "images", "help", "setting"}))
        return false;
    QDir().mkpath(to + QStringLiteral("/setting"));
    QFile::remove(to + QStringLiteral("/setting/system.ini"));
    const QString chm = QDir(binDir()).filePath(QStringLiteral("帮助中心.chm"));
    if (QFileInfo::exists(chm))
        QFile::copy(chm, to + QStringLiteral("/帮助中心.chm"));
    return QFileInfo::exists(to + QStringLiteral("/pic/lianxi/dc.bmp"));
}

QMap<QString, QByteArray> treeFiles(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm")))
            continue;
        QFile f(path);
        files.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

QString DemoTree::settingsText() const
{
    QFile f(dir.path() + QStringLiteral("/setting/system.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace wf::testing
