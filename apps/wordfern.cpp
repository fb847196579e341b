#include "core/commandline.h"
#include "core/datatree.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("wordfern"));
    app.setApplicationDisplayName(QStringLiteral("Wordfern"));
    app.setApplicationVersion(QStringLiteral(WF_VERSION));
    const wf::CommandLine cl = wf::parseCommandLine(app, QStringLiteral("Wordfern"), true);
    if (cl.exitNow)
        return cl.exitCode;
    if (cl.importOnly)
        return wf::runImport(cl.dataRoot);
    const wf::DataTree tree(cl.dataRoot);
    if (const QString problem = tree.problem(); !problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Wordfern"), problem);
        return 1;
    }
    QLabel placeholder(QStringLiteral("Wordfern"));
    placeholder.show();
    return app.exec();
}
