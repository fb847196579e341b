#include "core/legacyimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wf {

DbFormat detectFormat(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return DbFormat::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return DbFormat::Unknown;
    const QByteArray head = f.read(32);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return DbFormat::Sqlite;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return DbFormat::Access;
    return DbFormat::Unknown;
}

QString workingDatabase(const QString &path, const ImportProgress &progress, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (detectFormat(path)) {
    case DbFormat::Sqlite:
        return path;
    case DbFormat::Missing:
        if (error)
            *error = QStringLiteral("数据库文件 %1 不存在。").arg(shown);
        return {};
    case DbFormat::Unknown:
        if (error)
            *error = QStringLiteral("数据库文件 %1 无法读取，或者既不是 SQLite 也不是 Access 文件。").arg(shown);
        return {};
    case DbFormat::Access:
        break;
    }
    const QString copy = importedCopyPath(path);
    if (detectFormat(copy) == DbFormat::Sqlite)
        return copy;
    if (!importAccess(path, copy, progress, error))
        return {};
    return copy;
}

} // namespace wf
