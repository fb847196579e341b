#include "ui/desktop/desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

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

void openHelpFile(const DataTree &tree, QObject *context, std::function<void(const QString &)> say)
{
    const QString file = tree.helpFile();
    if (!QFileInfo::exists(file)) {
        say(QStringLiteral("找不到帮助文件 %1。").arg(QFileInfo(file).fileName()));
        return;
    }
    if (opener()) {
        if (!opener()(QUrl::fromLocalFile(file)))
            say(QStringLiteral("无法打开帮助文件。"));
        return;
    }
    // QDesktopServices reports success as soon as xdg-open starts, before it has found a program
    // for the file: its exit code is the only sign that nothing opened.
    auto *process = new QProcess(context);
    const QString noViewer = QStringLiteral("没有可以打开帮助文件的程序：%1").arg(QDir::toNativeSeparators(file));
    QObject::connect(process, &QProcess::errorOccurred, context, [process, say, noViewer](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        say(noViewer);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, context, [process, say, noViewer](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            say(noViewer);
        process->deleteLater();
    });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {file}); // the file is one argument, no shell between
}

} // namespace wf
