#include "support/unprivileged.h"
#include "support/demotree.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>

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
constexpr char BinVariable[] = "WF_TEST_BIN_DIR", FixtureVariable[] = "WF_TEST_FIXTURE_DIR";

// This program's arguments, as it was started.
QList<QByteArray> ownArguments()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QList<QByteArray> args;
    if (f.open(QIODevice::ReadOnly))
        args = f.readAll().split('\0');
    while (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

// What the tests read of the build folder and the checkout, copied into `work` for nobody.
bool copyForNobody(const QString &work, const char *label, QString *program)
{
    const QString bin = work + QStringLiteral("/bin");
    *program = bin + QLatin1Char('/') + QLatin1String(label);
    if (!QDir().mkpath(bin) || !QFile::copy(QStringLiteral("/proc/self/exe"), *program)
        || !QFile::setPermissions(*program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QDir built(QStringLiteral(WF_BIN_DIR));
    for (const QString &name : {QStringLiteral("data"), QStringLiteral("pic"), QStringLiteral("music"), QStringLiteral("images"),
                                QStringLiteral("help"), QStringLiteral("setting"), QStringLiteral("skin"),
                                QStringLiteral("帮助中心.chm"), QStringLiteral("wordfern-import")}) {
        const QFileInfo from(built.filePath(name));
        if (!from.exists())
            continue;
        if (from.isDir() ? !copyTree(from.filePath(), bin + QLatin1Char('/') + name)
                         : !QFile::copy(from.filePath(), bin + QLatin1Char('/') + name))
            return false;
    }
    if (!copyTree(QStringLiteral(WF_FIXTURE_DIR), work + QStringLiteral("/fixtures")))
        return false;
    bool owned = ::lchown(QFile::encodeName(work).constData(), Nobody, NoGroup) == 0;
    QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (owned && it.hasNext())
        owned = ::lchown(QFile::encodeName(it.next()).constData(), Nobody, NoGroup) == 0;
    return owned;
}

QString fromEnvironment(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}
} // namespace

QString binDir()
{
    return fromEnvironment(BinVariable, WF_BIN_DIR);
}

QString fixtureDir()
{
    return fromEnvironment(FixtureVariable, WF_FIXTURE_DIR);
}

int runUnprivileged(const char *label, const std::function<int()> &tests)
{
    if (geteuid() != 0)
        return tests();
    QByteArray work = QFile::encodeName(QDir::tempPath()) + '/' + label + "-XXXXXX";
    if (!mkdtemp(work.data())) {
        std::fprintf(stderr, "%s: working folder: ", label);
        std::perror(nullptr);
        return 1;
    }
    const QString workFolder = QFile::decodeName(work);
    QString program;
    if (!copyForNobody(workFolder, label, &program)) {
        std::fprintf(stderr, "%s: cannot copy the program, the demo tree and the fixtures for nobody into %s\n", label,
                     work.constData());
        QDir(workFolder).removeRecursively();
        return 1;
    }
    const QList<QByteArray> arguments = ownArguments();
    const QByteArray executable = QFile::encodeName(program);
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
        setenv(BinVariable, (work + "/bin").constData(), 1);
        setenv(FixtureVariable, (work + "/fixtures").constData(), 1);
        if (chdir(work.constData()) != 0)
            _exit(1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(executable.constData()));
        for (qsizetype i = 1; i < arguments.size(); ++i)
            argv.push_back(const_cast<char *>(arguments[i].constData()));
        argv.push_back(nullptr);
        execv(executable.constData(), argv.data());
        std::fprintf(stderr, "%s: cannot start %s: ", label, executable.constData());
        std::perror(nullptr);
        _exit(1);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    QDir(workFolder).removeRecursively();
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace wf::testing
