/*
 * Registers QSQLITE connections by name and sets the file name and driver options that take effect
 * when the caller opens them; nothing is opened here.
 */
#include "core/import/sqliteconnection.h"

#include <QSqlDatabase>
#include <QUrl>

namespace wf {

QSqlDatabase addSqliteConnection(const QString &name)
{
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

void aimConnection(QSqlDatabase &db, const QString &file, SqliteOpenMode mode, int busyTimeoutMs)
{
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    db.setDatabaseName(file);
    if (mode != SqliteOpenMode::ReadWrite)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (mode == SqliteOpenMode::Immutable) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        QUrl url = QUrl::fromLocalFile(file);
        url.setQuery(QStringLiteral("immutable=1"));
        // Replaces the plain path set above: QSQLITE_OPEN_URI makes SQLite parse the name, so
        // special characters must be percent-encoded.
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    }
    db.setConnectOptions(options);
}

} // namespace wf
