// The trainer on data trees with faults a learner may bring: markup in the texts of the databases
// and the settings, settings it cannot read, an Access file that makes the Access reader crash, a
// tree it may not write, and a damaged history in a folder it may not write. The window must come
// up, show the texts as they are, say what is wrong and keep every file as it was.
//
// A tree that may not be written exists only for a user whom file permissions bind, so when the
// tests are started by the superuser they run as the unprivileged user "nobody" (see main()).
#include "support/sqlfile.h"
#include "support/windowrig.h"
#include "core/history.h"
#include "core/questionengine.h"
#include "core/settingsfile.h"
#include "trainer/exercises.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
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

    // A damaged history in a data folder that may not be written can be neither moved aside nor
    // replaced: the results window says so; closing it keeps the answers in the practice database,
    // and the run saved as CSV holds them (after which it counts as kept).
    void unkeptRunInReadOnlyDataFolder_data()
    {
        QTest::addColumn<bool>("saveCsv");
        QTest::newRow("closed") << false;
        QTest::newRow("saved as CSV, then closed") << true;
    }

    void unkeptRunInReadOnlyDataFolder()
    {
        QFETCH(bool, saveCsv);
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString history = demo.tree().historyDatabase();
        {
            HistoryStore store(history);
            HistoryRun r;
            r.finished = QDateTime::currentDateTimeUtc();
            r.courseKey = QStringLiteral("dext1");
            QString error;
            QVERIFY2(store.append(&r, &error), qPrintable(error));
        }
        QVERIFY(scrambleBytes(history, 0, 8192));
        const auto before = snapshot(QFileInfo(history).absolutePath());

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        click(t.main->control(QStringLiteral("mianbtn(4)")));
        PracticePanel *p = t.main->exercises()->practice();
        click(p->startbtn);
        for (int i = 0; i < 2; ++i) {
            click(p->xuantext[0]);
            t.main->exercises()->engine().tickLxtime();
            t.main->exercises()->engine().tickLxtime();
        }
        const QString dataFolder = QFileInfo(history).absolutePath();
        const QFile::Permissions writable = QFile::permissions(dataFolder);
        QVERIFY(QFile::setPermissions(dataFolder, writable & ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther
                                                               | QFile::WriteUser)));
        click(p->jiaojuanbtn);

        ResultsWindow *results = t.main->exercises()->results();
        QVERIFY(results->isVisible());
        const QString note = results->keepnote->text();
        QVERIFY2(results->keepnote->isVisible() && note.contains(QStringLiteral("已损坏，也无法改名移开"))
                     && note.contains(QStringLiteral("关闭本窗口不会清除这次的答案")),
                 qPrintable(note));
        QVERIFY(results->chongshibtn->isVisible() && results->lingcunbtn->isVisible());

        const QString set = t.main->exercises()->engine().lianxiid();
        const QString practice = demo.tree().practiceDatabase();
        const QStringList answered = storedAnswers(practice, QStringLiteral("lianxi"), set);
        QCOMPARE(answered.size() - answered.count(QStringLiteral("您未做此题|?")), 2);
        if (saveCsv) {
            const QString csv = QDir::home().filePath(QStringLiteral("run.csv"));
            QString error;
            QVERIFY2(results->saveRunCsv(csv, &error), qPrintable(error));
            QFile f(csv);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
            QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(",(正确|错误)$"))).size(), 2);
            QCOMPARE(lines.filter(QStringLiteral(",您未做此题,?")).size(), answered.count(QStringLiteral("您未做此题|?")));
            QVERIFY(QFile::remove(csv));
            QVERIFY(results->runKept()); // the reset on closing is tried (the folder keeps it from being written)
        }
        click(results->guanbibtn);
        QVERIFY(t.main->isEnabled());
        if (!saveCsv)
            QCOMPARE(storedAnswers(practice, QStringLiteral("lianxi"), set), answered);
        t.main.reset();
        QVERIFY(QFile::setPermissions(dataFolder, writable));
        // The damaged history is where it was, as it was; nothing was added beside it.
        const auto now = snapshot(dataFolder);
        QCOMPARE(now.value(QStringLiteral("history.sqlite")), before.value(QStringLiteral("history.sqlite")));
        QCOMPARE(QDir(dataFolder).entryList({QStringLiteral("history.sqlite*")}, QDir::Files), QStringList{QStringLiteral("history.sqlite")});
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
