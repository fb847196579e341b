// wordfern-import: copies one legacy Access file into SQLite. The programs run it as a separate
// process, so that a damaged Access file that makes the Access reader crash ends only this process.
//   wordfern-import [--progress] ACCESS SQLITE
// With --progress, every progress step is a line "rows-done<TAB>rows-total<TAB>table" on stdout,
// and after a copy made with doubts every doubt is a line "doubt<TAB>kind<TAB>rows<TAB>table"
// (kind: text, date, length, lost or key; see wf::ImportDoubt).
// Exit status 0 when the copy was made; 1 with the reason on stderr when not.
// The part it writes goes on every exit: at the end, on an error, and on SIGTERM, SIGINT or SIGHUP.
// A closed stdout (the program that started it was killed) does not stop it.
#include "core/import/accessimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

char partPath[4096];

void removePartAndEnd(int signal)
{
    ::unlink(partPath);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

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
    // The part of this process, named before anything is written; the handler only unlinks it.
    const QByteArray part = QFile::encodeName(wf::importPartPath(args[1]));
    if (part.size() < qsizetype(sizeof partPath))
        std::memcpy(partPath, part.constData(), size_t(part.size()) + 1);
    std::signal(SIGPIPE, SIG_IGN); // a write to a closed stdout then fails with EPIPE
    struct sigaction ending = {};
    ending.sa_handler = removePartAndEnd;
    sigemptyset(&ending.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &ending, nullptr);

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
