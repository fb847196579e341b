/*
 * Loads Qt's own translation for the interface language and installs it on the application,
 * remembering success in a static pointer.
 */
#include "ui/widgets/qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace wf {

QString installQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return {};
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The application object owns the translator, so it must exist first.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // qtbase holds the dialogs, buttons and menus of Qt Widgets.
    if (!translator->load(QStringLiteral("qtbase_%1").arg(QLatin1String(InterfaceLanguage)), folder)) {
        delete translator;
        return QStringLiteral("Qt 的中文翻译（qtbase_%1.qm）不在 %2，Qt 自带的对话框将显示英文。")
            .arg(QLatin1String(InterfaceLanguage), QDir::toNativeSeparators(folder));
    }
    QCoreApplication::installTranslator(translator);
    // Set only after success, so a failed call can be tried again.
    installed = translator;
    return {};
}

} // namespace wf
