/*
 * Passes a URL to the replacement opener when one is set, otherwise to QDesktopServices; the
 * replacement holds for the whole process.
 */
#include "course/desktop.h"

#include <QDesktopServices>

namespace wf {

namespace {
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> f;
    return f;
}
} // namespace

bool openWithDesktop(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setDesktopOpener(std::function<bool(const QUrl &)> f)
{
    opener() = std::move(f);
}

} // namespace wf
