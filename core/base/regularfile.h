#pragma once
#include <QString>

class QFile;

namespace wf {

// Files the programs read (settings, skin descriptions and pictures, databases, recordings) are
// read only when they are regular files: a FIFO, a device or a folder in their place would block a
// read or never end, so it is refused with a message instead.

// Opens the file for reading into `file` when it is a regular file. It is opened without blocking
// and checked once more when open, so that nothing swapped in between the look and the open can
// block; blocking reads are switched back on after. Fails with *error saying why; *missing (may be
// null) tells a file that does not exist, which callers often treat as no file at all.
bool openRegularFile(const QString &path, QFile *file, QString *error, bool *missing = nullptr);

// Whether the path names a regular file, for a path handed to a library that opens it itself
// (SQLite, libmpv). Fails with *error saying why; *missing as above.
bool isRegularFile(const QString &path, QString *error, bool *missing = nullptr);

} // namespace wf
