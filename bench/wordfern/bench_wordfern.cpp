// Start-up time and memory of the trainer's main window.
//
//   bench_wordfern [runs]
//
// Starts `wordfern --main` (beside this program) on a copy of the demo data tree and on a copy with
// a course of 5,000 words; the program prints "ready" once its window is shown with the list
// filled (WORDFERN_BENCH_READY=1). The baseline is this program itself showing a plain window with
// a 5,000-row list. Runs offscreen with silent audio unless QT_QPA_PLATFORM / WORDFERN_AO say else.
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
#include <cstdio>

namespace {

constexpr int BigCourse = 5000;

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
    long kb = -1;
    QByteArray ready;
};

// Starts the program and waits for its "ready" line; then reads its memory and ends it.
Figure measure(const QString &program, const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WORDFERN_BENCH_READY"), QStringLiteral("1"));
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
            QThread::msleep(200); // let the start settle before the memory is read
            f.kb = residentKb(p.processId());
            break;
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return f;
}

Figure median(const QList<Figure> &runs)
{
    QList<Figure> sorted = runs;
    std::sort(sorted.begin(), sorted.end(), [](const Figure &a, const Figure &b) { return a.ms < b.ms; });
    return sorted.value(sorted.size() / 2);
}

int baseline(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("日文"), QStringLiteral("fy"), QStringLiteral("中文")});
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < BigCourse; ++i)
        items << new QTreeWidgetItem({QStringLiteral("単語%1").arg(i + 1), QStringLiteral("【たんご%1】").arg(i + 1),
                                      QStringLiteral("单词%1").arg(i + 1)});
    list.addTopLevelItems(items);
    list.resize(627, 369);
    list.show();
    QTimer::singleShot(0, [] {
        std::printf("ready %d\n", BigCourse);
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

    QTemporaryDir demo, big;
    if (!copyTree(bin, demo.path()) || !copyTree(bin, big.path()) || !addBigCourse(big.path(), BigCourse)) {
        std::fprintf(stderr, "cannot prepare the data trees from %s\n", qPrintable(bin));
        return 1;
    }

    struct Case
    {
        const char *name;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"wordfern --main, demo course (24 words)", wordfern, {QStringLiteral("--main"), QStringLiteral("--data"), demo.path()}},
        {"wordfern --main, course of 5,000 words", wordfern, {QStringLiteral("--main"), QStringLiteral("--data"), big.path()}},
        {"baseline: plain Qt window, 5,000-row list", QCoreApplication::applicationFilePath(), {QStringLiteral("--baseline")}},
    };
    QList<Figure> results;
    std::printf("%-46s %12s %12s   (median of %d runs)\n", "case", "start ms", "RSS MiB", runs);
    for (const Case &c : cases) {
        QList<Figure> figures;
        for (int i = 0; i < runs; ++i)
            figures << measure(c.program, c.arguments);
        const Figure m = median(figures);
        results << m;
        std::printf("%-46s %12.1f %12.1f   %s\n", c.name, m.ms, m.kb / 1024.0, m.ready.constData());
    }
    if (results[1].ms > 0 && results[2].ms > 0)
        std::printf("ratio 5,000 words / baseline: start %.2f, memory %.2f\n", results[1].ms / results[2].ms,
                    double(results[1].kb) / double(results[2].kb));
    return 0;
}
