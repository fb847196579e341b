#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "core/import/legacyimport.h"

class QSqlDatabase;

namespace wf {

// Copies every table and row of a legacy Access (Jet 3, Jet 4 or ACE) file into a new SQLite file,
// text converted to UTF-8, every column stored as text. The Access file is only read. The SQLite
// file is written under importPartPath() and renamed at the end, so a failed import leaves nothing
// behind (see ImportPart); the copy records the Access file's size, time and hash in its table
// import_source. Tables named study, lianxi and kecheng get indexes on id (and id, idd).
// What the file states of itself is checked: every user table of its catalogue is copied (system
// tables never are) and every table gives the number of rows its definition states, or the import
// fails naming the table. Cells that cannot be real (see ImportDoubt) are copied as read and
// counted: the counts go into *doubts and into the copy's importDoubtsTable().
// This runs libmdb in the calling process; workingDatabase() runs it in a helper process instead.
bool importAccess(const QString &accessPath, const QString &sqlitePath, const ImportProgress &progress,
                  QString *error, QList<ImportDoubt> *doubts = nullptr);

// Indexes for the lookups of the lesson tables, where those tables exist: study and lianxi on
// (id, idd) (which serves lookups by id alone too; on id when there is no idd), kecheng on id.
bool createLessonIndexes(const QSqlDatabase &db, QString *error);

// A stored Jet date/time (days since 1899-12-30, time of day as the fraction) as
// "yyyy-MM-dd HH:mm:ss", the form the import writes.
QString jetDateText(double days);

} // namespace wf
