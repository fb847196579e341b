// A connection of SQLite's own on one small file built here: what opening refuses and why, rows as
// text, a run over many rows that stops at its first failure, and a rollback that leaves nothing.
#include "core/db/sqlitefile.h"
#include "support/sqlfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;
using namespace wf::testing;

class TestSqliteFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString wordFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("words-%1.sqlite").arg(++m_files));
        execSql(path, {QStringLiteral("CREATE TABLE w (id TEXT, jp TEXT UNIQUE, n INTEGER, r REAL)"),
                       QStringLiteral("INSERT INTO w VALUES ('k单词', '学生', 3, 0.25), ('k单词', '先生', NULL, NULL)")});
        return path;
    }
    int m_files = 0;

private slots:
    void openingSaysWhyItCannot_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << false << QStringLiteral("unable to open database file");
        QTest::newRow("not a database") << QByteArray(4096, 'x') << true << QStringLiteral("file is not a database");
    }
    void openingSaysWhyItCannot()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        SqliteFile file;
        // A missing file is refused at once; one that is no database when its schema is read.
        QCOMPARE(file.open(path), exists);
        QVERIFY(!file.readSchema());
        QVERIFY(!file.isOpen());
        QCOMPARE(file.reason(), reason);
        QCOMPARE(QFile::exists(path), exists); // opening to write never makes a file
    }

    void rowsComeAsTextWithParameters()
    {
        SqliteFile file;
        QVERIFY2(file.open(wordFile(), true) && file.readSchema(), qPrintable(file.reason()));
        std::vector<QStringList> rows;
        QVERIFY(file.exec("SELECT jp, n, r FROM w WHERE id = ? ORDER BY rowid", {QStringLiteral("k单词")}, &rows));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0], (QStringList{QStringLiteral("学生"), QStringLiteral("3"), QStringLiteral("0.25")}));
        QCOMPARE(rows[1], (QStringList{QStringLiteral("先生"), QString(), QString()}));
        // The same statement again, with another value.
        rows.clear();
        QVERIFY(file.exec("SELECT jp, n, r FROM w WHERE id = ? ORDER BY rowid", {QStringLiteral("other")}, &rows));
        QVERIFY(rows.empty());
        // A file opened to read refuses a write, with SQLite's reason.
        QVERIFY(!file.exec("DELETE FROM w"));
        QCOMPARE(file.reason(), QStringLiteral("attempt to write a readonly database"));
        // A statement SQLite refuses.
        QVERIFY(!file.prepare("SELECT jp FROM nowhere"));
        QCOMPARE(file.reason(), QStringLiteral("no such table: nowhere"));
    }

    void manyRowsStopAtTheFirstFailureAndRollBackToNothing()
    {
        const QString path = wordFile();
        SqliteFile file;
        QVERIFY(file.open(path));
        QVERIFY(file.exec("BEGIN IMMEDIATE"));
        const std::vector<QStringList> rows{{QStringLiteral("k单词"), QStringLiteral("学校")},
                                            {QStringLiteral("k单词"), QStringLiteral("学生")}, // taken
                                            {QStringLiteral("k单词"), QStringLiteral("教室")}};
        QVERIFY(!file.execEach("INSERT INTO w (id, jp) VALUES (?, ?)", rows));
        QCOMPARE(file.reason(), QStringLiteral("UNIQUE constraint failed: w.jp"));
        QVERIFY(file.flush());
        file.rollBack();
        QCOMPARE(queryColumn(path, QStringLiteral("SELECT jp FROM w ORDER BY rowid")),
                 (QStringList{QStringLiteral("学生"), QStringLiteral("先生")}));
        // Rows that all fit are written, and a rollback with no transaction open says nothing.
        QVERIFY(file.execEach("INSERT INTO w (id, jp) VALUES (?, ?)", {rows[0], rows[2]}));
        file.rollBack();
        QCOMPARE(queryColumn(path, QStringLiteral("SELECT count(*) FROM w")), QStringList{QStringLiteral("4")});
    }
};

QTEST_GUILESS_MAIN(TestSqliteFile)
#include "tst_sqlitefile.moc"
