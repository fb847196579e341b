#include "ui/desktop/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>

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

QString openHelpFile(const DataTree &tree)
{
    const QString file = tree.helpFile();
    if (!QFileInfo::exists(file))
        return QStringLiteral("找不到帮助文件 %1。").arg(QFileInfo(file).fileName());
    if (!openWithDesktop(QUrl::fromLocalFile(file)))
        return QStringLiteral("无法打开帮助文件。");
    return {};
}

} // namespace wf
