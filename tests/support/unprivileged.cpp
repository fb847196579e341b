#include "support/unprivileged.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wf::testing {

namespace {
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
} // namespace

int runUnprivileged(const char *label, const std::function<int()> &tests)
{
    if (geteuid() != 0)
        return tests();
    QByteArray work = QFile::encodeName(QDir::tempPath()) + '/' + label + "-XXXXXX";
    if (!mkdtemp(work.data()) || chown(work.constData(), Nobody, NoGroup) != 0) {
        std::fprintf(stderr, "%s: working folder: ", label);
        std::perror(nullptr);
        return 1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0) {
            std::fprintf(stderr, "%s: cannot leave the superuser's rights: ", label);
            std::perror(nullptr);
            _exit(1);
        }
        const QByteArray runtime = work + "/runtime";
        mkdir(runtime.constData(), 0700);
        setenv("TMPDIR", work.constData(), 1);
        setenv("HOME", work.constData(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
        const int result = tests();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    QDir(QFile::decodeName(work)).removeRecursively();
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace wf::testing
