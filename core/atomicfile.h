#pragma once
#include <QByteArray>
#include <QString>

namespace wf {

// Replaces a file's whole content in one step: the bytes go to a new file beside it, every write,
// the flush to disk and the close are checked, and only then is the new file renamed over the old
// one. When anything fails (a full disk, a file size limit, a folder that cannot be written), the
// old file stays as it was, byte for byte, the new file is removed and *error says why.
// A new file gets the mode the umask gives; a replaced file keeps its mode.
bool replaceFileContent(const QString &path, const QByteArray &content, QString *error);

} // namespace wf
