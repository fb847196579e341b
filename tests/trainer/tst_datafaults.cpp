// The trainer on data trees with faults a learner may bring: markup in the texts of the databases
// and the settings, settings it cannot read, an Access file that makes the Access reader crash, and a
// tree it may not write. The window must come up, show the texts as they are, say what is wrong and
// keep every file as it was.
//
// A tree that may not be written exists only for a user whom file permissions bind, so when the
// tests are started by the superuser they run as the unprivileged user "nobody" (see main()).
#include "support/sqlfile.h"
#include "support/windowrig.h"
#include "core/settingsfile.h"
#include "ui/buttonex.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wf;
using namespace wf::testing;

namespace {

// Every file under a folder with a checksum of its bytes.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files.insert(QDir(root).relativeFilePath(f.fileName()),
                     f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray());
    }
    return files;
}

void setWritable(const QString &root, bool writable)
{
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext())
        paths << it.next();
    for (const QString &p : paths) {
        QFile::Permissions perms = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (QFileInfo(p).isDir())
            perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (writable)
            perms |= QFile::WriteOwner;
        QFile::setPermissions(p, perms);
    }
}

struct Trainer
{
    explicit Trainer(const DataTree &tree)
        : main(std::make_unique<MainWindow>(tree, player, &sounds))
    {
        main->show();
    }
    FakePlayer player;
    RecordingEffectOutput sounds;
    std::unique_ptr<MainWindow> main;
};

} // namespace

class TestDataFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepareWindowTests();
        // Started by the superuser, the tests run as nobody, who must be able to read the build folder.
        if (!QFileInfo(QStringLiteral(WF_BIN_DIR "/pic/lianxi/dc.bmp")).isReadable())
            QSKIP("the build folder cannot be read by the unprivileged user the tests run as");
    }

    // Markup in a word and in the course name is shown as typed, in every label of every mode,
    // and never read as markup (an <img> would open the file it names).
    void markupIsShownAsText()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString word = QStringLiteral("<img src=\"%1\"><b>私</b>").arg(QStringLiteral(WF_BIN_DIR "/pic/lianxi/dui.jpg"));
        QVERIFY(execSql(demo.tree().wordDatabase(),
                        {QStringLiteral("UPDATE study SET jp = ? WHERE id = 'dext1单词' AND jp = '私'")}, {{word}}));
        SettingsFile settings(demo.tree().settingsFile());
        QVERIFY(settings.write(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), QStringLiteral("<i>第1课</i>")));

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QCOMPARE(t.main->stripText(0), word);
        QCOMPARE(t.main->courseName(), QStringLiteral("<i>第1课</i>"));
        for (int mode = 0; mode < 9; ++mode) {
            click(t.main->control(QStringLiteral("mianbtn(%1)").arg(mode)));
            for (const QLabel *label : t.main->findChildren<QLabel *>()) {
                if (label->text().contains(QLatin1Char('<')))
                    QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
            }
        }
    }

    // Settings the programs cannot read are said in the tip line; the defaults are used.
    void unreadableSettingsAreSaid()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QFile f(demo.tree().settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[setting]\r\nkechenmingcheng=ab\x80\xff\r\n");
        f.close();
        Trainer t(demo.tree());
        QCOMPARE(t.main->courseName(), QStringLiteral("1"));
        QVERIFY2(t.main->tip().contains(QStringLiteral("kechenmingcheng")), qPrintable(t.main->tip()));
    }

    // An Access word database that makes the Access reader crash: the window comes up and says the
    // file is damaged; nothing half-imported is left.
    void crashingAccessFileIsSaid()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QFile fixture(QStringLiteral(WF_FIXTURE_DIR "/access/DateTestDatabase.mdb"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        bytes[8247] = '\x20';
        const QString words = demo.tree().wordDatabase();
        QVERIFY(QFile::remove(words));
        QFile out(words);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QVERIFY2(t.main->tip().contains(QStringLiteral("已损坏或不完整")), qPrintable(t.main->tip()));
        QCOMPARE(t.main->wordList()->model()->rowCount(), 0);
        QCOMPARE(QDir(QFileInfo(words).absolutePath()).entryList({QStringLiteral("*.part"), QStringLiteral("*.sqlite")}, QDir::Files),
                 QStringList());
    }

    // Another program holds a write lock on the practice database: an answer is taken at once and
    // the tip line says it waits; it is stored and the note goes once the lock goes. An end under
    // the lock waits a while, then keeps the answer in the tree's journal, which the next start
    // stores and removes.
    void lockedDatabaseKeepsAnswers()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        SettingsFile(demo.tree().settingsFile()).write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1"));
        const QString db = demo.tree().practiceDatabase();
        const QString journal = demo.tree().answerJournal();
        const QString set = QStringLiteral("dext1中选日单词");
        const QStringList before = storedAnswers(db, QStringLiteral("lianxi"), set);
        // How many records of the set hold something else than before.
        auto changed = [&] {
            const QStringList now = storedAnswers(db, QStringLiteral("lianxi"), set);
            int n = 0;
            for (int i = 0; i < now.size() && i < before.size(); ++i)
                n += now[i] != before[i];
            return n;
        };
        QString error;
        QStringList given;
        {
            Trainer t(demo.tree());
            QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
            click(t.main->control(QStringLiteral("mianbtn(4)")));
            click(t.main->findChild<ButtonEx *>(QStringLiteral("startbtn")));
            auto *option = t.main->findChild<QLabel *>(QStringLiteral("xuantext(0)"));
            QVERIFY(option);

            const QString tipBefore = t.main->tip();
            WriteLock lock;
            QVERIFY2(lock.start(db, &error), qPrintable(error));
            given << option->text();
            click(option);
            QTRY_VERIFY2(t.main->tip().contains(QStringLiteral("答案等待保存")), qPrintable(t.main->tip()));
            QCOMPARE(changed(), 0);
            lock.release();
            QTRY_COMPARE(changed(), 1);
            QTRY_COMPARE(t.main->tip(), tipBefore);

            QTRY_VERIFY(option->isEnabled()); // the automatic advance to question 2
            QVERIFY(lock.start(db, &error));
            given << option->text();
            click(option);
            t.main->close();
            QVERIFY(t.main->isVisible()); // it waits for the answer first
            QVERIFY2(t.main->tip().contains(QStringLiteral("正在保存答案")), qPrintable(t.main->tip()));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(journal), 20000);
            QTRY_VERIFY(!t.main->isVisible());
            QCOMPARE(changed(), 1);
        }
        QVERIFY(QFile::exists(journal));
        Trainer next(demo.tree());
        QTRY_VERIFY(!QFile::exists(journal));
        QCOMPARE(changed(), 2);
        const QString after = storedAnswers(db, QStringLiteral("lianxi"), set).join(QLatin1Char(' '));
        for (const QString &answer : given)
            QVERIFY2(after.contains(answer + QLatin1Char('|')), qPrintable(answer));
    }

    // A tree that cannot be written opens for reading: the words are there, the tip line says that
    // answers and the course choice are not kept, an answer says why it was not stored, and no file
    // of the tree changes.
    void readOnlyTreeIsReadAndSaid()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        SettingsFile(demo.tree().settingsFile()).write(QStringLiteral("study"), QStringLiteral("kecheng"), QStringLiteral("dext1"));
        setWritable(demo.dir.path(), false);
        const auto before = snapshot(demo.dir.path());
        {
            Trainer t(demo.tree());
            QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
            QCOMPARE(t.main->wordList()->model()->rowCount(), 24);
            QVERIFY2(t.main->tip().contains(QStringLiteral("不会保存")), qPrintable(t.main->tip()));

            click(t.main->control(QStringLiteral("mianbtn(4)")));
            auto *start = t.main->findChild<ButtonEx *>(QStringLiteral("startbtn"));
            QVERIFY(start && start->isEnabled());
            click(start);
            auto *option = t.main->findChild<QLabel *>(QStringLiteral("xuantext(0)"));
            QVERIFY(option);
            click(option);
            QVERIFY2(t.main->tip().contains(QStringLiteral("readonly")) || t.main->tip().contains(QStringLiteral("read-only")),
                     qPrintable(t.main->tip()));
        }
        QCOMPARE(snapshot(demo.dir.path()), before);
        setWritable(demo.dir.path(), true);
    }
};

int runTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestDataFaults test;
    return QTest::qExec(&test, argc, argv);
}

int main(int argc, char *argv[])
{
    if (geteuid() != 0)
        return runTests(argc, argv);
    // Started by the superuser: the tests run as nobody in a child process, in a folder of nobody's
    // own (the temporary folder may not be open to everybody); the parent removes it afterwards.
    QByteArray work = QFile::encodeName(QDir::tempPath()) + "/datafaults-XXXXXX";
    if (!mkdtemp(work.data()) || chown(work.constData(), 65534, 65534) != 0) {
        std::perror("datafaults: working folder");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            std::perror("datafaults: cannot leave the superuser's rights");
            _exit(1);
        }
        const QByteArray runtime = work + "/runtime";
        mkdir(runtime.constData(), 0700);
        setenv("TMPDIR", work.constData(), 1);
        setenv("HOME", work.constData(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
        _exit(runTests(argc, argv));
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    QDir(QFile::decodeName(work)).removeRecursively();
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

#include "tst_datafaults.moc"
