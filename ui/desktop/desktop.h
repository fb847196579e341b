#pragma once
#include <QUrl>
#include <functional>

#include "core/base/datatree.h"

namespace wf {

// Opens a document or web address with the desktop's default handler (help file, home page).
// Tests put a recorder in its place with setDesktopOpener().
bool openWithDesktop(const QUrl &url);
void setDesktopOpener(std::function<bool(const QUrl &)> opener); // empty: the desktop again

// Opens the data tree's help file; returns what to tell the learner when it cannot (else empty).
QString openHelpFile(const DataTree &tree);

} // namespace wf
