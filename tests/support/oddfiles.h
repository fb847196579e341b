#pragma once
#include <QString>

namespace wf::testing {

// Puts something that is no regular file at `path`: "fifo" a named pipe (whose open blocks until a
// writer comes), "folder" a directory, "device" a link to /dev/zero. False when it cannot be made.
bool placeNonRegularFile(const QString &kind, const QString &path);

} // namespace wf::testing
