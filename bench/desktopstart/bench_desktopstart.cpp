// Time to the first window and memory of both programs under Xvfb with openbox, interleaved in one
// run with KWordQuiz (when it is installed) and, given --also DIR, with the programs of another build.
//
//   bench_desktopstart [rounds] [--also BUILD_BIN_DIR] [--time-only]
//
// Each round starts every case once (so the machine's load falls on all alike) on a copy of the demo
// data tree beside this program: `wordfern --main`, `pebbledrill`, `kwordquiz`. The time is from
// starting the process until the window manager maps a window of normal size (at least 300 × 80)
// for it; the memory is the resident set 3 s after that, with the number of shared libraries then
// mapped. A first round warms the file cache and is not counted. Medians, and ratios to KWordQuiz:
// both the ratio of the medians and the median of the ratios taken round by round (each round's
// cases ran under the same load), likewise against the other build. --time-only ends each program
// once its window maps (no memory figures), so that many more rounds fit in the same time.
#include "benchfigures.h"
#include "desktopsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <csignal>
#include <map>
#include <xcb/xcb.h>

namespace {

struct Figures
{
    std::vector<double> mapMs, rssMiB, libraries;
    std::map<int, double> mapMsByRound;
};

// The median over the rounds both cases finished of a's time / b's time; -1 when none did.
double pairedRatio(const Figures &a, const Figures &b)
{
    std::vector<double> ratios;
    for (const auto &[round, ms] : a.mapMsByRound)
        if (const auto other = b.mapMsByRound.find(round); other != b.mapMsByRound.end() && other->second > 0)
            ratios.push_back(ms / other->second);
    return ratios.empty() ? -1 : wf::bench::median(ratios);
}

struct Case
{
    QString label, program;
    QStringList arguments;
};

bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &f : source.entryList(QDir::Files))
        if (!QFile::copy(source.filePath(f), to + QLatin1Char('/') + f))
            return false;
    for (const QString &sub : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!copyFolder(source.filePath(sub), to + QLatin1Char('/') + sub))
            return false;
    return true;
}

// The resident set (MiB) and the number of shared libraries mapped by process `pid`.
std::pair<double, int> memoryOf(qint64 pid)
{
    double rss = -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    QSet<QByteArray> libraries;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash < 0)
                continue;
            const QByteArray path = line.mid(slash);
            if (path.endsWith(".so") || path.contains(".so."))
                libraries.insert(path);
        }
    return {rss, int(libraries.size())};
}

// Waits for the window manager to map a window of normal size; ms since `clock` started, -1 after 60 s.
double waitForMap(xcb_connection_t *conn, const QElapsedTimer &clock, QProcess &process)
{
    while (clock.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        xcb_generic_event_t *event = xcb_poll_for_event(conn);
        if (!event) {
            QThread::usleep(300);
            continue;
        }
        const double at = clock.nsecsElapsed() / 1e6;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, map->window), nullptr);
            const bool normal = g && g->width >= 300 && g->height >= 80;
            free(g);
            if (normal) {
                free(event);
                return at;
            }
        }
        free(event);
    }
    return -1;
}

void drain(xcb_connection_t *conn)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(conn))
        free(event);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 8;
    QString also;
    bool timeOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--also") && i + 1 < args.size())
            also = args[++i];
        else if (args[i] == QLatin1String("--time-only"))
            timeOnly = true;
        else
            rounds = std::max(1, args[i].toInt());
    }
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir work;
    std::vector<Case> cases;
    auto addOurs = [&](const QString &folder, const QString &suffix) {
        const QString tree = work.filePath(QStringLiteral("tree") + suffix);
        for (const QString &f : {"data", "pic", "music", "images", "help", "setting"})
            if (!copyFolder(bin + QLatin1Char('/') + f, tree + QLatin1Char('/') + f)) {
                std::fprintf(stderr, "cannot copy the demo data tree\n");
                std::exit(1);
            }
        cases.push_back({QStringLiteral("wordfern --main") + suffix, folder + QStringLiteral("/wordfern"),
                         {QStringLiteral("--main"), QStringLiteral("--data"), tree}});
        cases.push_back({QStringLiteral("pebbledrill") + suffix, folder + QStringLiteral("/pebbledrill"),
                         {QStringLiteral("--data"), tree}});
    };
    addOurs(bin, QString());
    if (!also.isEmpty())
        addOurs(also, QStringLiteral(" (other build)"));
    const bool haveKwordquiz = QFile::exists(QStringLiteral("/usr/bin/kwordquiz"));
    if (haveKwordquiz)
        cases.push_back({QStringLiteral("kwordquiz"), QStringLiteral("/usr/bin/kwordquiz"), {}});

    wf::testing::DesktopSession session;
    if (!session.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    xcb_connection_t *conn = xcb_connect(session.display().toLatin1().constData(), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), session.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
    env.insert(QStringLiteral("HOME"), work.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("home/.config")));
    env.remove(QStringLiteral("WORDFERN_DATA"));
    QDir().mkpath(work.filePath(QStringLiteral("home/.config")));

    std::map<QString, Figures> figures;
    for (int round = 0; round <= rounds; ++round) {
        for (const Case &c : cases) {
            drain(conn);
            QProcess process;
            process.setProcessEnvironment(env);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            QElapsedTimer clock;
            clock.start();
            process.start(c.program, c.arguments);
            const double ms = waitForMap(conn, clock, process);
            if (!timeOnly)
                QThread::sleep(3);
            const auto [rss, libraries] = timeOnly ? std::pair<double, int>(-1, -1) : memoryOf(process.processId());
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
            if (ms < 0) {
                std::fprintf(stderr, "%s: no window\n", qPrintable(c.label));
                continue;
            }
            if (round == 0)
                continue; // warming the file cache
            Figures &f = figures[c.label];
            f.mapMs.push_back(ms);
            f.rssMiB.push_back(rss);
            f.libraries.push_back(libraries);
            f.mapMsByRound[round] = ms;
        }
    }
    using wf::bench::median;
    const Figures *reference = haveKwordquiz && figures.count(QStringLiteral("kwordquiz")) ? &figures[QStringLiteral("kwordquiz")] : nullptr;
    std::printf("%d rounds under Xvfb + openbox (medians)\n", rounds);
    for (const Case &c : cases) {
        const Figures &f = figures[c.label];
        if (timeOnly)
            std::printf("%-32s window %6.1f ms", qPrintable(c.label), median(f.mapMs));
        else
            std::printf("%-32s window %6.1f ms   memory 3 s after %6.1f MiB   %3.0f shared libraries",
                        qPrintable(c.label), median(f.mapMs), median(f.rssMiB), median(f.libraries));
        if (reference && &f != reference) {
            std::printf("   %.2fx KWordQuiz's time (round by round %.2fx)", median(f.mapMs) / median(reference->mapMs),
                        pairedRatio(f, *reference));
            if (!timeOnly)
                std::printf(", %.2fx its memory", median(f.rssMiB) / median(reference->rssMiB));
        }
        std::printf("\n");
    }
    // This build against the other one, round by round.
    for (const Case &c : cases) {
        const QString other = c.label + QStringLiteral(" (other build)");
        if (figures.count(other))
            std::printf("%-32s round by round %.3fx the other build's time\n", qPrintable(c.label),
                        pairedRatio(figures[c.label], figures[other]));
    }
    xcb_disconnect(conn);
    return 0;
}
