// Start-up time and memory of both programs, interleaved in one run.
//
//   bench_wordfern [runs]
//
// Starts, from beside this program, on a copy of the demo data tree (and on a copy with a course of
// 50,000 words): `wordfern --main` until its main window is shown with the list filled, `wordfern`
// until its start screen is shown (both print "ready" with WORDFERN_BENCH_READY=1), and
// pebbledrill until its first clip sounds (PEBBLEDRILL_BENCH_READY=1); both also on a copy whose
// first word is 2,000,000 characters long. The baseline is this program
// itself showing a plain window with a 5,000-row list. Each round runs every case once, so that
// the machine's load falls on all of them alike; medians are printed. Resident memory is read at
// "ready" (before any sound in wordfern) and once more 1 s later (the trainer opens the sound
// library at its first sound, the mini reader once its strip is shown). Last, the time from asking
// for the trainer's first sound 2 s after its window to the sound, with the sound library opened
// by that request and opened before it. Runs offscreen with silent audio unless
// QT_QPA_PLATFORM / WORDFERN_AO say else.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <vector>
#include <cstdio>

namespace {

constexpr int BaselineRows = 5000;
constexpr int BigCourse = 50000;
constexpr int HugeWord = 2000000;

bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &folder : {"data", "pic", "music", "images", "help", "setting"}) {
        QDirIterator it(source.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + QLatin1Char('/') + source.relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(file, target))
                return false;
        }
    }
    QDir().mkpath(to + QStringLiteral("/setting"));
    QFile::remove(to + QStringLiteral("/setting/system.ini"));
    return true;
}

// Adds a course "bench" of `words` rows to the tree's word database and makes it current.
bool addBigCourse(const QString &root, int words)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(root + QStringLiteral("/pic/lianxi/dc.bmp"));
        if (!db.open())
            return false;
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO study (id, idd, jp, fy, cn, start, \"end\", sound) VALUES (?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < words; ++i) {
            q.addBindValue(QStringLiteral("bench单词"));
            q.addBindValue(QString::number(i + 1));
            q.addBindValue(QStringLiteral("単語%1").arg(i + 1));
            q.addBindValue(QStringLiteral("たんご%1").arg(i + 1));
            q.addBindValue(QStringLiteral("单词%1").arg(i + 1));
            q.addBindValue(QString::number(i % 60));
            q.addBindValue(QString::number(i % 60 + 2));
            q.addBindValue(QStringLiteral("dext1"));
            if (!q.exec()) {
                std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
                return false;
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    QFile ini(root + QStringLiteral("/setting/system.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[study]\r\nkecheng=bench\r\n[setting]\r\nkechenmingcheng=bench\r\n");
    return true;
}

// Makes the first word of the demo course `chars` characters long (as a damaged or hostile file
// might hold it): every place that shows it on one line must cut it before laying it out.
bool addHugeWord(const QString &root, int chars)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("huge"));
        db.setDatabaseName(root + QStringLiteral("/pic/lianxi/dc.bmp"));
        QSqlQuery q(db);
        ok = db.open()
             && q.prepare(QStringLiteral("UPDATE study SET jp = ?, cn = ? WHERE rowid = "
                                         "(SELECT min(rowid) FROM study WHERE id = 'dext1单词')"));
        const QString huge = QStringLiteral("単").repeated(chars);
        q.addBindValue(huge);
        q.addBindValue(huge);
        ok = ok && q.exec() && q.numRowsAffected() == 1;
        if (!ok)
            std::fprintf(stderr, "update failed: %s\n", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("huge"));
    return ok;
}

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Figure
{
    double ms = -1;
    long kb = -1;      // at "ready"
    long laterKb = -1; // 1 s later
    QByteArray ready;
};

// Starts the program and waits for its "ready" line; then reads its memory and ends it.
Figure measure(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WORDFERN_BENCH_READY"), QStringLiteral("1"));
    env.insert(QStringLiteral("PEBBLEDRILL_BENCH_READY"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!env.contains(QStringLiteral("WORDFERN_AO")))
        env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(program, arguments);
    Figure f;
    while (p.waitForReadyRead(30000)) {
        const QByteArray out = p.readAllStandardOutput();
        if (out.contains("ready")) {
            f.ms = clock.nsecsElapsed() / 1e6;
            f.ready = out.trimmed();
            f.kb = residentKb(p.processId());
            QThread::msleep(1000);
            f.laterKb = residentKb(p.processId());
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return f;
}

// Starts `wordfern --main` asking for its first word's sound `afterMs` after the window is shown
// (with the sound library opened at once when `preload`, as a learner's first mouse move opens it);
// ms from asking to sounding, as the program prints it, or -1.
double firstSound(const QString &program, const QStringList &arguments, int afterMs, bool preload)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WORDFERN_BENCH_PLAY"), QString::number(afterMs));
    if (preload)
        env.insert(QStringLiteral("WORDFERN_BENCH_PRELOAD"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!env.contains(QStringLiteral("WORDFERN_AO")))
        env.insert(QStringLiteral("WORDFERN_AO"), QStringLiteral("null"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    QByteArray out;
    double ms = -1;
    while (p.waitForReadyRead(30000)) {
        out += p.readAllStandardOutput();
        if (const qsizetype at = out.indexOf("played "); at >= 0 && out.indexOf('\n', at) > at) {
            ms = out.mid(at + 7, out.indexOf('\n', at) - at - 7).toDouble();
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return ms;
}

// The median of each figure on its own.
Figure median(const QList<Figure> &runs)
{
    auto middle = [&](auto field) {
        QList<double> values;
        for (const Figure &f : runs)
            values << double(f.*field);
        std::sort(values.begin(), values.end());
        return values.value(values.size() / 2, -1);
    };
    Figure m;
    m.ms = middle(&Figure::ms);
    m.kb = long(middle(&Figure::kb));
    m.laterKb = long(middle(&Figure::laterKb));
    m.ready = runs.isEmpty() ? QByteArray() : runs.last().ready;
    return m;
}

int baseline(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("日文"), QStringLiteral("fy"), QStringLiteral("中文")});
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < BaselineRows; ++i)
        items << new QTreeWidgetItem({QStringLiteral("単語%1").arg(i + 1), QStringLiteral("【たんご%1】").arg(i + 1),
                                      QStringLiteral("单词%1").arg(i + 1)});
    list.addTopLevelItems(items);
    list.resize(627, 369);
    list.show();
    QTimer::singleShot(0, [] {
        std::printf("ready %d\n", BaselineRows);
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--baseline")
        return baseline(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString bin = QCoreApplication::applicationDirPath();
    const QString wordfern = bin + QStringLiteral("/wordfern");

    QTemporaryDir demo, big, huge;
    if (!copyTree(bin, demo.path()) || !copyTree(bin, big.path()) || !addBigCourse(big.path(), BigCourse)
        || !copyTree(bin, huge.path()) || !addHugeWord(huge.path(), HugeWord)) {
        std::fprintf(stderr, "cannot prepare the data trees from %s\n", qPrintable(bin));
        return 1;
    }

    const QString pebbledrill = bin + QStringLiteral("/pebbledrill");
    struct Case
    {
        const char *name;
        QString program;
        QStringList arguments;
    };
    const QList<Case> cases = {
        {"wordfern --main, demo course (24 words)", wordfern, {QStringLiteral("--main"), QStringLiteral("--data"), demo.path()}},
        {"wordfern --main, course of 50,000 words", wordfern, {QStringLiteral("--main"), QStringLiteral("--data"), big.path()}},
        {"wordfern start screen, demo tree", wordfern, {QStringLiteral("--data"), demo.path()}},
        {"pebbledrill to first clip, demo course", pebbledrill, {QStringLiteral("--data"), demo.path()}},
        {"wordfern --main, a word of 2,000,000 chars", wordfern, {QStringLiteral("--main"), QStringLiteral("--data"), huge.path()}},
        {"pebbledrill, a word of 2,000,000 chars", pebbledrill, {QStringLiteral("--data"), huge.path()}},
        {"baseline: plain Qt window, 5,000-row list", QCoreApplication::applicationFilePath(), {QStringLiteral("--baseline")}},
    };
    enum { Demo, Big, Start, Strip, HugeMain, HugeStrip, Baseline };
    QList<QList<Figure>> figures(cases.size());
    std::vector<double> soundCold, soundOpen;
    const QStringList demoMain{QStringLiteral("--main"), QStringLiteral("--data"), demo.path()};
    for (int i = 0; i < runs; ++i) {
        for (int c = 0; c < cases.size(); ++c)
            figures[c] << measure(cases[c].program, cases[c].arguments);
        soundCold.push_back(firstSound(wordfern, demoMain, 2000, false));
        soundOpen.push_back(firstSound(wordfern, demoMain, 2000, true));
    }
    QList<Figure> results;
    std::printf("%-44s %9s %9s %11s   (medians of %d interleaved runs)\n", "case", "start ms", "RSS MiB",
                "RSS +1s MiB", runs);
    for (int c = 0; c < cases.size(); ++c) {
        const Figure m = median(figures[c]);
        results << m;
        std::printf("%-44s %9.1f %9.1f %11.1f   %s\n", cases[c].name, m.ms, m.kb / 1024.0, m.laterKb / 1024.0,
                    m.ready.constData());
    }
    auto ratio = [&](int a, int b) { return results[b].ms > 0 ? results[a].ms / results[b].ms : -1; };
    std::printf("wordfern --main (demo) / baseline: start %.2f (must be <= 1.5)\n", ratio(Demo, Baseline));
    std::printf("a word of 2,000,000 chars / demo course: wordfern --main %.2f, pebbledrill %.2f\n",
                ratio(HugeMain, Demo), ratio(HugeStrip, Strip));
    std::printf("50,000 words / demo course: start %.2f (must be <= 1.3), memory %+.1f MiB (must be <= +30)\n",
                ratio(Big, Demo), (results[Big].kb - results[Demo].kb) / 1024.0);
    auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    std::printf("first sound of wordfern --main, asked 2 s after the window, ms from asking to sounding: %.1f with the "
                "sound library opened by that request, %.1f with it opened before (as a mouse move opens it)\n",
                middle(soundCold), middle(soundOpen));
    return 0;
}
