// The trainer on data trees with faults a learner may bring: markup in the texts of the databases
// and the settings, settings it cannot read, an Access file that makes the Access reader crash, a
// tree it may not write, and a damaged history in a folder it may not write. The window must come
// up, show the texts as they are, say what is wrong and keep every file as it was.
//
// A tree that may not be written exists only for a user whom file permissions bind, so when the
// tests are started by the superuser they run as the unprivileged user "nobody" (runUnprivileged).
#include "support/sqlfile.h"
#include "support/unprivileged.h"
#include "support/windowrig.h"
#include "core/base/settingsfile.h"
#include "core/db/lessondb.h"
#include "core/exercise/questionengine.h"
#include "core/history/history.h"
#include "core/import/legacyimport.h"
#include "core/media/mpvplayer.h"
#include "trainer/exercises.h"
#include "trainer/duelabel.h"
#include "trainer/practicepanel.h"
#include "trainer/resultswindow.h"
#include "ui/widgets/buttonex.h"
#include "ui/widgets/fittext.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QRandomGenerator>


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
        // Started by the superuser, the tests run as nobody on a copy of the demo tree of their own.
        QVERIFY2(QFileInfo(binDir() + QStringLiteral("/pic/lianxi/dc.bmp")).isReadable(), qPrintable(binDir()));
    }

    // Markup in a word and in the course name is shown as typed, in every label of every mode,
    // and never read as markup (an <img> would open the file it names).
    void markupIsShownAsText()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString word = QStringLiteral("<img src=\"%1\"><b>私</b>").arg(binDir() + QStringLiteral("/pic/lianxi/dui.jpg"));
        QVERIFY(execSql(demo.tree().wordDatabase(),
                        {QStringLiteral("UPDATE study SET jp = ? WHERE id = 'dext1单词' AND jp = '私'")}, {{word}}));
        SettingsFile settings(demo.tree().settingsFile());
        QVERIFY(settings.write(QStringLiteral("setting"), QStringLiteral("kechenmingcheng"), QStringLiteral("<i>第1课</i>")));

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QCOMPARE(t.main->readingArea().stripText(0), word);
        QCOMPARE(t.main->courseName(), QStringLiteral("<i>第1课</i>"));
        for (int mode = 0; mode < 9; ++mode) {
            click(t.main->part<ButtonEx>(QString("mianbtn(%1)").arg(mode)));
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
        QFile fixture(fixtureDir() + QStringLiteral("/access/DateTestDatabase.mdb"));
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
        QCOMPARE(t.main->part<QTreeView>("ListView1")->model()->rowCount(), 0);
        QCOMPARE(QDir(QFileInfo(words).absolutePath()).entryList({QStringLiteral("*.part"), QStringLiteral("*.sqlite")}, QDir::Files),
                 QStringList());
    }

    // A damaged Access practice or word database: the window says the damage as the import found
    // it, and what reads that database later says it again rather than that it is not open.
    void damagedAccessFileIsSaid_data()
    {
        QTest::addColumn<bool>("practice");
        QTest::newRow("data/lianxi.mdb") << true;
        QTest::newRow("pic/lianxi/dc.bmp") << false;
    }

    void damagedAccessFileIsSaid()
    {
        QFETCH(bool, practice);
        DemoTree demo;
        QVERIFY(demo.ok);
        QFile fixture(fixtureDir() + QStringLiteral("/access/DateTestDatabase.mdb"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray bytes = fixture.readAll().left(20000); // cut inside the catalogue
        const QString file = practice ? demo.tree().practiceDatabase() : demo.tree().wordDatabase();
        QVERIFY(QFile::remove(file));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QVERIFY2(t.main->tip().contains(QStringLiteral("已损坏或不完整")), qPrintable(t.main->tip()));
        QVERIFY2(!t.main->tip().contains(QStringLiteral("没有打开")), qPrintable(t.main->tip()));

        LessonDb db;
        QString error;
        QVERIFY(!db.open(file, {}, &error));
        QVERIFY2(!db.setQuery(practice ? QStringLiteral("lianxi") : QStringLiteral("study"), QStringLiteral("dext1"), &error), "");
        QVERIFY2(error.contains(QStringLiteral("已损坏或不完整")) && error.contains(QFileInfo(file).fileName()), qPrintable(error));
    }

    // An Access file in a tree that cannot be written: its copy goes to the user's cache folder,
    // where every program finds the same copy, and no file of the tree changes.
    void readOnlyTreeKeepsItsAccessCopyInTheCache()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        QTemporaryDir cache;
        const QString words = demo.tree().wordDatabase();
        QVERIFY(QFile::remove(words));
        QVERIFY(QFile::copy(fixtureDir() + QStringLiteral("/access/DateTestDatabase.mdb"), words));
        setWritable(demo.dir.path(), false);
        const auto before = snapshot(demo.dir.path());
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        QString error;
        int calls = 0;
        const QString copy = workingDatabase(words, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString());
        const int firstCalls = calls;
        const QString again = workingDatabase(words, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString());
        LessonDb db;
        const bool opened = db.open(words, {}, &error);
        qputenv("XDG_CACHE_HOME", savedCache);
        setWritable(demo.dir.path(), true);
        QVERIFY2(!copy.isEmpty(), qPrintable(error));
        QVERIFY2(copy.startsWith(cache.path() + QStringLiteral("/wordfern/")), qPrintable(copy));
        QVERIFY(firstCalls > 0);
        QCOMPARE(again, copy);
        QCOMPARE(calls, firstCalls);
        QVERIFY2(opened && !db.isReadOnly(), qPrintable(error));
        QCOMPARE(snapshot(demo.dir.path()), before);
    }

    // A word database with the study table's page damaged (as a failing disk leaves it): the ids of
    // the course's words still read through their index, the words themselves do not. The tip line
    // says so with SQLite's reason and the file; reading a word says the same, not that it has no
    // recording.
    void damagedDatabaseSaysSqlitesReason()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString words = demo.tree().wordDatabase();
        const int page = rootPage(words, QStringLiteral("study"));
        QVERIFY(page >= 2);
        QVERIFY(overwritePage(words, page));

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QTRY_VERIFY2(t.main->tip().contains(QStringLiteral("database disk image is malformed")), qPrintable(t.main->tip()));
        QVERIFY2(t.main->tip().contains(QFileInfo(words).fileName()), qPrintable(t.main->tip()));
        QVERIFY(t.main->part<QTreeView>("ListView1")->model()->rowCount() > 0);
        clickRow(t.main->part<QTreeView>("ListView1"), 0);
        QTRY_VERIFY2(t.main->tip().contains(QStringLiteral("malformed")), qPrintable(t.main->tip()));
        QVERIFY2(!t.main->tip().contains(QStringLiteral("没有录音")), qPrintable(t.main->tip()));
    }

    // A recording that is there but holds no sound (random bytes) is played by the real libmpv:
    // the tip line says it cannot be played and libmpv's reason, instead of staying silent.
    void recordingThatIsNotAudioIsSaid()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString sound = queryValue(demo.tree().wordDatabase(),
                                         QStringLiteral("SELECT sound FROM study WHERE id = 'dext1单词' LIMIT 1")).toString();
        QFile recording(demo.tree().recording(sound).value());
        QVERIFY(recording.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(4 << 20, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QCOMPARE(recording.write(bytes), bytes.size());
        recording.close();

        MpvOptions options;
        options.audioOutput = QStringLiteral("null");
        MpvPlayer player(options);
        RecordingEffectOutput sounds;
        MainWindow main(demo.tree(), player, &sounds);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        clickRow(main.part<QTreeView>("ListView1"), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(main.tip().startsWith(QStringLiteral("录音无法播放：")), qPrintable(main.tip()), 20000);
        QVERIFY2(main.tip().contains(QFileInfo(recording.fileName()).fileName()), qPrintable(main.tip()));
    }

    // A word of two million characters: the list cell, the reading lines and their tool tip hold a
    // bounded part of it, elided, so that nothing lays the whole text out.
    void hugeWordIsCutBeforeLayout()
    {
        DemoTree demo;
        QVERIFY(demo.ok);
        const QString huge = QStringLiteral("私").repeated(2000000);
        QVERIFY(execSql(demo.tree().wordDatabase(),
                        {QStringLiteral("UPDATE study SET jp = ?, cn = ? WHERE id = 'dext1单词' AND jp = '私'")}, {{huge, huge}}));
        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        const QAbstractItemModel *model = t.main->part<QTreeView>("ListView1")->model();
        int row = 0;
        while (row < model->rowCount() && !model->index(row, 0).data().toString().startsWith(QStringLiteral("私私")))
            ++row;
        QVERIFY(row < model->rowCount());
        for (int column : {0, 2}) {
            const QString cell = model->index(row, column).data().toString();
            QVERIFY2(cell.size() <= OneLineLimit && cell.endsWith(QChar(0x2026)), qPrintable(QString::number(cell.size())));
        }
        clickRow(t.main->part<QTreeView>("ListView1"), row);
        for (int line : {0, 2}) {
            const auto *label = t.main->part<QLabel>(QString("fayintext%1").arg(line));
            QVERIFY(label);
            const QString shown = label->text();
            QVERIFY(shown.size() <= OneLineLimit);
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(huge.startsWith(shown.chopped(1)));
        }
        for (const QLabel *label : t.main->findChildren<QLabel *>())
            QVERIFY2(label->text().size() <= 1000 && label->toolTip().size() <= 10000, qPrintable(label->objectName()));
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
            click(t.main->part<ButtonEx>("mianbtn(4)"));
            click(t.main->part<ButtonEx>("startbtn"));
            auto *option = t.main->part<QLabel>("xuantext(0)");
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
            // The run is not handed in: the window asks, and the learner leaves it.
            answerNextMessageBox(QStringLiteral("不交卷，退出"));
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
            QCOMPARE(t.main->part<QTreeView>("ListView1")->model()->rowCount(), 24);
            QVERIFY2(t.main->tip().contains(QStringLiteral("不会保存")), qPrintable(t.main->tip()));

            click(t.main->part<ButtonEx>("mianbtn(4)"));
            auto *start = t.main->part<ButtonEx>("startbtn");
            QVERIFY(start && start->isEnabled());
            click(start);
            auto *option = t.main->part<QLabel>("xuantext(0)");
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
        QVERIFY(makeDamagedHistory(history));
        const auto before = snapshot(QFileInfo(history).absolutePath());

        Trainer t(demo.tree());
        QVERIFY(QTest::qWaitForWindowExposed(t.main.get()));
        QTRY_VERIFY(!t.main->dueLabel()->counting()); // its tip (the log cannot be read) comes first
        click(t.main->part<ButtonEx>("mianbtn(4)"));
        PracticePanel *p = t.main->exercises()->practice();
        // The folder turns read-only once the practice database is open (its journal files are
        // there), before the first answer, whose review would otherwise move the history aside.
        const QString dataFolder = QFileInfo(history).absolutePath();
        const QFile::Permissions writable = QFile::permissions(dataFolder);
        QVERIFY(QFile::setPermissions(dataFolder, writable & ~(QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther
                                                               | QFile::WriteUser)));
        click(p->part<ButtonEx>("startbtn"));
        for (int i = 0; i < 2; ++i) {
            click(p->part<ClickLabel>("xuantext(0)"));
            t.main->exercises()->engine().tickLxtime();
            t.main->exercises()->engine().tickLxtime();
        }
        const QString set = t.main->exercises()->engine().lianxiid();
        const QString practice = demo.tree().practiceDatabase();
        // The answers reach the file through the write queue; their reviews could not be kept.
        const auto given = [&] {
            const QStringList stored = storedAnswers(practice, QStringLiteral("lianxi"), set);
            return stored.size() - stored.count(QStringLiteral("您未做此题|?"));
        };
        QTRY_COMPARE(given(), 2);
        QTRY_VERIFY2(t.main->tip().contains(QStringLiteral("未能记为复习")), qPrintable(t.main->tip()));
        click(p->part<ButtonEx>("jiaojuanbtn"));

        ResultsWindow *results = t.main->exercises()->results();
        QVERIFY(results->isVisible());
        QTRY_VERIFY(!results->runQueued()); // refused by the history, through the write queue
        const QString note = results->part<QLabel>("keepnote")->text();
        QVERIFY2(results->part<QLabel>("keepnote")->isVisible() && note.contains(QStringLiteral("已损坏，也无法改名移开"))
                     && note.contains(QStringLiteral("关闭本窗口不会清除这次的答案")),
                 qPrintable(note));
        QVERIFY(results->part<ButtonEx>("chongshibtn")->isVisible() && results->part<ButtonEx>("lingcunbtn")->isVisible());

        const QStringList answered = storedAnswers(practice, QStringLiteral("lianxi"), set);
        QCOMPARE(given(), 2);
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
        click(results->part<ButtonEx>("guanbibtn"));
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
    return runUnprivileged("datafaults", [&] { return runTests(argc, argv); });
}

#include "tst_datafaults.moc"
