// Import of real Access files (Jet 3, Jet 4, ACE), checked cell by cell against what mdb-export
// prints for the same tables.
#include "core/import/accessimport.h"
#include "core/db/lessondb.h"
#include "support/sqlfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

using namespace wf;
using namespace wf::testing;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(WF_FIXTURE_DIR "/access/") + name;
}

// Copies a read-only fixture into dir, writable like a learner's own file.
QString copyFixture(const QTemporaryDir &dir, const QString &name)
{
    const QString to = dir.filePath(name);
    if (!QFile::copy(fixture(name), to))
        return {};
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

QByteArray checksum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// One cell of mdb-export's CSV: text, or null (an unquoted empty field).
struct Cell
{
    QString text;
    bool null = false;
};
using Row = QList<Cell>;

// CSV as mdb-export writes it: ',' between fields, '\n' between rows, text in double quotes with
// inner quotes doubled; quoted fields may hold line breaks.
QList<Row> parseCsv(const QString &csv)
{
    QList<Row> rows;
    Row row;
    Cell cell;
    bool quoted = false, inQuotes = false;
    auto endCell = [&] {
        cell.null = !quoted && cell.text.isEmpty();
        row << cell;
        cell = {};
        quoted = false;
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (inQuotes) {
            if (c == QLatin1Char('"') && i + 1 < csv.size() && csv[i + 1] == QLatin1Char('"')) {
                cell.text += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = quoted = true;
        } else if (c == QLatin1Char(',')) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endCell();
            rows << row;
            row.clear();
        } else {
            cell.text += c;
        }
    }
    if (!row.isEmpty() || !cell.text.isEmpty() || quoted) {
        endCell();
        rows << row;
    }
    return rows;
}

QString mdbTool(const QString &tool, const QStringList &args, bool *ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MDBICONV"), QStringLiteral("UTF-8"));
    env.remove(QStringLiteral("MDB_JET3_CHARSET")); // CP1252, what the fixtures' headers name
    p.setProcessEnvironment(env);
    p.start(tool, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Changes to a file's bytes: at each offset, the bytes given replace as many bytes.
using Patches = QList<QPair<qint64, QByteArray>>;

bool patch(const QString &path, const Patches &patches)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    for (const auto &[offset, bytes] : patches)
        if (!f.seek(offset) || f.write(bytes) != bytes.size())
            return false;
    return true;
}

// nwind.mdb (Jet 3) has pages of 2048 bytes.
constexpr qint64 JetPage = 2048;
QPair<qint64, QByteArray> zeroedPage(qint64 page)
{
    return {page * JetPage, QByteArray(JetPage, '\0')};
}

QStringList doubtLines(const QList<ImportDoubt> &doubts)
{
    QStringList lines;
    for (const ImportDoubt &d : doubts)
        lines << QStringLiteral("%1 %2 %3").arg(d.table, ImportDoubt::kindName(d.kind)).arg(d.rows);
    return lines;
}

const QStringList nwindTables{QStringLiteral("Categories"), QStringLiteral("Customers"),  QStringLiteral("Employees"),
                              QStringLiteral("Order Details"), QStringLiteral("Orders"),   QStringLiteral("Products"),
                              QStringLiteral("Shippers"),   QStringLiteral("Suppliers"),   QStringLiteral("Umsätze")};

// mdb-export cannot print dates outside about 1900..2700 and gives a zeroed date instead.
const QString unprintableDate = QStringLiteral("1900-01-00 00:00:00");

} // namespace

class TestAccessImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdb-export (Debian package mdbtools) is not installed");
    }

    void matchesMdbExport_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 3") << QStringLiteral("nwind.mdb");
        QTest::newRow("Jet 4") << QStringLiteral("DateTestDatabase.mdb");
        QTest::newRow("ACE") << QStringLiteral("ASampleDatabase.accdb");
    }

    // Table names, column names, row counts and every cell equal mdb-export's output. Normalised:
    // mdb-export is asked for dates as "yyyy-MM-dd HH:mm:ss" and for binary data as hexadecimal,
    // the forms the import stores; dates mdb-export cannot print are checked in importedDates.
    void matchesMdbExport()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, file);
        QVERIFY(!access.isEmpty());
        const QByteArray before = checksum(access);
        const QString sqlite = dir.filePath(QStringLiteral("copy.sqlite"));

        QList<qint64> done;
        qint64 total = -1;
        QString error;
        QList<ImportDoubt> doubts{{QStringLiteral("left from before"), ImportDoubt::BadText, 1}};
        QVERIFY2(importAccess(access, sqlite, [&](const QString &, qint64 d, qint64 t) { done << d; total = t; }, &error, &doubts),
                 qPrintable(error));
        QCOMPARE(doubtLines(doubts), QStringList()); // real files hold nothing doubtful
        QCOMPARE(checksum(access), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

        bool ok = false;
        const QStringList tables = mdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access}, &ok)
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(ok);
        QVERIFY(!tables.isEmpty());

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(sqlite);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'import_source' ORDER BY rowid")));
            QStringList imported;
            while (q.next())
                imported << q.value(0).toString();
            QCOMPARE(imported, tables);
            // The copy records the file it was made from.
            QVERIFY(q.exec(QStringLiteral("SELECT size, modified, sha256 FROM import_source")) && q.next());
            QCOMPARE(q.value(0).toLongLong(), QFileInfo(access).size());
            QCOMPARE(q.value(1).toLongLong(), QFileInfo(access).lastModified().toMSecsSinceEpoch());
            QCOMPARE(q.value(2).toByteArray(), before.toHex());

            qint64 rows = 0;
            for (const QString &table : tables) {
                const QList<Row> csv = parseCsv(mdbTool(
                    QStringLiteral("mdb-export"),
                    {QStringLiteral("--bin"), QStringLiteral("hex"), QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                     QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), access, table},
                    &ok));
                QVERIFY2(ok, qPrintable(table));
                QVERIFY(!csv.isEmpty());
                QVERIFY(q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)));
                const QSqlRecord rec = q.record();
                QStringList header, columns;
                for (const Cell &c : csv.first())
                    header << c.text;
                for (int i = 0; i < rec.count(); ++i)
                    columns << rec.fieldName(i);
                QCOMPARE(columns, header);

                int r = 1;
                while (q.next()) {
                    QVERIFY2(r < csv.size(), qPrintable(table + QStringLiteral(": more rows than mdb-export")));
                    const Row &expected = csv[r];
                    QCOMPARE(expected.size(), columns.size());
                    for (int c = 0; c < columns.size(); ++c) {
                        if (expected[c].text == unprintableDate)
                            continue;
                        const QVariant v = q.value(c);
                        const QString where = QStringLiteral("%1 row %2 %3").arg(table).arg(r).arg(columns[c]);
                        QVERIFY2(v.isNull() == expected[c].null, qPrintable(where));
                        QVERIFY2(v.toString() == expected[c].text,
                                 qPrintable(where + QStringLiteral(": ") + v.toString().left(80)
                                            + QStringLiteral(" != ") + expected[c].text.left(80)));
                    }
                    ++r;
                }
                QCOMPARE(r, csv.size());
                rows += r - 1;
            }
            // Progress counts every row and ends at the total.
            QCOMPARE(total, rows);
            QVERIFY(!done.isEmpty());
            QCOMPARE(done.last(), rows);
            QVERIFY(std::is_sorted(done.begin(), done.end()));
        }
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // Text comes out as UTF-8 from Jet 3 code-page text and Jet 4 compressed UTF-16, and dates keep
    // the years libmdb's own printing loses.
    void importedValues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Jet 3 accented text")
            << QStringLiteral("nwind.mdb") << QStringLiteral("SELECT Address FROM Customers WHERE CustomerID = 'LILAS'")
            << QStringList{QStringLiteral("Carrera 52 con Ave. Bolívar #65-98 Llano Largo")};
        QTest::newRow("Jet 3 table name with umlaut")
            << QStringLiteral("nwind.mdb") << QStringLiteral("SELECT count(*) FROM \"Umsätze\"") << QStringList{QStringLiteral("830")};
        QTest::newRow("Jet 3 dates")
            << QStringLiteral("nwind.mdb") << QStringLiteral("SELECT BirthDate FROM Employees WHERE EmployeeID = '1'")
            << QStringList{QStringLiteral("1948-12-08 00:00:00")};
        QTest::newRow("Jet 4 text")
            << QStringLiteral("DateTestDatabase.mdb") << QStringLiteral("SELECT LongTextCol FROM DateTest ORDER BY rowid")
            << QStringList{QStringLiteral("Hello"), QStringLiteral("Year 9999"), QStringLiteral("Pre-1900 years"),
                           QStringLiteral("Pre-1000 years"), QStringLiteral("Escaped new line \\r\\n in field"),
                           QStringLiteral("New line\r\nin field")};
        QTest::newRow("Jet 4 dates from year 632 to 9999")
            << QStringLiteral("DateTestDatabase.mdb")
            << QStringLiteral("SELECT DateTimeCol || ' ' || DateCol FROM DateTest WHERE IDCol IN ('2', '3', '4') ORDER BY rowid")
            << QStringList{QStringLiteral("9999-01-01 00:00:00 9999-01-01 00:00:00"),
                           QStringLiteral("1898-01-01 00:00:00 1899-01-01 00:00:00"),
                           QStringLiteral("0632-01-01 00:00:00 0633-01-01 00:00:00")};
        QTest::newRow("ACE table name with a blank")
            << QStringLiteral("ASampleDatabase.accdb") << QStringLiteral("SELECT Make FROM \"Asset Items\" WHERE \"Asset No\" = '30050'")
            << QStringList{QStringLiteral("GEO Rocket")};
    }

    void importedValues()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, file);
        const QString sqlite = dir.filePath(QStringLiteral("copy.sqlite"));
        QString error;
        QVERIFY2(importAccess(access, sqlite, {}, &error), qPrintable(error));
        QCOMPARE(queryColumn(sqlite, sql), expected);
    }

    // A Jet 3 file's text is read in the code page its header names (here patched to 936, as a
    // Chinese Access 97 file would say), whatever libmdb's environment variables say; those are
    // left as they were.
    void jet3CodePageFromHeader()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("nwind.mdb"));
        {
            // The header from 0x18 on is stored XOR-masked, so flipping bits flips the same bits
            // of the code page (offset 0x3C, 16 bits little-endian): 1252 becomes 936.
            QFile f(access);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray head = f.read(0x40);
            const int flip = 1252 ^ 936;
            head[0x3C] = char(head[0x3C] ^ (flip & 0xFF));
            head[0x3D] = char(head[0x3D] ^ (flip >> 8));
            f.seek(0);
            f.write(head);
        }
        qputenv("MDBICONV", "UTF-16");
        qputenv("MDB_JET3_CHARSET", "CP1251");
        const QString sqlite = dir.filePath(QStringLiteral("copy.sqlite"));
        QString error;
        const bool imported = importAccess(access, sqlite, {}, &error);
        QCOMPARE(qgetenv("MDBICONV"), QByteArray("UTF-16"));
        QCOMPARE(qgetenv("MDB_JET3_CHARSET"), QByteArray("CP1251"));
        qunsetenv("MDBICONV");
        qunsetenv("MDB_JET3_CHARSET");
        QVERIFY2(imported, qPrintable(error));
        const QString address = queryValue(sqlite, QStringLiteral("SELECT Address FROM Customers WHERE CustomerID = 'LILAS'")).toString();
        // The stored bytes "Bol\xED" "var" read as GBK: 0xED 0x76 is one Chinese character.
        QCOMPARE(address, QStringLiteral("Carrera 52 con Ave. Bol韛ar #65-98 Llano Largo"));
    }

    // A damaged file is refused with a message naming it, leaves no SQLite file or temporary
    // behind, and is itself left as it was.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QFile f(fixture(QStringLiteral("nwind.mdb")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray nwind = f.readAll();
        QByteArray noise(9000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("noise") << noise;
        QTest::newRow("Jet header then noise") << nwind.left(64) + noise;
        QTest::newRow("cut inside the catalog") << nwind.left(20000);
        QTest::newRow("cut in the middle of a page") << nwind.left(2000000);
        QTest::newRow("cut at a page boundary") << nwind.left(488 * 2048);
    }

    void damagedFile()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString access = dir.filePath(QStringLiteral("broken.mdb"));
        {
            QFile f(access);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const QByteArray before = checksum(access);
        QString error;
        QVERIFY(!importAccess(access, importedCopyPath(access), {}, &error));
        QVERIFY2(error.contains(QStringLiteral("broken.mdb")), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("broken.mdb")});
        QCOMPARE(checksum(access), before);
    }

    // What a damaged file states of itself is checked: the catalogue and every table must give the
    // rows their definitions state, or the import fails naming what cannot be read; system tables
    // are never copied; cells that cannot be real are counted per table as doubts. Offsets are of
    // nwind.mdb: page 713 holds catalogue rows, page 581 is the definition of Shippers, page 181
    // holds part of an employee's photo, page 22 the catalogue rows of Shippers and MSysIMEXSpecs.
    void mutatedFile_data()
    {
        QTest::addColumn<Patches>("patches");
        QTest::addColumn<QString>("refusal");      // part of the message; empty when it imports
        QTest::addColumn<QStringList>("doubts");   // "table kind rows"
        QTest::newRow("catalogue page zeroed: refused, not 4 of 9 tables")
            << Patches{zeroedPage(713)} << QStringLiteral("表目录应有 106 行，只读出 88 行") << QStringList();
        QTest::newRow("table definition zeroed: refused naming the table")
            << Patches{zeroedPage(581)} << QStringLiteral("表 Shippers 读不出来") << QStringList();
        QTest::newRow("table states a row more than it has: refused")
            << Patches{{581 * JetPage + 12, QByteArray("\x04", 1)}} << QStringLiteral("表 Shippers 应有 4 行，只读出 3 行")
            << QStringList();
        QTest::newRow("catalogue row of Shippers turned into a query: refused, not left out")
            << Patches{{45223, QByteArray("\x05", 1)}} << QStringLiteral("表目录中的 Shippers 不完整") << QStringList();
        QTest::newRow("system flag of MSysIMEXSpecs cleared: still not copied")
            << Patches{{46349, QByteArray("\x00", 1)}} << QString() << QStringList();
        QTest::newRow("control character in a city name")
            << Patches{{932647, QByteArray("\x01", 1)}} << QString() << QStringList{QStringLiteral("Orders text 1")};
        QTest::newRow("birth date after the year 9999")
            << Patches{{223073, QByteArray::fromHex("00000000C0E34641")}} << QString() // 3.0e6 days
            << QStringList{QStringLiteral("Employees date 1")};
        QTest::newRow("company names longer than their column's size (cut to 5)")
            << Patches{{1189973, QByteArray("\x05", 1)}} << QString() << QStringList{QStringLiteral("Shippers length 3")};
        QTest::newRow("null bit of an order id in the primary key cleared")
            << Patches{{971479, QByteArray("\x1e", 1)}} << QString() << QStringList{QStringLiteral("Order Details key 1")};
        QTest::newRow("page of a photo zeroed")
            << Patches{zeroedPage(181)} << QString() << QStringList{QStringLiteral("Employees lost 1")};
    }

    void mutatedFile()
    {
        QFETCH(Patches, patches);
        QFETCH(QString, refusal);
        QFETCH(QStringList, doubts);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("nwind.mdb"));
        QVERIFY(patch(access, patches));
        const QString sqlite = dir.filePath(QStringLiteral("copy.sqlite"));
        QString error;
        QList<ImportDoubt> found;
        const bool imported = importAccess(access, sqlite, {}, &error, &found);
        if (!refusal.isEmpty()) {
            QVERIFY(!imported);
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(!QFileInfo::exists(sqlite));
            return;
        }
        QVERIFY2(imported, qPrintable(error));
        QCOMPARE(doubtLines(found), doubts);
        QCOMPARE(doubtLines(readImportDoubts(sqlite)), doubts); // kept in the copy for later opens
        QStringList tables = queryColumn(sqlite, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        tables.removeAll(importDoubtsTable());
        tables.removeAll(importSourceTable());
        tables.sort();
        QCOMPARE(tables, nwindTables);
    }

    // The helper passes its doubts on with the copy; the messages name table and rows.
    void doubtsThroughTheHelper()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("nwind.mdb"));
        QVERIFY(patch(access, {{932647, QByteArray("\x01", 1)}, {223073, QByteArray::fromHex("00000000C0E34641")}}));
        QString error;
        QList<ImportDoubt> doubts;
        QVERIFY2(workingDatabase(access, {}, &error, &doubts), qPrintable(error));
        QCOMPARE(doubtLines(doubts), (QStringList{QStringLiteral("Orders text 1"), QStringLiteral("Employees date 1")}));
        QCOMPARE(doubts.value(0).text(), QStringLiteral("表 Orders：1 行有无法解读的文字"));
        QCOMPARE(readImportDoubts(importedCopyPath(access)), doubts);
        // A later open makes no import and reports nothing new; the copy still says it.
        doubts.clear();
        QVERIFY(workingDatabase(access, {}, &error, &doubts));
        QVERIFY(doubts.isEmpty());
        QCOMPARE(readImportDoubts(importedCopyPath(access)).size(), 2);
    }

    // A lesson database opened on an Access file imported with doubts says them, on every open;
    // a clean one says nothing.
    void lessonDbSaysDoubts()
    {
        QTemporaryDir dir;
        const QString damaged = copyFixture(dir, QStringLiteral("nwind.mdb"));
        const QString clean = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        QVERIFY(patch(damaged, {{223073, QByteArray::fromHex("00000000C0E34641")}}));
        LessonDb db;
        for (int open = 0; open < 2; ++open) {
            QString error;
            QVERIFY2(db.open(damaged, {}, &error), qPrintable(error));
            QVERIFY2(db.importDoubts().contains(QStringLiteral("表 Employees：1 行有超出范围的日期")), qPrintable(db.importDoubts()));
            QVERIFY(db.importDoubts().contains(QStringLiteral("nwind.mdb")));
            QVERIFY2(db.open(clean, {}, &error), qPrintable(error));
            QCOMPARE(db.importDoubts(), QString());
        }
    }

    // Text a real file does not hold, after the conversion to UTF-8.
    void doubtfulText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("doubtful");
        QTest::newRow("Chinese and Japanese") << QStringLiteral("学习日本語のひらがな") << false;
        QTest::newRow("tab and line breaks") << QStringLiteral("a\tb\r\nc\n") << false;
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F600 \U00020000") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("undecodable UTF-8") << QString::fromUtf8("ab\xC3(") << true;
        QTest::newRow("replacement character") << QStringLiteral("a\uFFFDb") << true;
        QTest::newRow("NUL") << QString(QChar(0)) << true;
        QTest::newRow("other C0 control") << QStringLiteral("a\u001Bb") << true;
        QTest::newRow("DEL") << QStringLiteral("a\u007F") << true;
        QTest::newRow("C1 control") << QStringLiteral("a\u0085") << true;
        QTest::newRow("noncharacter U+FDD0") << QStringLiteral("\uFDD0") << true;
        QTest::newRow("noncharacter U+FFFE") << QStringLiteral("x\uFFFE") << true;
        QTest::newRow("noncharacter U+1FFFF") << QStringLiteral("\U0001FFFF") << true;
        QTest::newRow("unpaired surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << true;
    }

    void doubtfulText()
    {
        QFETCH(QString, text);
        QFETCH(bool, doubtful);
        QCOMPARE(isDoubtfulText(text), doubtful);
    }

    // The helper's lines: progress and doubts are handed on; a helper that stops writing is ended
    // and the import fails as a damaged file; one that crashes likewise. Stand-in helpers are scripts.
    void helperProtocol_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("doubts");
        QTest::newRow("progress and doubts")
            << QByteArray("printf '2\t4\tstudy\n4\t4\tstudy\n'\nprintf 'doubt\ttext\t3\tstudy\ndoubt\tdate\t1\tkecheng\n'\n"
                          // the copy, with the record of the Access file a real helper writes
                          "size=$(stat -c %s \"$2\"); ms=$(stat -c %.3Y \"$2\" | tr -d .); hash=$(sha256sum \"$2\" | cut -c1-64)\n"
                          "sqlite3 \"$3\" \"CREATE TABLE study (id TEXT); CREATE TABLE import_source (size INTEGER, "
                          "modified INTEGER, sha256 TEXT); INSERT INTO import_source VALUES ($size, $ms, '$hash')\"\n")
            << int(WorkerEnd::Imported) << QStringList{QStringLiteral("study text 3"), QStringLiteral("kecheng date 1")};
        QTest::newRow("silent helper is ended") << QByteArray("echo '1\t9\tstudy'\nexec sleep 600\n") << int(WorkerEnd::Stalled)
                                                << QStringList();
        QTest::newRow("crashing helper") << QByteArray("printf 'doubt\ttext\t3\tstudy\n'\nkill -SEGV $$\n")
                                         << int(WorkerEnd::Crashed) << QStringList();
        QTest::newRow("refusing helper") << QByteArray("echo 'not an Access file' >&2\nexit 1\n") << int(WorkerEnd::Refused)
                                         << QStringList();
        QTest::newRow("helper ending well without a copy") << QByteArray("printf '4\t4\tstudy\n'\nexit 0\n")
                                                           << int(WorkerEnd::NoCopy) << QStringList();
        QTest::newRow("helper ending well with a copy that does not open")
            << QByteArray("printf 'doubt\ttext\t3\tstudy\n'\nprintf 'no database' > \"$3\"\nexit 0\n") << int(WorkerEnd::NoCopy)
            << QStringList();
    }

    void helperProtocol()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, end);
        QFETCH(QStringList, doubts);
        QTemporaryDir dir;
        const QString helper = dir.filePath(QStringLiteral("helper.sh"));
        {
            QFile f(helper);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script);
        }
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            QFile access(dir.filePath(QStringLiteral("x.mdb")));
            QVERIFY(access.open(QIODevice::WriteOnly) && access.write("Standard Jet DB") > 0);
        }
        QStringList progress;
        QString error;
        QList<ImportDoubt> found;
        WorkerEnd how = WorkerEnd::NotStarted;
        const bool imported = importInWorker(
            helper, dir.filePath(QStringLiteral("x.mdb")), dir.filePath(QStringLiteral("x.sqlite")),
            [&](const QString &table, qint64 done, qint64 total) { progress << QStringLiteral("%1 %2/%3").arg(table).arg(done).arg(total); },
            &error, &found, 300, &how);
        QCOMPARE(int(how), end);
        QCOMPARE(imported, how == WorkerEnd::Imported);
        QCOMPARE(doubtLines(found), doubts);
        if (how == WorkerEnd::Imported)
            QCOMPARE(progress, (QStringList{QStringLiteral("study 2/4"), QStringLiteral("study 4/4")}));
        else if (how == WorkerEnd::Refused)
            QCOMPARE(error, QStringLiteral("not an Access file"));
        else if (how == WorkerEnd::NoCopy)
            QVERIFY2(error.contains(QStringLiteral("没有写出可以打开的副本")) && error.contains(QStringLiteral("x.mdb")), qPrintable(error));
        else
            QVERIFY2(error.contains(QStringLiteral("已损坏或不完整")) && error.contains(QStringLiteral("x.mdb")), qPrintable(error));
    }

    // The working copy is made once; later opens use it as it is.
    void workingDatabaseImportsOnce()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        int calls = 0;
        QString error;
        const QString first = workingDatabase(access, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString());
        QCOMPARE(first, importedCopyPath(access));
        QCOMPARE(detectFormat(first), DbFormat::Sqlite);
        QVERIFY(calls > 0);
        calls = 0;
        QCOMPARE(workingDatabase(access, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString()), first);
        QCOMPARE(calls, 0);
        QCOMPARE(workingDatabase(first, {}, &error).value_or(QString()), first); // an SQLite file is worked on directly
    }

    // Files that make the Access reader crash or read out of bounds are imported in a helper
    // process: the crash is reported as a damaged file. Nothing is left behind, also not the part of
    // an earlier import that crashed; the copy of a sound file gets the umask's mode.
    void importSurvivesACrashingReader_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("catalogue byte changed: the reader crashes") << true;
        QTest::newRow("sound file") << false;
    }

    void importSurvivesACrashingReader()
    {
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        if (damaged) {
            QFile f(access);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(8247));
            QVERIFY(f.write("\x20", 1) == 1);
        }
        const QString copy = importedCopyPath(access);
        // Both parts are older than a minute; the writer of the second one still holds its lock.
        const QString stale = importPartPath(copy, 999999999);
        const QString living = importPartPath(copy, 999999998);
        QFile livingFile(living);
        for (const QString &part : {stale, living}) {
            QFile f(part);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
        }
        QVERIFY(livingFile.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(livingFile.handle(), LOCK_EX | LOCK_NB), 0);
        const mode_t oldMask = umask(022);
        QString error;
        const QString working = workingDatabase(access, {}, &error).value_or(QString());
        umask(oldMask);
        QStringList expected{QFileInfo(access).fileName(), QFileInfo(living).fileName()};
        if (damaged) {
            QVERIFY(working.isEmpty());
            QVERIFY2(error.contains(QStringLiteral("已损坏或不完整")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("DateTestDatabase.mdb")), qPrintable(error));
        } else {
            QCOMPARE(working, copy);
            QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::ReadGroup | QFile::ReadOther);
            expected << QFileInfo(copy).fileName();
        }
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // A copy is imported again when the Access file is no longer what the copy records; a file
    // that was only touched keeps its copy, which takes the new time. A copy made before copies kept
    // a record counts as current when it is newer than the file.
    void reimportWhenTheFileChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reimported");
        QTest::newRow("file touched, same content") << "touch" << false;
        QTest::newRow("record of other content") << "other hash" << true;
        QTest::newRow("file replaced by another") << "replace" << true;
        QTest::newRow("copy without record, older than the file") << "unrecorded older" << true;
        QTest::newRow("copy without record, newer than the file") << "unrecorded newer" << false;
    }

    void reimportWhenTheFileChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, reimported);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        QString error;
        const QString copy = workingDatabase(access, {}, &error).value_or(QString());
        QVERIFY2(!copy.isEmpty(), qPrintable(error));
        QVERIFY(execSql(copy, {QStringLiteral("CREATE TABLE marker (x)")}));
        const QDateTime now = QDateTime::currentDateTime();
        auto setTime = [](const QString &path, const QDateTime &time) {
            QFile f(path);
            return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
        };
        if (change == QLatin1String("touch")) {
            QVERIFY(setTime(access, now.addSecs(3600)));
        } else if (change == QLatin1String("other hash")) {
            QVERIFY(execSql(copy, {QStringLiteral("UPDATE import_source SET sha256 = '00', modified = modified - 1000")}));
        } else if (change == QLatin1String("replace")) {
            QVERIFY(QFile::remove(access));
            QVERIFY(QFile::copy(fixture(QStringLiteral("nwind.mdb")), access));
            QFile::setPermissions(access, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QVERIFY(execSql(copy, {QStringLiteral("DROP TABLE import_source")}));
            const bool newer = change == QLatin1String("unrecorded newer");
            QVERIFY(setTime(access, now));
            QVERIFY(setTime(copy, now.addSecs(newer ? 3600 : -3600)));
        }
        int calls = 0;
        QCOMPARE(workingDatabase(access, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString()), copy);
        QCOMPARE(calls > 0, reimported);
        QCOMPARE(queryColumn(copy, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'marker'")).isEmpty(), reimported);
        // Whatever happened, the copy now records the file as it is, and the next open imports nothing.
        QCOMPARE(queryValue(copy, QStringLiteral("SELECT modified FROM import_source")).toLongLong(),
                 QFileInfo(access).lastModified().toMSecsSinceEpoch());
        QCOMPARE(queryValue(copy, QStringLiteral("SELECT sha256 FROM import_source")).toByteArray(), checksum(access).toHex());
        calls = 0;
        QCOMPARE(workingDatabase(access, [&](const QString &, qint64, qint64) { ++calls; }, &error).value_or(QString()), copy);
        QCOMPARE(calls, 0);
        if (change == QLatin1String("replace"))
            QCOMPARE(queryValue(copy, QStringLiteral("SELECT count(*) FROM Customers")).toInt(), 91);
    }

    // A copy that cannot be brought up to date (the file is damaged now) stays in use as it is.
    void failedReimportKeepsTheCopy()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        QString error;
        const QString copy = workingDatabase(access, {}, &error).value_or(QString());
        QVERIFY2(!copy.isEmpty(), qPrintable(error));
        QVERIFY(execSql(copy, {QStringLiteral("CREATE TABLE marker (x)")}));
        {
            QFile f(access);
            QVERIFY(f.open(QIODevice::Append));
            f.write("cut");
        }
        QCOMPARE(workingDatabase(access, {}, &error).value_or(QString()), copy);
        QCOMPARE(queryColumn(copy, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'marker'")), QStringList{QStringLiteral("marker")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QFileInfo(access).fileName(), QFileInfo(copy).fileName()}));
    }

    // A new copy takes the learner's answers (nin, shuru) from the copy it replaces, matched by id
    // and idd, also an answer still in the old copy's WAL. It does not replace a copy that another
    // connection has open: that copy stays as it is until it is free.
    void newCopyKeepsTheAnswers()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("DateTestDatabase.mdb"));
        const QString copy = importedCopyPath(access);
        const QString table = QStringLiteral("CREATE TABLE %1 (id TEXT, idd TEXT, timu TEXT, nin TEXT, shuru TEXT)");
        QVERIFY(execSql(copy, {table.arg(QStringLiteral("lianxi")), table.arg(QStringLiteral("study")),
                               QStringLiteral("INSERT INTO lianxi VALUES ('a', '1', 'old', 'x', '正确'), ('a', '2', 'old', NULL, NULL), "
                                              "('b', '1', 'old', 'y', '错误'), ('gone', '1', 'old', 'z', '错误')"),
                               QStringLiteral("INSERT INTO study VALUES ('a', '1', 'old', NULL, '错误')")}));
        // An answer written in WAL mode by a connection that is still open.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(copy);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("UPDATE lianxi SET nin = 'w', shuru = '正确' WHERE id = 'a' AND idd = '2'")));
        q.finish();

        for (const bool openElsewhere : {true, false}) {
            if (!openElsewhere) {
                other.close();
                other = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            }
            ImportPart part(access, copy);
            QString error;
            QVERIFY2(part.begin(&error), qPrintable(error));
            QVERIFY(execSql(part.path(), {table.arg(QStringLiteral("lianxi")), table.arg(QStringLiteral("study")),
                                          QStringLiteral("INSERT INTO lianxi VALUES ('a', '1', 'new', NULL, NULL), ('a', '2', 'new', NULL, NULL), "
                                                         "('b', '1', 'new', NULL, NULL), ('c', '1', 'new', NULL, NULL)"),
                                          QStringLiteral("INSERT INTO study VALUES ('a', '1', 'new', NULL, NULL)")}));
            QCOMPARE(part.install(&error), !openElsewhere);
            if (openElsewhere) {
                QVERIFY2(error.contains(QStringLiteral("另一个程序")), qPrintable(error));
                QCOMPARE(queryColumn(copy, QStringLiteral("SELECT DISTINCT timu FROM lianxi")), QStringList{QStringLiteral("old")});
            }
        }
        QCOMPARE(queryColumn(copy, QStringLiteral("SELECT id || idd || timu || '|' || ifnull(nin, '') || '|' || ifnull(shuru, '') FROM lianxi ORDER BY id, idd")),
                 (QStringList{QStringLiteral("a1new|x|正确"), QStringLiteral("a2new|w|正确"), QStringLiteral("b1new|y|错误"),
                              QStringLiteral("c1new||")}));
        QCOMPARE(storedAnswers(copy, QStringLiteral("study"), QStringLiteral("a")), QStringList{QStringLiteral("|错误")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QFileInfo(access).fileName(), QFileInfo(copy).fileName()}));
    }

    // The helper writing a part, held at its first progress line by a full stdout: its part is
    // locked and survives a clean-up however old it looks. Killed outright it leaves the part for
    // the next clean-up; SIGTERM makes it remove the part itself; a stdout that is closed (the
    // program that started it was killed) does not stop it, and the copy is made.
    void helperAndItsPart_data()
    {
        QTest::addColumn<int>("ending"); // a signal, or 0: the reading end of stdout is closed
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("stdout closed") << 0;
    }

    void helperAndItsPart()
    {
        QFETCH(int, ending);
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("nwind.mdb"));
        const QString copy = importedCopyPath(access);
        int out[2];
        QCOMPARE(::pipe(out), 0);
        // Filled up, so that the first progress line blocks the helper.
        QCOMPARE(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        const QByteArray block(4096, 'x');
        while (::write(out[1], block.constData(), size_t(block.size())) > 0) {
        }
        QCOMPARE(::fcntl(out[1], F_SETFL, 0), 0);
        const QByteArray program = QByteArrayLiteral(WF_BIN_DIR "/wordfern-import");
        const QByteArray a = QFile::encodeName(access), c = QFile::encodeName(copy);
        const pid_t helper = ::fork();
        if (helper == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl(program.constData(), program.constData(), "--progress", a.constData(), c.constData(), nullptr);
            ::_exit(127);
        }
        QVERIFY(helper > 0);
        ::close(out[1]);
        const QString part = importPartPath(copy, helper);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(part), 20000);
        // Make sure the helper got as far as its first line: the pipe is then all it waits for.
        QTest::qWait(200);
        {
            QFile f(part);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
        }
        removeStaleImportParts(copy);
        QVERIFY(QFileInfo::exists(part));

        if (ending)
            QCOMPARE(::kill(helper, ending), 0);
        else
            ::close(out[0]);
        int status = 0;
        QCOMPARE(::waitpid(helper, &status, 0), helper);
        if (ending) {
            ::close(out[0]);
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), ending);
            QCOMPARE(QFileInfo::exists(part), ending == SIGKILL);
            removeStaleImportParts(copy);
            QVERIFY(!QFileInfo::exists(part));
            QVERIFY(!QFileInfo::exists(copy));
        } else {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            QCOMPARE(queryValue(copy, QStringLiteral("SELECT count(*) FROM Customers")).toInt(), 91);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), ending ? 1 : 2);
    }

    // A helper killed while it writes (by the learner, or the system short of memory): its part is
    // gone as soon as it has ended, not a minute later; the import is said to have failed.
    void killedHelpersPartGoesAtOnce()
    {
        QTemporaryDir dir;
        const QString access = copyFixture(dir, QStringLiteral("nwind.mdb"));
        const QString copy = importedCopyPath(access);
        const QString partPattern = QFileInfo(copy).fileName() + QStringLiteral(".*.part");
        bool killed = false;
        QString error;
        WorkerEnd how = WorkerEnd::NotStarted;
        const bool imported = importInWorker(
            importWorker(), access, copy,
            [&](const QString &, qint64, qint64) {
                const QStringList parts = QDir(dir.path()).entryList({partPattern}, QDir::Files);
                if (killed || parts.isEmpty())
                    return;
                // The part's name holds its writer's process id.
                const qint64 pid = parts.first().section(QLatin1Char('.'), -2, -2).toLongLong();
                killed = pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
            },
            &error, nullptr, ImportStallLimitMs, &how);
        QVERIFY(killed);
        QVERIFY(!imported);
        QCOMPARE(int(how), int(WorkerEnd::Crashed));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(access).fileName()});
    }

    // Days since 1899-12-30 with the time of day as fraction, also before that day.
    void jetDates_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("day zero") << 0.0 << QStringLiteral("1899-12-30 00:00:00");
        QTest::newRow("noon") << 1.5 << QStringLiteral("1899-12-31 12:00:00");
        QTest::newRow("before day zero, time counts forward") << -1.25 << QStringLiteral("1899-12-29 06:00:00");
        QTest::newRow("leap day") << 36585.0 << QStringLiteral("2000-02-29 00:00:00");
        QTest::newRow("rounds up to next midnight") << 2.9999999999 << QStringLiteral("1900-01-02 00:00:00");
        QTest::newRow("last day Access knows") << 2958465.999988426 << QStringLiteral("9999-12-31 23:59:59");
        QTest::newRow("first day Access knows") << -657434.0 << QStringLiteral("0100-01-01 00:00:00");
    }

    void jetDates()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(jetDateText(days), text);
    }
};

QTEST_GUILESS_MAIN(TestAccessImport)
#include "tst_accessimport.moc"
