/*
 * Builds the paths of the data files from one root folder and checks that the needed ones exist.
 * The root is settled once, in the constructor, and the path functions append to it; recording()
 * also vets the name, because it comes from a database row.
 */
#include "core/datatree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace wf {

DataTree::DataTree(QString root)
    : m_root(QDir::cleanPath(root.isEmpty() ? defaultRoot() : root))
{
}

QString DataTree::defaultRoot(const QString &fromCommandLine)
{
    // A relative folder is resolved against the working directory of this moment, so a later
    // change of directory does not move the root.
    if (!fromCommandLine.isEmpty())
        return QDir(fromCommandLine).absolutePath();
    const QString env = qEnvironmentVariable("WORDFERN_DATA");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString DataTree::path(const QString &relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QString DataTree::scoreDigit(int digit) const
{
    return path(QStringLiteral("pic/lianxi/score/%1.bmp").arg(digit));
}

QString DataTree::recording(const QString &sound, QString *why) const
{
    // Only a whole name of "." or ".." is refused, so "a..b" passes. A null character is refused
    // because system calls would end the path there.
    const bool unsafe = sound.isEmpty() || sound.contains(QLatin1Char('/'))
        || sound.contains(QLatin1Char('\\')) || sound == QLatin1String("..")
        || sound == QLatin1String(".") || QDir::isAbsolutePath(sound) || sound.contains(QChar(0));
    if (unsafe) {
        if (why)
            *why = sound.isEmpty() ? QStringLiteral("这个词没有录音。")
                                   : QStringLiteral("录音名“%1”不在 music 文件夹内，已拒绝打开。").arg(sound);
        return {};
    }
    return path(QStringLiteral("music/") + sound + QStringLiteral(".mp3"));
}

QString DataTree::helpFile() const
{
    const QString chm = path(QStringLiteral("帮助中心.chm"));
    if (QFileInfo::exists(chm))
        return chm;
    return path(QStringLiteral("help/index.html"));
}

QString DataTree::problem() const
{
    if (!QFileInfo(m_root).isDir())
        return QStringLiteral("The data folder %1 does not exist. Point at a data tree with --data DIR "
                              "or the environment variable WORDFERN_DATA.").arg(QDir::toNativeSeparators(m_root));
    QStringList missing;
    // Collects both names, so one message tells everything that is missing. The history file is
    // not checked.
    for (const QString &f : {wordDatabase(), practiceDatabase()})
        if (!QFileInfo::exists(f))
            missing << QDir::toNativeSeparators(f);
    if (!missing.isEmpty())
        return QStringLiteral("No data tree in %1: missing %2. Point at a data tree with --data DIR "
                              "or the environment variable WORDFERN_DATA.")
            .arg(QDir::toNativeSeparators(m_root), missing.join(QStringLiteral(", ")));
    return {};
}

QString skinDir()
{
    // Unlike the data root, the variable's value is used as it stands, not made absolute.
    const QString env = qEnvironmentVariable("WORDFERN_SKIN");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/skin");
}

} // namespace wf
