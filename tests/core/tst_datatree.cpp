// Where the data root comes from (--data, WORDFERN_DATA, a writable program folder, the per-user
// tree), and the copy that fills a per-user tree from the installed demo tree.
#include "core/base/datatree.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>


using namespace wf;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two databases are what makes a folder a data tree.
void makeTree(const QString &root)
{
    const DataTree tree(root);
    writeFile(tree.wordDatabase(), "words");
    writeFile(tree.practiceDatabase(), "practice");
}

} // namespace

class TestDataTree : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("program");  // "tree", "read-only tree" or "empty"
        QTest::addColumn<QString>("expected"); // which place wins
        QTest::newRow("--data wins over everything") << "given" << "env" << "tree" << "given";
        QTest::newRow("WORDFERN_DATA over the program folder") << "" << "env" << "tree" << "env";
        QTest::newRow("a writable tree in the program folder") << "" << "" << "tree" << "program";
        QTest::newRow("no tree in the program folder: per user") << "" << "" << "empty" << "user";
        QTest::newRow("a read-only tree in the program folder: per user") << "" << "" << "read-only tree" << "user";
        QTest::newRow("--data is taken even when it holds nothing") << "given" << "" << "empty" << "given";
    }

    void choose()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, environment);
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString programFolder = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(programFolder);
        if (program != QLatin1String("empty"))
            makeTree(programFolder);
        if (program == QLatin1String("read-only tree"))
            QVERIFY(QFile::setPermissions(DataTree(programFolder).wordDatabase(), QFile::ReadOwner));

        DataRootPlaces places;
        places.commandLine = commandLine.isEmpty() ? QString() : dir.filePath(commandLine);
        places.environment = environment.isEmpty() ? QString() : dir.filePath(environment);
        places.programFolder = programFolder;
        places.userFolder = dir.filePath(QStringLiteral("home/.local/share/wordfern"));
        bool perUser = true;
        const QString root = places.choose(&perUser);
        const QString want = expected == QLatin1String("program") ? programFolder
            : expected == QLatin1String("user") ? places.userFolder
                                                : dir.filePath(expected);
        QCOMPARE(root, QDir::cleanPath(want));
        QCOMPARE(perUser, expected == QLatin1String("user"));
        // Choosing makes nothing.
        QVERIFY(!QFileInfo::exists(places.userFolder));
    }

    void copyFillsOnlyWhatIsMissing()
    {
        QTemporaryDir dir;
        const QString installed = dir.filePath(QStringLiteral("share/wordfern/demo"));
        const QString user = dir.filePath(QStringLiteral("home/wordfern"));
        makeTree(installed);
        writeFile(installed + QStringLiteral("/music/a.mp3"), "sound");
        writeFile(installed + QStringLiteral("/setting/system.ini"), "[study]\r\nkecheng=dext1\r\n");
        QDir().mkpath(installed + QStringLiteral("/help"));
        // Installed files are read-only; a link in the installed tree is copied as the file it names.
        QVERIFY(QFile::setPermissions(DataTree(installed).wordDatabase(), QFile::ReadOwner | QFile::ReadOther));
        QVERIFY(QFile::link(installed + QStringLiteral("/music/a.mp3"), installed + QStringLiteral("/music/b.mp3")));
        // The learner's own settings, and a temporary file left by an interrupted copy.
        writeFile(user + QStringLiteral("/setting/system.ini"), "[study]\r\nkecheng=dext3\r\n");
        writeFile(DataTree(user).wordDatabase() + QStringLiteral(".part999"), "half");

        QString error;
        QCOMPARE(copyMissingFiles(installed, user, &error).value_or(-1), 4);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const DataTree tree(user);
        QVERIFY(tree.holdsDatabases());
        QCOMPARE(readFile(tree.wordDatabase()), QByteArray("words"));
        QCOMPARE(readFile(tree.settingsFile()), QByteArray("[study]\r\nkecheng=dext3\r\n"));
        QVERIFY(QFileInfo(user + QStringLiteral("/help")).isDir());
        const QFileInfo linked(user + QStringLiteral("/music/b.mp3"));
        QVERIFY(!linked.isSymLink());
        QCOMPARE(readFile(linked.filePath()), QByteArray("sound"));
        QVERIFY(QFile::permissions(tree.wordDatabase()) & QFile::WriteOwner);
        QVERIFY(!QFileInfo::exists(tree.wordDatabase() + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid())));

        // A second start finds everything there.
        QCOMPARE(copyMissingFiles(installed, user, &error).value_or(-1), 0);
    }

    void copyFromNothing()
    {
        QTemporaryDir dir;
        QString error;
        QCOMPARE(copyMissingFiles(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("user")), &error).value_or(-1), -1);
        QVERIFY(error.contains(QStringLiteral("missing")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("user"))));
    }
};

// Run by the superuser, as nobody: a read-only tree is read-only only for a user bound by permissions.
int main(int argc, char *argv[])
{
    return wf::testing::runUnprivileged("datatree", [&] {
        QCoreApplication app(argc, argv);
        TestDataTree test;
        return QTest::qExec(&test, argc, argv);
    });
}
#include "tst_datatree.moc"
