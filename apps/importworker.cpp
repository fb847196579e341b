// wordfern-import: copies one legacy Access file into SQLite. The programs run it as a separate
// process, so that a damaged Access file that makes the Access reader crash ends only this process.
//   wordfern-import [--progress] ACCESS SQLITE
// With --progress, every progress step is a line "rows-done<TAB>rows-total<TAB>table" on stdout,
// and after a copy made with doubts every doubt is a line "doubt<TAB>kind<TAB>rows<TAB>table"
// (kind: text, date, length, lost or key; see wf::ImportDoubt).
// Exit status 0 when the copy was made; 1 with the reason on stderr when not.
#include "core/legacyimport.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    // A crash on a damaged file is expected here and reported by the caller; it leaves no core file.
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool showProgress = args.removeAll(QStringLiteral("--progress")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: wordfern-import [--progress] ACCESS SQLITE\n");
        return 2;
    }
    wf::ImportProgress progress;
    if (showProgress) {
        progress = [](const QString &table, qint64 done, qint64 total) {
            std::printf("%lld\t%lld\t%s\n", static_cast<long long>(done), static_cast<long long>(total),
                        table.toUtf8().constData());
            std::fflush(stdout);
        };
    }
    QString error;
    QList<wf::ImportDoubt> doubts;
    if (!wf::importAccess(args[0], args[1], progress, &error, &doubts)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    if (showProgress) {
        for (const wf::ImportDoubt &doubt : doubts)
            std::printf("doubt\t%s\t%lld\t%s\n", wf::ImportDoubt::kindName(doubt.kind).toUtf8().constData(),
                        static_cast<long long>(doubt.rows), doubt.table.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}
