#include "core/base/datatree.h"
#include "core/base/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace wf {

DataTree::DataTree(QString root)
    : m_root(QDir::cleanPath(root.isEmpty() ? defaultRoot() : root))
{
}

QString DataTree::defaultRoot(const QString &fromCommandLine)
{
    return DataRootPlaces::current(fromCommandLine).choose();
}

QString DataTree::prepareRoot(const QString &fromCommandLine)
{
    const DataRootPlaces places = DataRootPlaces::current(fromCommandLine);
    bool perUser = false;
    const QString root = places.choose(&perUser);
    if (!perUser || DataTree(root).holdsDatabases())
        return root;

    // The installed demo tree; a program folder whose tree the user may only read will do as well.
    QString source;
    for (const QString &candidate : {places.installedTree, places.programFolder}) {
        if (!candidate.isEmpty() && DataTree(candidate).holdsDatabases()) {
            source = candidate;
            break;
        }
    }
    const QString name = QCoreApplication::applicationName();
    const QString shown = QDir::toNativeSeparators(root);
    QString error;
    if (source.isEmpty())
        printError(name + QStringLiteral(": cannot make your data tree ") + shown + QStringLiteral(": no installed demo tree in ") +
                   QDir::toNativeSeparators(places.installedTree));
    else if (!copyMissingFiles(source, root, &error))
        printError(name + QStringLiteral(": cannot make your data tree ") + shown + QStringLiteral(": ") + error);
    else
        printError(name + QStringLiteral(": made your data tree ") + shown + QStringLiteral(" from ") + QDir::toNativeSeparators(source));
    return root;
}

QString DataTree::path(const QString &relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QString DataTree::scoreDigit(int digit) const
{
    return path(QStringLiteral("pic/lianxi/score/%1.bmp").arg(digit));
}

std::optional<QString> DataTree::recording(const QString &sound, QString *error) const
{
    const bool unsafe = sound.isEmpty() || sound.contains(QLatin1Char('/'))
        || sound.contains(QLatin1Char('\\')) || sound == QLatin1String("..")
        || sound == QLatin1String(".") || QDir::isAbsolutePath(sound) || sound.contains(QChar(0));
    if (unsafe) {
        fail(error, sound.isEmpty() ? QStringLiteral("这个词没有录音。")
                                    : QStringLiteral("录音名“%1”不在 music 文件夹内，已拒绝打开。").arg(sound));
        return std::nullopt;
    }
    const QString base = path(QStringLiteral("music/") + sound + QLatin1Char('.'));
    const QStringList suffixes = recordingSuffixes();
    for (const QString &suffix : suffixes)
        if (QFileInfo::exists(base + suffix))
            return base + suffix;
    return base + suffixes.first();
}

QStringList DataTree::recordingSuffixes()
{
    return {QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"),
            QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"), QStringLiteral("flac")};
}

QString DataTree::helpFile() const
{
    const QString chm = path(QStringLiteral("帮助中心.chm"));
    if (QFileInfo::exists(chm))
        return chm;
    return path(QStringLiteral("help/index.html"));
}

bool DataTree::holdsDatabases(QString *error) const
{
    if (!QFileInfo(m_root).isDir())
        return fail(error, QStringLiteral("The data folder %1 does not exist. Point at a data tree with --data DIR "
                                          "or the environment variable WORDFERN_DATA.")
                               .arg(QDir::toNativeSeparators(m_root)));
    QStringList missing;
    for (const QString &f : {wordDatabase(), practiceDatabase()})
        if (!QFileInfo::exists(f))
            missing << QDir::toNativeSeparators(f);
    if (!missing.isEmpty())
        return fail(error, QStringLiteral("No data tree in %1: missing %2. Point at a data tree with --data DIR "
                                          "or the environment variable WORDFERN_DATA.")
                               .arg(QDir::toNativeSeparators(m_root), missing.join(QStringLiteral(", "))));
    return true;
}

DataRootPlaces DataRootPlaces::current(const QString &fromCommandLine)
{
    DataRootPlaces places;
    places.commandLine = fromCommandLine;
    places.environment = qEnvironmentVariable("WORDFERN_DATA");
    places.programFolder = QCoreApplication::applicationDirPath();
    // The XDG rule: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    places.userFolder = QDir::cleanPath(dataHome + QStringLiteral("/wordfern"));
    places.installedTree = QDir::cleanPath(places.programFolder + QStringLiteral("/../share/wordfern/demo"));
    return places;
}

QString DataRootPlaces::choose(bool *perUser) const
{
    if (perUser)
        *perUser = false;
    if (!commandLine.isEmpty())
        return QDir(commandLine).absolutePath();
    if (!environment.isEmpty())
        return QDir(environment).absolutePath();
    if (!programFolder.isEmpty()) {
        const DataTree program(programFolder);
        if (program.holdsDatabases() && treeWritable(program))
            return program.root();
    }
    if (perUser)
        *perUser = true;
    return QDir::cleanPath(userFolder);
}

bool treeWritable(const DataTree &tree)
{
    const auto writable = [](const QString &path) {
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    };
    if (!writable(tree.root()))
        return false;
    // SQLite writes a journal beside each database and the import its copy; the settings file may
    // not exist yet.
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase(), tree.settingsFile()}) {
        const QFileInfo info(file);
        if ((info.exists() && !writable(file)) || (info.dir().exists() && !writable(info.path())))
            return false;
    }
    return true;
}

std::optional<int> copyMissingFiles(const QString &source, const QString &target, QString *error)
{
    const QDir from(source);
    if (!from.exists()) {
        fail(error, QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(source)));
        return std::nullopt;
    }
    if (!QDir().mkpath(target)) {
        fail(error, QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(target)));
        return std::nullopt;
    }
    int copied = 0;
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fromPath = it.next();
        const QFileInfo info = it.fileInfo();
        const QString to = target + QLatin1Char('/') + from.relativeFilePath(fromPath);
        if (info.isDir()) {
            if (!QDir().mkpath(to)) {
                fail(error, QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(to)));
                return std::nullopt;
            }
            continue;
        }
        const QFileInfo existing(to);
        if (existing.exists() || existing.isSymLink())
            continue;
        QDir().mkpath(existing.path());
        const QString part = to + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
        QFile::remove(part);
        if (!QFile::copy(fromPath, part)) {
            QFile::remove(part);
            fail(error, QStringLiteral("cannot copy %1 to %2").arg(QDir::toNativeSeparators(fromPath),
                                                                 QDir::toNativeSeparators(existing.path())));
            return std::nullopt;
        }
        QFile::setPermissions(part, QFile::permissions(part) | QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::rename(part, to)) {
            QFile::remove(part);
            if (!QFileInfo::exists(to)) { // else another start of the programs copied it meanwhile
                fail(error, QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(to)));
                return std::nullopt;
            }
            continue;
        }
        ++copied;
    }
    return copied;
}

} // namespace wf
