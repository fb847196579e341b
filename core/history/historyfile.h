#pragma once
#include <QString>
#include <functional>

#include "core/import/sqliteconnection.h"

class QSqlDatabase;
class QSqlError;

class QSqlQuery;

namespace wf {

// The history file (data/history.sqlite) on a connection of its own: WAL and a busy timeout, so
// that both programs and other tools may use it at once. It holds the handed-in runs (tables `runs`
// and `answers`) and the review log (table `reviews`: course, word, reviewed_at in Unix seconds UTC,
// rating 1..4). Opening it makes what is missing; the answers kept before the review log existed
// are taken into it once, as reviews at their run's time (right: Good, wrong: Again), and table
// `review_imports` records that they were. Table `missed_words` tallies every word's misses for the
// ranking of the most missed (kept by a trigger as answers are written).
// Begins a transaction that holds the file for writing at once (BEGIN IMMEDIATE), waiting for
// another writer as long as the connection's busy timeout. A plain (deferred) one that reads first
// fails at once, without waiting, when another connection writes between its read and its write.
bool beginWriting(const QSqlDatabase &db, QSqlError *problem = nullptr);

class HistoryFile
{
public:
    // `busyTimeoutMs`: how long a statement waits for a lock another program holds.
    explicit HistoryFile(QString path, int busyTimeoutMs = 5000);
    ~HistoryFile();
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;

    QString path() const { return m_path; }

    // Opens the file (making it and its folder when missing) with its tables. False with *problem
    // when it cannot: then nothing was left open.
    bool open(QSqlError *problem);
    // Opens an existing file for reading whatever it lets: a file that cannot be written (a
    // read-only tree) opens too, without making anything, and then isPrepared() is false: its
    // tables may be missing and the earlier answers not taken in. False with *problem when the
    // file cannot be read.
    bool openForReading(QSqlError *problem);
    // Opens an existing file to read only, making and changing nothing (a worker reading beside
    // the connection that writes): isPrepared() is false, hasMissedTally() says whether the file
    // keeps its tally of misses. False with *problem when the file cannot be read.
    bool openToRead(QSqlError *problem);
    bool isPrepared() const { return m_prepared; }
    bool hasMissedTally() const { return m_tallied; }
    QSqlDatabase database() const;
    void close();

    // Closes the file and renames it, with its journal, to a free name for damaged histories
    // (history.sqlite.damaged-<date>, then -2, -3 ...); *movedTo is the new name.
    bool setAside(QString *movedTo, QString *error);
    // Runs `write` (a transaction of its own, opening the file as it needs); when SQLite finds the
    // file damaged, sets it aside, carries every run, answer and review SQLite can still read from
    // it into a new file and runs `write` again there (*setAsideAs: where the old one is now;
    // carriedNote(): how many rows came over and about how many could not be read). False with
    // *error when nothing was written.
    bool write(const std::function<bool(QSqlError *problem)> &write, QString *error, QString *setAsideAs);
    // For the function write() runs: one transaction on the file opened and held for writing, the
    // write named `once` claimed (one stored before under it stores nothing again and succeeds),
    // then body(db, problem), then the commit; on any failure rolled back, false with *problem.
    bool transaction(const QString &once, const std::function<bool(QSqlDatabase &db, QSqlError *problem)> &body,
                     QSqlError *problem);

    // Why the last write() failed: another program's lock, a full disk, or anything else.
    enum class Failure { None, Locked, NoRoom, Other };
    Failure lastFailure() const { return m_lastFailure; }
    // What the last write() that set the file aside carried from it, for the learner.
    QString carriedNote() const { return m_carriedNote; }

private:
    bool connect(SqliteOpenMode mode, QSqlError *problem);
    bool prepare(QSqlError *problem);
    // Copies the readable rows of the damaged file `from` into the open new file.
    void carryOver(const QString &from);
    bool prepareMissedTally(QSqlQuery &q, QSqlError *problem);

    QString m_path;
    QString m_connection;
    int m_busyTimeoutMs;
    Failure m_lastFailure = Failure::None;
    QString m_carriedNote;
    bool m_open = false;
    bool m_prepared = false;
    bool m_tallied = false;
};

// Why the history file failed, for a window: "练习历史 <file> 无法保存或读取：<reason>".
QString historyFailure(const QString &path, const QString &reason);
// SQLite's own words for an error, else Qt's.
QString sqlReason(const QSqlError &error);
// Whether SQLite found the file damaged (not a database, or corrupt), as opposed to locked,
// read-only or on a full disk.
bool isDamage(const QSqlError &error);
// Whether another connection holds a lock (SQLite busy or locked).
bool isLocked(const QSqlError &error);
// Whether the disk is full or failed to take a write (SQLite full, or an I/O error).
bool isNoRoom(const QSqlError &error);
// Whether the file or its folder may not be written.
bool isReadOnly(const QSqlError &error);

// Inside a write's transaction: records that the write named `once` is applied. False with
// *problem when it cannot; *already: it was applied before (the caller then stores nothing).
bool claimOnce(QSqlDatabase db, const QString &once, bool *already, QSqlError *problem);

// The Japanese word an answer asked about, as an SQL expression over the answer `a` and its run
// `r`: which of prompt and right answer it is depends on the exercise.
QString askedWordSql();
// The earlier answers as reviews (course, word, reviewed_at, rating), oldest first, as a SELECT
// with two parameters: the verdicts right and wrong.
QString answersAsReviewsSql();

} // namespace wf
