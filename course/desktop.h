#pragma once
#include <QUrl>
#include <functional>

namespace wf {

// Opens a document or web address with the desktop's default handler (help file, home page).
// Tests put a recorder in its place with setDesktopOpener().
bool openWithDesktop(const QUrl &url);
void setDesktopOpener(std::function<bool(const QUrl &)> opener); // empty: the desktop again

} // namespace wf
