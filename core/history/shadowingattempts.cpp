/*
 * Stores shadowing attempts in the history file's `shadowing_attempts` table, reads them back per
 * word or summed up per course, and converts single attempts to and from JSON. Writing goes
 * through the shared file's write() and transaction(), which make the table when it is missing.
 * Reading first asks hasTable(), which also opens the file, so an absent table gives an empty list
 * while a failure gives nullopt with *error set.
 */
#include "core/history/shadowingattempts.h"
#include "core/base/errors.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace wf {

namespace {

// `figure` may be NULL, meaning an attempt without one; otherwise SQLite refuses values outside 0
// to 100.
const char *const CreateTable =
    "CREATE TABLE IF NOT EXISTS shadowing_attempts ("
    "id INTEGER PRIMARY KEY, course TEXT NOT NULL, word TEXT NOT NULL, attempted_at INTEGER NOT NULL, "
    "figure INTEGER CHECK (figure IS NULL OR figure BETWEEN 0 AND 100), recording TEXT NOT NULL)";
const char *const CreateIndex =
    "CREATE INDEX IF NOT EXISTS shadowing_by_word ON shadowing_attempts (course, word, attempted_at)";

// Tests for NULL first because toInt() would turn it into 0, which is a valid figure.
std::optional<int> figureOf(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

} // namespace

// The table comes before the index, which cannot be created without it.
QStringList ShadowingAttempts::tableStatements()
{
    return {QString::fromLatin1(CreateTable), QString::fromLatin1(CreateIndex)};
}

ShadowingAttempts::ShadowingAttempts(QString path, int busyTimeoutMs)
    : m_file(std::move(path), busyTimeoutMs)
{
}

bool ShadowingAttempts::append(const ShadowingAttempt &attempt, QString *error, QString *setAsideAs, const QString &once)
{
    // write() may run this a second time on a new file after setting a damaged one aside, so it
    // makes the table and index itself, within the same transaction as the row.
    auto insert = [&](QSqlDatabase &db, QSqlError *problem) {
        QSqlQuery q(db);
        bool ok = q.exec(QString::fromLatin1(CreateTable)) && q.exec(QString::fromLatin1(CreateIndex))
                  && q.prepare(QStringLiteral("INSERT INTO shadowing_attempts (course, word, attempted_at, figure, recording) "
                                              "VALUES (?,?,?,?,?)"));
        if (ok) {
            // Values are bound by position, so their order must match the column list above. A
            // missing figure becomes a null QVariant, stored as NULL.
            for (const QVariant &v : QVariantList{attempt.course, attempt.word, attempt.attemptedAt,
                                                  attempt.figure ? QVariant(*attempt.figure) : QVariant(), attempt.recording})
                q.addBindValue(v);
            ok = q.exec();
        }
        if (!ok)
            *problem = q.lastError();
        return ok;
    };
    return m_file.write([&](QSqlError *problem) { return m_file.transaction(once, insert, problem); }, error, setAsideAs);
}

// Leaves m_file open on success; attempts() and words() query that connection afterwards. *has is
// set only when true is returned.
bool ShadowingAttempts::hasTable(bool *has, QString *error)
{
    QSqlError problem;
    if (!m_file.openForReading(&problem))
        return fail(error, historyFailure(m_file.path(), sqlReason(problem)));
    QSqlQuery q(m_file.database());
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'shadowing_attempts'")))
        return fail(error, historyFailure(m_file.path(), sqlReason(q.lastError())));
    *has = q.next();
    return true;
}

std::optional<QList<ShadowingAttempt>> ShadowingAttempts::attempts(const QString &course, const QString &word, QString *error)
{
    bool has = false;
    if (!hasTable(&has, error))
        return std::nullopt;
    QList<ShadowingAttempt> out;
    if (!has)
        return out;
    QSqlQuery q(m_file.database());
    q.setForwardOnly(true);
    // Oldest first; `id` settles the order of attempts made in the same second.
    q.prepare(QStringLiteral("SELECT attempted_at, figure, recording FROM shadowing_attempts WHERE course = ? AND word = ? "
                             "ORDER BY attempted_at, id"));
    q.addBindValue(course);
    q.addBindValue(word);
    if (!q.exec()) {
        fail(error, historyFailure(m_file.path(), sqlReason(q.lastError())));
        return std::nullopt;
    }
    while (q.next())
        out.append({course, word, q.value(0).toLongLong(), figureOf(q.value(1)), q.value(2).toString()});
    return out;
}

std::optional<QList<ShadowedWord>> ShadowingAttempts::words(const QString &course, QString *error)
{
    bool has = false;
    if (!hasTable(&has, error))
        return std::nullopt;
    QList<ShadowedWord> out;
    if (!has)
        return out;
    QSqlQuery q(m_file.database());
    // MAX(figure) skips NULLs, but the subquery does not: figures 80, 60, then none give a best of
    // 80 and no latest figure, with a count of 3.
    q.setForwardOnly(true);
    // The latest figure is that of the attempt with the greatest time (then id) of the word.
    q.prepare(QStringLiteral(
        "SELECT word, COUNT(*), MAX(figure), MAX(attempted_at), "
        "(SELECT figure FROM shadowing_attempts l WHERE l.course = s.course AND l.word = s.word "
        " ORDER BY attempted_at DESC, id DESC LIMIT 1) "
        "FROM shadowing_attempts s WHERE course = ? GROUP BY word ORDER BY MAX(attempted_at) DESC, word"));
    q.addBindValue(course);
    if (!q.exec()) {
        fail(error, historyFailure(m_file.path(), sqlReason(q.lastError())));
        return std::nullopt;
    }
    // Column 4 (latest) is passed before column 2 (best), unlike the order in the SELECT.
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt(), figureOf(q.value(4)), figureOf(q.value(2)),
                    q.value(3).toLongLong()});
    return out;
}

QJsonObject attemptToJson(const ShadowingAttempt &a)
{
    QJsonObject o{{QStringLiteral("course"), a.course},
                  {QStringLiteral("word"), a.word},
                  {QStringLiteral("at"), double(a.attemptedAt)},
                  {QStringLiteral("recording"), a.recording}};
    // An absent figure leaves the key out; attemptFromJson() accepts a missing key but refuses an
    // explicit null.
    if (a.figure)
        o.insert(QStringLiteral("figure"), *a.figure);
    return o;
}

std::optional<ShadowingAttempt> attemptFromJson(const QJsonObject &o, QString *why)
{
    ShadowingAttempt a;
    a.course = o.value(QStringLiteral("course")).toString();
    a.word = o.value(QStringLiteral("word")).toString();
    a.recording = o.value(QStringLiteral("recording")).toString();
    const QJsonValue at = o.value(QStringLiteral("at")), figure = o.value(QStringLiteral("figure"));
    const double seconds = at.toDouble(-1);
    // The range test precedes the cast to int, so the cast cannot overflow; 72.5 is refused
    // because it becomes 72.
    const bool figureOk = figure.isUndefined()
                          || (figure.isDouble() && figure.toDouble() >= 0 && figure.toDouble() <= 100
                              && figure.toDouble() == double(int(figure.toDouble())));
    // Empty texts, a missing or non-numeric time and fractional seconds all refuse the whole
    // record. The range is checked before the cast to qint64, which is undefined for values that
    // do not fit.
    if (a.course.isEmpty() || a.word.isEmpty() || a.recording.isEmpty() || !at.isDouble()
        || !(seconds >= 0 && seconds <= 253402300799.0) || seconds != double(qint64(seconds)) || !figureOk) {
        fail(why, QStringLiteral("跟读录音的记录无效"));
        return std::nullopt;
    }
    a.attemptedAt = qint64(seconds);
    if (figure.isDouble())
        a.figure = int(figure.toDouble());
    return a;
}

} // namespace wf
