/*
 * Decides which text counts as damaged, turns doubt kinds into stored names and messages, and
 * reads back the doubts kept in an imported copy. The stored name links the writing and reading
 * sides: kindName() gives it and kindFromName() reverses it, so both must know the same kinds.
 * Reading by path opens a short-lived connection and hands it to the overload that takes a
 * database. Both readers return an empty list when nothing can be read.
 */
#include "core/import/importdoubts.h"
#include "core/import/sqliteconnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace wf {

// What the UTF-8 decoder replaced (U+FFFD), control characters other than tab, line feed and
// carriage return, noncharacters and unpaired surrogates.
bool isDoubtfulText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text.at(i).unicode();
        if (c == 0xFFFD || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F)
            || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF)
            return true;
        // A valid pair is judged as one code point: U+1FFFF masked with 0xFFFE gives 0xFFFE and is
        // doubtful, while U+1F600 gives 0xF600 and passes.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t full = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            if ((full & 0xFFFE) == 0xFFFE)
                return true;
            // Skips the low half, which the next round would otherwise take for an unpaired
            // surrogate.
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

QString ImportDoubt::kindName(Kind kind)
{
    // These names are stored in copies and sent by the helper, so a changed name makes existing
    // rows unreadable to kindFromName().
    switch (kind) {
    case BadText:
        return QStringLiteral("text");
    case BadDate:
        return QStringLiteral("date");
    case TooLong:
        return QStringLiteral("length");
    case LostData:
        return QStringLiteral("lost");
    case MissingKey:
        return QStringLiteral("key");
    }
    return {};
}

std::optional<ImportDoubt::Kind> ImportDoubt::kindFromName(const QString &name)
{
    // A kind left out of this list has its rows dropped by readImportDoubts().
    for (Kind kind : {BadText, BadDate, TooLong, LostData, MissingKey})
        if (name == kindName(kind))
            return kind;
    return std::nullopt;
}

QString ImportDoubt::text() const
{
    switch (kind) {
    case BadText:
        return QStringLiteral("表 %1：%2 行有无法解读的文字").arg(table).arg(rows);
    case BadDate:
        return QStringLiteral("表 %1：%2 行有超出范围的日期").arg(table).arg(rows);
    case TooLong:
        return QStringLiteral("表 %1：%2 行有超过字段长度的值").arg(table).arg(rows);
    case LostData:
        return QStringLiteral("表 %1：%2 行有读不出来的长文本或二进制数据").arg(table).arg(rows);
    case MissingKey:
        return QStringLiteral("表 %1：%2 行缺少主键或必填索引的值").arg(table).arg(rows);
    }
    return {};
}

QString importDoubtsMessage(const QString &accessPath, const QList<ImportDoubt> &doubts)
{
    if (doubts.isEmpty())
        return {};
    QStringList texts;
    for (const ImportDoubt &doubt : doubts)
        texts << doubt.text();
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a place
    // marker.
    return QStringLiteral("Access 数据库 %1 已导入，但有些数据可能已损坏（%2）。")
        .arg(QDir::toNativeSeparators(accessPath), texts.join(QStringLiteral("；")));
}

QList<ImportDoubt> readImportDoubts(const QSqlDatabase &db)
{
    QList<ImportDoubt> doubts;
    if (!db.tables().contains(importDoubtsTable()))
        return doubts;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT tbl, kind, rows FROM %1 ORDER BY rowid").arg(importDoubtsTable())))
        return doubts;
    while (q.next()) {
        // Rows with an unknown kind name are skipped and the rest are still returned.
        if (const std::optional<ImportDoubt::Kind> kind = ImportDoubt::kindFromName(q.value(1).toString()))
            doubts.append({q.value(0).toString(), *kind, q.value(2).toLongLong()});
    }
    return doubts;
}

QList<ImportDoubt> readImportDoubts(const QString &sqlitePath)
{
    // Connection names are shared by the whole process; the counter keeps simultaneous calls from
    // replacing each other's connection.
    static QAtomicInt counter;
    const QString connection = QStringLiteral("importdoubts-%1").arg(counter.fetchAndAddRelaxed(1));
    QList<ImportDoubt> doubts;
    {
        // The inner block destroys this handle before removeDatabase(), which needs the connection
        // to be out of use.
        QSqlDatabase db = addSqliteConnection(connection);
        db.setDatabaseName(sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (QFileInfo(sqlitePath).isFile() && db.open()) {
            doubts = readImportDoubts(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return doubts;
}

} // namespace wf
