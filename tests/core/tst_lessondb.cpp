// The lesson database on small SQLite files built here: set queries, the cursor, bound displays,
// stores seen by a second program at once, and clear errors for missing files and tables.
#include "core/db/answerwriter.h"
#include "core/db/lessondb.h"
#include "core/db/wordset.h"
#include "support/oddfiles.h"
#include "support/demotree.h"
#include "support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace wf;
using namespace wf::testing;

namespace {

// A word database and a practice database in one file: study, kecheng and lianxi.
QString makeLessonFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("lessons.sqlite"));
    QString error;
    const bool ok = execSql(path, {
        QStringLiteral("CREATE TABLE study (id TEXT, idd TEXT, jp TEXT, fy TEXT, cn TEXT, timu TEXT, daan TEXT, "
                       "start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"),
        QStringLiteral("INSERT INTO study (id, idd, jp, fy, cn, start, \"end\", sound) VALUES "
                       "('dext1单词', '1', '学生', 'がくせい', '学生', '1', '3', 'dext1'),"
                       "('dext1基本课文', '1', '私は学生です。', 'わたしはがくせいです。', '我是学生。', '40', '44', 'dext1'),"
                       "('dext1单词', '2', '先生', 'せんせい', NULL, '3', '5', 'dext1'),"
                       "('dext1单词 ', '1', '空白', 'くうはく', '空白', '0', '1', 'dext1'),"
                       "('O''Neil单词', '1', '会社員', 'かいしゃいん', '公司职员', '6', '8', 'oneil'),"
                       "('dext1单词', '3', '医者', 'いしゃ', '医生', '8', '10', 'dext1')"),
        QStringLiteral("CREATE TABLE kecheng (id TEXT, kecheng TEXT, kb TEXT, time TEXT)"),
        QStringLiteral("INSERT INTO kecheng VALUES ('1', '第1课', 'dext1', '1'), ('2', '第1课 会话', 'huihua1', '1'),"
                       "('1', '第2课', 'dext2', '2')"),
        QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, a TEXT, b TEXT, c TEXT, d TEXT, xuanxiang TEXT, "
                       "daan TEXT, start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"),
        QStringLiteral("INSERT INTO lianxi (id, idd, timu, daan, nin, shuru) VALUES "
                       "('dext1中选日单词', '1', '学生', 'がくせい', 'a', '错误'),"
                       "('dext1中选日单词', '2', '老师', 'せんせい', 'b', '正确'),"
                       "('dext1中选日单词', '3', '医生', 'いしゃ', NULL, '?'),"
                       "('dext1中选日单词', '4', '公司职员', 'かいしゃいん', 'c', '错误'),"
                       "('dext1日选中单词', '1', '学生', '学生', 'd', '错误'),"
                       "('dext1中选日单词', '5', '银行职员', 'ぎんこういん', NULL, NULL)"),
    }, {}, &error);
    return ok ? path : error;
}

QStringList column(LessonDb &db, const QString &name)
{
    QStringList values;
    for (db.moveFirst(); !db.atEnd(); db.moveNext())
        values << db.field(name);
    return values;
}

// A copy of the demo tree's practice database with a writer on it and a data source storing
// through the writer, on the first set of the practice.
struct QueuedPractice
{
    QueuedPractice()
    {
        ok = dir.isValid() && copyDemoFolders(dir.path(), {QStringLiteral("data")}) && db.open(file())
             && db.setQuery(QStringLiteral("lianxi"), set) && db.rowCount() > 2;
        db.setAnswerWriter(writer.get());
    }
    DataTree tree() const { return DataTree(dir.path()); }
    QString file() const { return tree().practiceDatabase(); }
    QString stored(int row) const
    {
        return storedAnswers(file(), QStringLiteral("lianxi"), set, db.fieldAt(row, QStringLiteral("idd"))).value(0);
    }
    bool answer(int row, const QString &nin, const QString &shuru)
    {
        db.moveTo(row);
        return db.store({{QStringLiteral("nin"), nin}, {QStringLiteral("shuru"), shuru}});
    }

    const QString set = QStringLiteral("dext1中选日单词");
    QTemporaryDir dir;
    std::unique_ptr<AnswerWriter> writer = std::make_unique<AnswerWriter>(DataTree(dir.path()));
    LessonDb db;
    bool ok = false;
};

} // namespace

class TestLessonDb : public QObject
{
    Q_OBJECT

private slots:
    // Set ids are compared as exact text and reach SQL only as parameters; rows come in stored
    // order and the cursor starts on the first.
    void setQuery_data()
    {
        QTest::addColumn<QString>("setId");
        QTest::addColumn<QStringList>("jp");
        QTest::newRow("word set") << QStringLiteral("dext1单词") << QStringList{"学生", "先生", "医者"};
        QTest::newRow("basic text") << QStringLiteral("dext1基本课文") << QStringList{"私は学生です。"};
        QTest::newRow("apostrophe in the course key") << QStringLiteral("O'Neil单词") << QStringList{"会社員"};
        QTest::newRow("key that would change a spliced query") << QStringLiteral("x' OR '1'='1") << QStringList{};
        QTest::newRow("blank between key and set word") << QStringLiteral("dext1 单词") << QStringList{};
        QTest::newRow("course without rows") << QStringLiteral("dext9单词") << QStringList{};
    }

    void setQuery()
    {
        QFETCH(QString, setId);
        QFETCH(QStringList, jp);
        QTemporaryDir dir;
        const QString file = makeLessonFile(dir);
        LessonDb db;
        QString error;
        QVERIFY2(db.open(file, {}, &error), qPrintable(error + file));
        QVERIFY2(db.setQuery(QStringLiteral("study"), setId, &error), qPrintable(error));
        QCOMPARE(db.atEnd(), jp.isEmpty());
        QCOMPARE(db.field(QStringLiteral("jp")), jp.value(0));
        QCOMPARE(column(db, QStringLiteral("jp")), jp);
        QCOMPARE(column(db, QStringLiteral("id")), QStringList(jp.size(), setId));
    }

    // Only answers marked "错误" come back; "?", "正确" and empty are left out.
    void wrongAndCourseQueries()
    {
        QTemporaryDir dir;
        LessonDb db;
        QVERIFY(db.open(makeLessonFile(dir)));
        QVERIFY(db.wrongQuery(QStringLiteral("lianxi"), QStringLiteral("dext1中选日单词")));
        QCOMPARE(column(db, QStringLiteral("idd")), (QStringList{"1", "4"}));
        QVERIFY(db.courseQuery(QStringLiteral("1")));
        QCOMPARE(column(db, QStringLiteral("kb")), (QStringList{"dext1", "dext2"}));
        QVERIFY(db.courseQuery(QStringLiteral("2")));
        QCOMPARE(column(db, QStringLiteral("kecheng")), QStringList{"第1课 会话"});
    }

    // Bound displays follow every move and query; after move-to-last the row count is the set's,
    // and move-to-first puts the displays back on the first row.
    void cursorAndBoundDisplays()
    {
        QTemporaryDir dir;
        LessonDb db;
        QVERIFY(db.open(makeLessonFile(dir)));
        QVERIFY(db.setQuery(QStringLiteral("study"), QStringLiteral("dext1单词")));
        auto label = std::make_unique<QObject>();
        QString shownJp, shownCn;
        db.bind(label.get(), QStringLiteral("jp"), [&](const QString &t) { shownJp = t; });
        db.bind(label.get(), QStringLiteral("cn"), [&](const QString &t) { shownCn = t; });
        QCOMPARE(shownJp, QStringLiteral("学生"));

        db.moveLast();
        QCOMPARE(db.rowCount(), 3);
        QCOMPARE(shownJp, QStringLiteral("医者"));
        db.moveFirst();
        QCOMPARE(shownJp, QStringLiteral("学生"));

        QVERIFY(db.iddFind(QStringLiteral("2")));
        QCOMPARE(shownJp, QStringLiteral("先生"));
        QCOMPARE(shownCn, QString()); // a null field reads as empty text
        QCOMPARE(db.field(QStringLiteral("nosuchfield")), QString());

        QVERIFY(!db.iddFind(QStringLiteral("9")));
        QVERIFY(db.atEnd());
        QCOMPARE(shownJp, QString());

        QVERIFY(db.setQuery(QStringLiteral("study"), QStringLiteral("O'Neil单词")));
        QCOMPARE(shownJp, QStringLiteral("会社員"));
        db.moveNext();
        QVERIFY(db.atEnd());
        QCOMPARE(db.field(QStringLiteral("jp")), QString());

        label.reset(); // a deleted display is dropped, not called
        db.moveFirst();
        QCOMPARE(shownJp, QString());
    }

    // A store writes one row, at once, and a second program sees it on its next query, even while
    // a third connection holds a read open (WAL).
    void storeIsSeenByASecondProgram()
    {
        QTemporaryDir dir;
        const QString file = makeLessonFile(dir);
        LessonDb trainer, results;
        QVERIFY(trainer.open(file));
        QVERIFY(results.open(file));

        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(file);
        QVERIFY(reader.open());
        {
            QSqlQuery hold(reader);
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM lianxi")) && hold.next());

            QVERIFY(trainer.setQuery(QStringLiteral("lianxi"), QStringLiteral("dext1中选日单词")));
            QString shown;
            QObject label;
            trainer.bind(&label, QStringLiteral("shuru"), [&](const QString &t) { shown = t; });
            QVERIFY(trainer.iddFind(QStringLiteral("3")));
            QString error;
            QVERIFY2(trainer.store({{QStringLiteral("nin"), QStringLiteral("がくせい")}, {QStringLiteral("shuru"), QStringLiteral("正确")}}, &error),
                     qPrintable(error));
            QCOMPARE(shown, QStringLiteral("正确"));
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));

            QVERIFY(results.setQuery(QStringLiteral("lianxi"), QStringLiteral("dext1中选日单词")));
            QCOMPARE(column(results, QStringLiteral("shuru")), (QStringList{"错误", "正确", "正确", "错误", ""}));
            QCOMPARE(column(results, QStringLiteral("nin")), (QStringList{"a", "b", "がくせい", "c", ""}));
            QVERIFY(results.setQuery(QStringLiteral("lianxi"), QStringLiteral("dext1日选中单词")));
            QCOMPARE(column(results, QStringLiteral("nin")), QStringList{"d"});

            QVERIFY(hold.exec(QStringLiteral("PRAGMA journal_mode")) && hold.next());
            QCOMPARE(hold.value(0).toString(), QStringLiteral("wal"));
        }
        reader.close();
        reader = {};
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }

    // Another program on the same file (here the sqlite3 shell, in a process of its own) may end its
    // connection after this program reopened the file: every answer of both must still be there.
    void answersSurviveAnotherProgramAfterAReopen()
    {
        QTemporaryDir dir;
        const QString file = makeLessonFile(dir);
        const QString set = QStringLiteral("dext1中选日单词");
        auto shell = [&](const QString &sql) {
            QProcess p;
            p.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file, sql});
            if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("the sqlite3 shell is not installed");

        LessonDb trainer;
        QVERIFY(trainer.open(file));
        QVERIFY(trainer.setQuery(QStringLiteral("lianxi"), set));
        QString error;
        auto answer = [&](const QString &idd, const QString &nin) {
            return trainer.iddFind(idd) && trainer.store({{QStringLiteral("nin"), nin}}, &error);
        };
        QVERIFY(answer(QStringLiteral("1"), QStringLiteral("first")));
        {
            LessonDb results; // the results window opens the same file and closes it again
            QVERIFY(results.open(file));
        }
        QCOMPARE(shell(QStringLiteral("SELECT 1")), QStringLiteral("1"));
        QVERIFY2(answer(QStringLiteral("2"), QStringLiteral("second")), qPrintable(error));
        QCOMPARE(shell(QStringLiteral("UPDATE lianxi SET nin = 'other' WHERE idd = '3' AND id = '%1'; SELECT changes()").arg(set)),
                 QStringLiteral("1"));
        QVERIFY2(answer(QStringLiteral("4"), QStringLiteral("fourth")), qPrintable(error));
        QCOMPARE(shell(QStringLiteral("SELECT 1")), QStringLiteral("1"));

        QCOMPARE(shell(QStringLiteral("SELECT group_concat(nin, ',') FROM (SELECT nin FROM lianxi WHERE id = '%1' ORDER BY idd)").arg(set)),
                 QStringLiteral("first,second,other,fourth"));
        trainer.close();
        LessonDb again;
        QVERIFY(again.open(file));
        QVERIFY(again.setQuery(QStringLiteral("lianxi"), set));
        QCOMPARE(column(again, QStringLiteral("nin")).mid(0, 4), (QStringList{"first", "second", "other", "fourth"}));
    }

    // A file SQLite cannot read is reported with SQLite's own reason, not as a missing table.
    // A course's words come in stored order across page boundaries, only from its own set (exact
    // text), with the row ids of any size; an unknown course is an empty list, not an error.
    void wordPagesReadTheCourseInStoredOrder()
    {
        QTemporaryDir dir;
        const QString path = makeLessonFile(dir);
        const int words = WordPages::PageSize * 2 + 3;
        QStringList rows;
        for (int i = 0; i < words; ++i) {
            // Other sets' rows in between, and a row id far beyond the others at the end.
            rows << QStringLiteral("INSERT INTO study (id, idd, jp) VALUES ('big单词', '%1', 'w%1')").arg(i + 1)
                 << QStringLiteral("INSERT INTO study (id, idd, jp) VALUES ('big单词 ', '%1', 'other')").arg(i + 1);
        }
        rows << QStringLiteral("UPDATE study SET rowid = 9000000000 WHERE id = 'big单词' AND jp = 'w%1'").arg(words);
        QString error;
        QVERIFY2(execSql(path, rows, {}, &error), qPrintable(error));
        LessonDb db;
        QVERIFY(db.open(path));

        WordPages pages;
        QVERIFY2(pages.open(db, QStringLiteral("big"), &error), qPrintable(error));
        QCOMPARE(pages.count(), words);
        for (int row : {0, WordPages::PageSize - 1, WordPages::PageSize, words - 2, words - 1})
            QCOMPARE(pages.at(row).jp, QStringLiteral("w%1").arg(row + 1));
        QCOMPARE(pages.at(words).jp, QString());

        QVERIFY(pages.open(db, QStringLiteral("dext1"), &error));
        QCOMPARE(pages.count(), 3);
        QCOMPARE(pages.at(2).jp, QStringLiteral("医者"));
        QVERIFY(pages.open(db, QStringLiteral("nosuchcourse"), &error));
        QCOMPARE(pages.count(), 0);
    }

    void damagedFileGivesSqlitesReason()
    {
        QTemporaryDir dir;
        const QString file = makeLessonFile(dir);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(100); // the table of the first page, which lists the tables
            f.write(QByteArray(200, '\xff'));
        }
        LessonDb db;
        QString error;
        const bool opened = db.open(file, {}, &error) && db.setQuery(QStringLiteral("study"), QStringLiteral("dext1单词"), &error);
        QVERIFY(!opened);
        QVERIFY2(error.contains(QStringLiteral("malformed")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("没有表")), qPrintable(error));
    }

    // A page of the study table damaged where a read meets it after other rows (as a failing disk
    // leaves it): every read fails with SQLite's reason and the file, none gives the rows it read
    // before or empty rows. With an index on the set id the row ids still read, the words do not.
    void damagedPageFailsEveryRead_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("setQuery") << "setQuery" << false;
        QTest::newRow("wrongQuery") << "wrongQuery" << false;
        QTest::newRow("readSetRowIds") << "readSetRowIds" << false;
        QTest::newRow("readRows") << "readRows" << true;
        QTest::newRow("word pages") << "wordPages" << true;
    }
    void damagedPageFailsEveryRead()
    {
        QFETCH(QString, read);
        QFETCH(bool, indexed);
        QTemporaryDir dir;
        const QString path = makeLessonFile(dir);
        const int words = 600;
        QStringList rows;
        if (indexed)
            rows << QStringLiteral("CREATE INDEX study_id ON study (id)");
        for (int i = 1; i <= words; ++i)
            rows << QStringLiteral("INSERT INTO study (id, idd, jp, shuru) VALUES ('big单词', '%1', 'word%1|%2', '错误')")
                        .arg(i)
                        .arg(QString(100, QLatin1Char('x')));
        QString error;
        QVERIFY2(execSql(path, rows, {}, &error), qPrintable(error));
        // The page that holds one of the last words.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        const qsizetype at = bytes.indexOf(QByteArray("word") + QByteArray::number(words - 5) + '|');
        QVERIFY(at > 0);
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        QVERIFY(overwritePage(path, int(at / pageSize) + 1));

        LessonDb db;
        QVERIFY2(db.open(path, {}, &error), qPrintable(error));
        const QString set = QStringLiteral("big单词");
        bool ok = true;
        if (read == QLatin1String("setQuery") || read == QLatin1String("wrongQuery")) {
            ok = read == QLatin1String("setQuery") ? db.setQuery(QStringLiteral("study"), set, &error)
                                                   : db.wrongQuery(QStringLiteral("study"), set, &error);
            QCOMPARE(db.rowCount(), 0);
        } else if (read == QLatin1String("readSetRowIds")) {
            std::vector<qint64> ids;
            ok = db.readSetRowIds(QStringLiteral("study"), set, &ids, &error);
            QVERIFY(ids.empty());
        } else if (read == QLatin1String("readRows")) {
            std::vector<qint64> ids;
            QVERIFY2(db.readSetRowIds(QStringLiteral("study"), set, &ids, &error), qPrintable(error));
            QCOMPARE(int(ids.size()), words);
            ok = db.readRows(QStringLiteral("study"), ids, {QStringLiteral("jp")}, [](qint64, const QString *) {}, &error);
        } else {
            WordPages pages;
            QVERIFY2(pages.open(db, QStringLiteral("big"), &error), qPrintable(error));
            QCOMPARE(pages.count(), words);
            QCOMPARE(pages.at(0).jp.left(5), QStringLiteral("word1"));
            const Word &word = pages.at(words - 6, &error);
            ok = !word.jp.isEmpty();
            QCOMPARE(pages.at(words - 6).jp, QString()); // not read again, still empty
        }
        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("database disk image is malformed")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("lessons.sqlite")), qPrintable(error));
    }

    // What stands at a database's path is opened by SQLite only when it is a regular file: a FIFO
    // (which would block the open), a folder or a device is refused at once and said.
    void onlyRegularFilesAreOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("device") << "device";
    }
    void onlyRegularFilesAreOpened()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lianxi.mdb"));
        QVERIFY(placeNonRegularFile(kind, path));
        LessonDb db;
        QString error;
        QVERIFY(!db.open(path, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("不是普通文件")), qPrintable(error));
        QVERIFY(!db.isOpen());
    }

    // Answers stored through the writer while another program holds a write lock: each store
    // returns at once with the in-memory row showing the answer, the event loop runs on, the writer
    // says it waits, and once the lock goes the file holds every answer in the order given.
    void writerWaitsForALockInOrder()
    {
        QueuedPractice p;
        QVERIFY(p.ok);
        const QString untouched = p.stored(2);
        QSignalSpy waiting(p.writer.get(), &AnswerWriter::waitingChanged);
        QSignalSpy failed(p.writer.get(), &AnswerWriter::problem);
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(p.file(), &error), qPrintable(error));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);

        QVERIFY(p.answer(0, QStringLiteral("あ"), QStringLiteral("正确")));
        QCOMPARE(p.db.field(QStringLiteral("nin")), QStringLiteral("あ"));
        QVERIFY(p.answer(1, QStringLiteral("い"), QStringLiteral("错误")));
        QVERIFY(p.answer(0, QStringLiteral("う"), QStringLiteral("错误"))); // the later answer to a row wins
        QCOMPARE(p.db.fieldAt(0, QStringLiteral("nin")), QStringLiteral("う"));
        QTRY_COMPARE(waiting.count(), 1);
        QCOMPARE(waiting[0][0].toBool(), true);
        QVERIFY(ticks > 0);
        QCOMPARE(p.writer->pendingCount(), 3);
        QCOMPARE(p.stored(0), untouched);

        lock.release();
        QTRY_COMPARE(p.writer->pendingCount(), 0);
        QTRY_COMPARE(waiting.count(), 2);
        QCOMPARE(waiting[1][0].toBool(), false);
        QCOMPARE(p.stored(0), QStringLiteral("う|错误"));
        QCOMPARE(p.stored(1), QStringLiteral("い|错误"));
        QCOMPARE(p.stored(2), untouched);
        QCOMPARE(failed.count(), 0);
    }

    // A failure that is no lock is said with the file and SQLite's reason and not tried again; the
    // writes after it are stored.
    void writerSaysOtherFailures_data()
    {
        QTest::addColumn<QString>("damage"); // run by another program before the stores
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("failures");   // of the two stores
        QTest::newRow("row gone") << QStringLiteral("DELETE FROM lianxi WHERE rowid = (SELECT min(rowid) FROM lianxi "
                                                    "WHERE id = 'dext1中选日单词')")
                                  << QStringLiteral("记录已不在数据库中") << 1;
        QTest::newRow("field gone") << QStringLiteral("ALTER TABLE lianxi DROP COLUMN nin") << QStringLiteral("no such column")
                                    << 2;
    }

    void writerSaysOtherFailures()
    {
        QFETCH(QString, damage);
        QFETCH(QString, said);
        QFETCH(int, failures);
        QueuedPractice p;
        QVERIFY(p.ok);
        QSignalSpy failed(p.writer.get(), &AnswerWriter::problem);
        QString error;
        QVERIFY2(execSql(p.file(), {damage}, {}, &error), qPrintable(error));
        QVERIFY(p.answer(0, QStringLiteral("あ"), QStringLiteral("正确")));
        QVERIFY(p.answer(1, QStringLiteral("い"), QStringLiteral("错误")));
        QTRY_COMPARE(p.writer->pendingCount(), 0);
        QTRY_COMPARE(failed.count(), failures);
        const QString message = failed[0][0].toString();
        QVERIFY2(message.contains(said) && message.contains(QStringLiteral("lianxi.mdb")), qPrintable(message));
        if (failures == 1) // the row after the gone one is stored
            QCOMPARE(p.stored(1), QStringLiteral("い|错误"));
    }

    // An end while the lock is held keeps the answers in the journal of the tree; a start while it
    // is still held keeps the journal; the first start after it went stores them and removes it.
    void journalKeepsAnswersOverAnEnd()
    {
        QueuedPractice p;
        QVERIFY(p.ok);
        const QString untouched = p.stored(0);
        const QString journal = p.tree().answerJournal();
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(p.file(), &error), qPrintable(error));
        QVERIFY(p.answer(0, QStringLiteral("あ"), QStringLiteral("正确")));
        QVERIFY(p.answer(1, QStringLiteral("い"), QStringLiteral("错误")));
        QVERIFY(p.answer(0, QStringLiteral("う"), QStringLiteral("错误")));
        const QList<AnswerWrite> given = p.writer->pending();
        bool ended = false;
        QString problem = QStringLiteral("not called");
        p.writer->finish(200, [&](const QString &said) {
            ended = true;
            problem = said;
        });
        QTRY_VERIFY(ended);
        QCOMPARE(problem, QString());
        QVERIFY(QFile::exists(journal));
        QVERIFY(QFileInfo(journal).size() > 0);
        QVERIFY(!p.db.store({{QStringLiteral("nin"), QStringLiteral("x")}})); // nothing more is taken
        p.db.setAnswerWriter(nullptr);
        p.writer.reset();
        QCOMPARE(p.stored(0), untouched);

        {
            AnswerWriter stillLocked(p.tree());
            QVERIFY(stillLocked.resumeJournal(&error));
            QCOMPARE(stillLocked.pending(), given);
        }
        QVERIFY(QFile::exists(journal));
        QCOMPARE(p.stored(0), untouched);

        lock.release();
        AnswerWriter next(p.tree());
        QVERIFY(next.resumeJournal(&error));
        QTRY_COMPARE(next.pendingCount(), 0);
        QTRY_VERIFY(!QFile::exists(journal));
        QCOMPARE(p.stored(0), QStringLiteral("う|错误"));
        QCOMPARE(p.stored(1), QStringLiteral("い|错误"));
    }

    // A journal of the earlier form (one document naming the tree's files by their place in it) is
    // still applied, and removed once stored.
    void earlierJournalFormIsApplied()
    {
        QueuedPractice p;
        QVERIFY(p.ok);
        const qint64 row = p.db.rowIdAt(1);
        const QByteArray content = QStringLiteral("{\"answers\": [{\"file\": \"data/lianxi.mdb\", \"table\": \"lianxi\", "
                                                  "\"rowid\": %1, \"values\": [[\"nin\", \"え\"], [\"shuru\", \"正确\"]]}]}")
                                       .arg(row)
                                       .toUtf8();
        QFile journal(p.tree().answerJournal());
        QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write(content) == content.size());
        journal.close();
        AnswerWriter writer(p.tree());
        QString error;
        QVERIFY2(writer.resumeJournal(&error), qPrintable(error));
        QTRY_COMPARE(writer.pendingCount(), 0);
        QTRY_VERIFY(!journal.exists());
        QCOMPARE(p.stored(1), QStringLiteral("え|正确"));
    }

    // A journal that another program replaced while this one applied the former one stays.
    void newerJournalStays()
    {
        QueuedPractice p;
        QVERIFY(p.ok);
        const QString journal = p.tree().answerJournal();
        WriteLock lock;
        QString error;
        QVERIFY2(lock.start(p.file(), &error), qPrintable(error));
        QVERIFY(p.answer(0, QStringLiteral("あ"), QStringLiteral("正确")));
        bool ended = false;
        p.writer->finish(0, [&](const QString &) { ended = true; });
        QTRY_VERIFY(ended);
        AnswerWriter applying(p.tree());
        QVERIFY(applying.resumeJournal(&error));
        QFile file(journal);
        QVERIFY(file.open(QIODevice::Append) && file.write("\n") == 1);
        file.close();
        lock.release();
        QTRY_COMPARE(applying.pendingCount(), 0);
        QCOMPARE(p.stored(0), QStringLiteral("あ|正确"));
        QVERIFY(QFile::exists(journal));
    }

    // A journal that is damaged or names anything but the answer fields of the tree's lesson files
    // is not applied and stays.
    void damagedJournalIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        auto entry = [](const char *file, const char *table, const char *field) {
            return QByteArray("{\"answers\": [{\"file\": \"") + file + "\", \"table\": \"" + table
                   + "\", \"rowid\": 1, \"values\": [[\"" + field + "\", \"x\"]]}]}";
        };
        QTest::newRow("not JSON") << QByteArray("{\"answers\": [") << QStringLiteral("已损坏");
        QTest::newRow("file above the tree") << entry("../elsewhere.sqlite", "lianxi", "nin") << QStringLiteral("不在数据文件夹中");
        QTest::newRow("absolute file") << entry("/elsewhere.sqlite", "lianxi", "nin") << QStringLiteral("不在数据文件夹中");
        QTest::newRow("other table") << entry("data/lianxi.mdb", "sqlite_master", "nin") << QStringLiteral("sqlite_master");
        QTest::newRow("other field") << entry("data/lianxi.mdb", "lianxi", "id") << QStringLiteral("“id”");
        // A link inside the tree may point anywhere: only the tree's own two databases are written.
        QTest::newRow("other file inside the tree") << entry("data/link.mdb", "lianxi", "nin") << QStringLiteral("词库或练习库");
        QTest::newRow("a list") << QByteArray("[1,2,3]") << QStringLiteral("形式");
        QTest::newRow("answers that are no list") << QByteArray("{\"answers\":5}") << QStringLiteral("形式");
        const QByteArray header = "{\"journal\":\"wordfern-writes\",\"version\":2}\n";
        QTest::newRow("rowid beyond any row")
            << header + "{\"write\":\"answer\",\"db\":\"practice\",\"table\":\"lianxi\",\"rowid\":1e300,\"values\":[[\"nin\",\"x\"]]}\n"
            << QStringLiteral("记录号无效");
        QTest::newRow("database by a path")
            << header + "{\"write\":\"answer\",\"db\":\"../elsewhere.sqlite\",\"table\":\"lianxi\",\"rowid\":1,\"values\":[[\"nin\",\"x\"]]}\n"
            << QStringLiteral("不是词库或练习库");
        QTest::newRow("unknown write") << header + "{\"write\":\"drop\",\"data\":{}}\n" << QStringLiteral("无法识别");
        QTest::newRow("a good line, then a bad one")
            << header + "{\"write\":\"answer\",\"db\":\"practice\",\"table\":\"lianxi\",\"rowid\":1,\"values\":[[\"nin\",\"x\"]]}\n[1]\n"
            << QStringLiteral("一行不是一次写入");
    }

    void damagedJournalIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QueuedPractice p;
        QVERIFY(p.ok);
        QFile journal(p.tree().answerJournal());
        QVERIFY(journal.open(QIODevice::WriteOnly) && journal.write(content) == content.size());
        journal.close();
        AnswerWriter writer(p.tree());
        QString error;
        QVERIFY(!writer.resumeJournal(&error));
        QVERIFY2(error.contains(said) && error.contains(QStringLiteral("answers.journal")), qPrintable(error));
        QCOMPARE(writer.pendingCount(), 0);
        QVERIFY(journal.exists());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.readAll(), content);
    }

    // A journal that is no regular file (a FIFO nobody writes to) or over the size cap is refused at
    // once without being read, said, and left where it is.
    void hostileJournalIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("FIFO") << "fifo" << QStringLiteral("无法读取");
        QTest::newRow("over the cap") << "huge" << QStringLiteral("超过 16 MB 的上限");
    }

    void hostileJournalIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QueuedPractice p;
        QVERIFY(p.ok);
        const QString path = p.tree().answerJournal();
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile journal(path);
            QVERIFY(journal.open(QIODevice::WriteOnly) && journal.resize(AnswerWriter::JournalCap + 1));
        }
        AnswerWriter writer(p.tree());
        QString error;
        QVERIFY(!writer.resumeJournal(&error));
        QVERIFY2(error.contains(said) && error.contains(QStringLiteral("原样保留")), qPrintable(error));
        QCOMPARE(writer.pendingCount(), 0);
        const QFileInfo kept(path);
        QVERIFY(kept.exists());
        QCOMPARE(kind == QLatin1String("fifo") ? !kept.isFile() : kept.size() == AnswerWriter::JournalCap + 1, true);
    }

    // A store with no row under the cursor or into a field the table lacks fails and says why.
    void storeFailures_data()
    {
        QTest::addColumn<bool>("pastTheLastRow");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("said");
        QTest::newRow("field the table lacks") << false << QStringLiteral("no such") << QStringLiteral("no such");
        QTest::newRow("past the last row") << true << QStringLiteral("nin") << QString();
    }

    void storeFailures()
    {
        QFETCH(bool, pastTheLastRow);
        QFETCH(QString, field);
        QFETCH(QString, said);
        QTemporaryDir dir;
        LessonDb db;
        QVERIFY(db.open(makeLessonFile(dir)));
        QVERIFY(db.setQuery(QStringLiteral("lianxi"), QStringLiteral("dext1中选日单词")));
        if (pastTheLastRow) {
            db.moveLast();
            db.moveNext();
        }
        QString error;
        QVERIFY(!db.store({{field, QStringLiteral("x")}}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(said), qPrintable(error));
    }

    // Missing files and tables give a message naming them, never a crash; the same object then
    // opens and reads a good file.
    void clearErrors_data()
    {
        QTest::addColumn<QString>("file"); // in the temporary folder; "" opens nothing
        QTest::addColumn<QByteArray>("content"); // written to the file unless null
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("said");
        const QString study = QStringLiteral("study");
        QTest::newRow("query before any file is open") << QString() << QByteArray() << false << study << QStringList{};
        QTest::newRow("missing file") << QStringLiteral("data/lianxi.mdb") << QByteArray() << false << study
                                      << QStringList{"lianxi.mdb"};
        QTest::newRow("file that is not a database") << QStringLiteral("dc.bmp") << QByteArray("BM not a database at all")
                                                     << false << study << QStringList{"dc.bmp"};
        QTest::newRow("missing table") << QStringLiteral("lessons") << QByteArray() << true << QStringLiteral("nosuchtable")
                                       << QStringList{"nosuchtable", "没有表"};
        QTest::newRow("table name carrying SQL") << QStringLiteral("lessons") << QByteArray() << true
                                                 << QStringLiteral("study; DROP TABLE study") << QStringList{};
    }

    void clearErrors()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, opens);
        QFETCH(QString, table);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        const QString lessons = makeLessonFile(dir);
        LessonDb db;
        if (!file.isEmpty()) {
            const QString path = file == QLatin1String("lessons") ? lessons : dir.filePath(file);
            if (!content.isNull()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
            QString error;
            QCOMPARE(db.open(path, {}, &error), opens);
            if (!opens) {
                QVERIFY(!db.isOpen());
                QVERIFY(!error.isEmpty());
                for (const QString &part : said)
                    QVERIFY2(error.contains(part), qPrintable(error));
            }
        }
        if (opens || file.isEmpty()) {
            QString error;
            QVERIFY(!db.setQuery(table, QStringLiteral("dext1单词"), &error));
            QVERIFY(!error.isEmpty());
            for (const QString &part : said)
                QVERIFY2(error.contains(part), qPrintable(error));
            QVERIFY(db.atEnd());
            QCOMPARE(db.field(QStringLiteral("jp")), QString());
        }

        // Nothing was changed or dropped: the good file reads in full.
        QVERIFY(db.isOpen() || db.open(lessons));
        QVERIFY(db.setQuery(QStringLiteral("study"), QStringLiteral("dext1单词")));
        QCOMPARE(db.rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLessonDb)
#include "tst_lessondb.moc"
