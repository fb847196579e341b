#include "startup/commandline.h"
#include "core/base/datatree.h"
#include "core/import/legacyimport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace wf {

CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, bool trainer)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption data(QStringList{QStringLiteral("data")},
                                  QStringLiteral("Use the data tree in <dir> (default: $WORDFERN_DATA, else the program's folder, else ~/.local/share/wordfern)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption import(QStringList{QStringLiteral("import")},
                                    QStringLiteral("Import the data tree's Access database files into SQLite, then exit."));
    const QCommandLineOption mainAtOnce(QStringList{QStringLiteral("main")},
                                        QStringLiteral("Open the main window at once, skipping the start screen."));
    parser.addOption(data);
    parser.addOption(import);
    if (trainer)
        parser.addOption(mainAtOnce);

    CommandLine cl;
    QTextStream err(stderr);
    if (!parser.parse(app.arguments())) {
        err << parser.errorText() << "\n" << parser.helpText();
        cl.exitNow = true;
        cl.exitCode = 2;
        return cl;
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        cl.exitNow = true;
        return cl;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << app.applicationName() << ' ' << app.applicationVersion() << '\n';
        cl.exitNow = true;
        return cl;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "Unexpected argument: " << parser.positionalArguments().first() << "\n" << parser.helpText();
        cl.exitNow = true;
        cl.exitCode = 2;
        return cl;
    }
    cl.dataRoot = DataTree::prepareRoot(parser.value(data));
    cl.importOnly = parser.isSet(import);
    cl.mainAtOnce = trainer && parser.isSet(mainAtOnce);
    return cl;
}

int runImport(const QString &dataRoot)
{
    const DataTree tree(dataRoot);
    QTextStream out(stdout);
    QTextStream err(stderr);
    int failures = 0;
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()}) {
        const QString shown = QDir::toNativeSeparators(file);
        const DbFormat format = detectFormat(file);
        if (format == DbFormat::Sqlite) {
            out << shown << ": SQLite, nothing to import\n";
            continue;
        }
        if (format == DbFormat::Access && importedCopyState(file) == CopyState::Current) {
            out << shown << ": already imported into " << QDir::toNativeSeparators(importedCopyPath(file)) << "\n";
            const QString doubts = importDoubtsMessage(file, readImportDoubts(importedCopyPath(file)));
            if (!doubts.isEmpty())
                out << doubts << "\n";
            continue;
        }
        QString error;
        QList<ImportDoubt> doubts;
        int lastPercent = -1;
        const std::optional<QString> working = workingDatabase(
            file,
            [&](const QString &table, qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    out << "\r" << shown << ": " << percent << "% (" << table << ")    ";
                    out.flush();
                }
            },
            &error, &doubts);
        if (lastPercent >= 0)
            out << "\n";
        if (!working) {
            err << shown << ": " << error << "\n";
            ++failures;
        } else {
            out << shown << ": imported into " << QDir::toNativeSeparators(*working) << "\n";
            if (!doubts.isEmpty())
                out << importDoubtsMessage(file, doubts) << "\n";
        }
    }
    out.flush();
    return failures ? 1 : 0;
}

} // namespace wf
