#include "maker/makerlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace wf {
namespace {

const MakerEntry *chosen = nullptr;

// The module's file: beside the program in a build, else where the install puts it.
QString modulePath()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("wordfern-maker.so");
    const QString beside = programDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(programDir.filePath(QStringLiteral(WF_MAKER_MODULE_DIR "/") + name));
}

} // namespace

void useMaker(const MakerEntry *entry)
{
    chosen = entry;
}

const MakerEntry *courseMaker(QString *error)
{
    if (chosen)
        return chosen;
    static QString problem;
    static const MakerEntry *opened = [] () -> const MakerEntry * {
        // Never unloaded: its windows and threads may live until the program ends.
        static QLibrary library(modulePath());
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        using EntryFunction = const MakerEntry *(*)();
        if (!library.load()) {
            problem = QStringLiteral("无法载入课程制作模块：%1").arg(library.errorString());
            return nullptr;
        }
        const auto entry = reinterpret_cast<EntryFunction>(library.resolve("wordfern_maker_entry"));
        if (!entry) {
            problem = QStringLiteral("课程制作模块 %1 不完整：%2").arg(library.fileName(), library.errorString());
            return nullptr;
        }
        return entry();
    }();
    if (!opened && error)
        *error = problem;
    return opened;
}

} // namespace wf
