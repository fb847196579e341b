#pragma once
#include <QUrl>
#include <functional>

class QObject;

#include "core/base/datatree.h"

namespace wf {

// Opens a document or web address with the desktop's default handler (help file, home page).
// Tests put a recorder in its place with setDesktopOpener().
bool openWithDesktop(const QUrl &url);
void setDesktopOpener(std::function<bool(const QUrl &)> opener); // empty: the desktop again

// Opens the data tree's help file with xdg-open, without waiting for it; `say` gets what to tell the
// learner when it cannot: at once when the file is missing, later when xdg-open cannot start or
// ends with a failure (no program takes the file). `context` owns the running xdg-open; `say` is
// not called once it is gone. A recorder set with setDesktopOpener() takes the file's address instead.
void openHelpFile(const DataTree &tree, QObject *context, std::function<void(const QString &)> say);

} // namespace wf
