#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wf {

// Replaces a file's whole content in one step: the bytes go to a new file beside it, every write,
// the flush to disk and the close are checked, and only then is the new file renamed over the old
// one. When anything fails (a full disk, a file size limit, a folder that cannot be written), the
// old file stays as it was, byte for byte, the new file is removed and *error says why.
// A new file gets the mode the umask gives; a replaced file keeps its mode.
// The new file is locked (flock) while it is written, so that removeAbandonedFiles() in another
// process never takes it for one left by a writer that was killed.
bool replaceFileContent(const QString &path, const QByteArray &content, QString *error);

// Removes the files in folder whose names match one of nameFilters (wildcards as QDir takes them)
// that a writer left behind: files that nobody holds an flock on and that have not been written
// for minAgeSeconds. A writer that is still at work holds its lock, whatever became of its process
// id; the age spares a file that its writer has just made and not locked yet.
void removeAbandonedFiles(const QString &folder, const QStringList &nameFilters, int minAgeSeconds = 60);

} // namespace wf
