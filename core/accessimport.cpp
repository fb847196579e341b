// Import of legacy Access (Jet 3, Jet 4, ACE) files into SQLite with libmdb.
//
// Every user table becomes a table of the same name whose columns are all TEXT. Values:
// - text and memo: UTF-8 (Jet 4 and ACE store UTF-16, compressed or not; Jet 3 stores the code
//   page named in the file's header, which is used for the conversion, CP1252 when it names none);
// - numbers, currency, yes/no (0 or 1): as libmdb prints them;
// - date/time: "yyyy-MM-dd HH:mm:ss" computed here from the stored day count, for every date the
//   format can hold (libmdb's own printing cannot show years before 1900 or after about 2700);
// - binary and OLE objects: the bytes as upper-case hexadecimal digits, nothing lost;
// - a missing value (and an empty text, which libmdb cannot tell apart from it): NULL.
#include "core/legacyimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <iconv.h>
#include <mdbtools.h>

namespace wf {
namespace {

constexpr size_t BindSize = 256 * 1024; // room for the longest memo text in UTF-8
constexpr qint64 ProgressStep = 500;    // rows between two progress reports

// Sets environment variables for the lifetime of the object and restores them afterwards.
// libmdb reads its character sets from the environment when it opens a file.
class EnvOverride
{
public:
    void set(const char *name, const QByteArray &value)
    {
        m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~EnvOverride()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

struct MdbCloser
{
    void operator()(MdbHandle *m) const { mdb_close(m); }
};
struct TableCloser
{
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

bool iconvKnows(const QByteArray &charset)
{
    iconv_t cd = iconv_open("UTF-8", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

// The character set of a Jet 3 file's text, from the code page in its header.
QByteArray jet3Charset(int codePage)
{
    const QByteArray named = "CP" + QByteArray::number(codePage);
    return (codePage > 0 && iconvKnows(named)) ? named : QByteArray("CP1252");
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// A Jet date: days since 1899-12-30 before the point, the time of day as a fraction after it; for
// days before 1899-12-30 the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
QString jetDateText(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return QString::number(value, 'g', 17);
    double whole = std::trunc(value);
    qint64 seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) { // rounding reached the next midnight
        seconds -= 86400;
        whole += 1;
    }
    // Civil date from a day number (days since 1970-01-01), proleptic Gregorian calendar.
    qint64 z = qint64(whole) - 25569 + 719468; // 1899-12-30 is 25569 days before 1970-01-01
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return QString::asprintf("%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                             seconds / 60 % 60, seconds % 60);
}

bool createLessonIndexes(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    for (const QString table : {QStringLiteral("study"), QStringLiteral("lianxi"), QStringLiteral("kecheng")}) {
        QStringList columns;
        if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
            while (q.next())
                columns << q.value(1).toString().toLower();
        if (!columns.contains(QLatin1String("id")))
            continue;
        // An index on (id, idd) serves lookups by id alone as well.
        const bool withIdd = table != QLatin1String("kecheng") && columns.contains(QLatin1String("idd"));
        const QString sql = withIdd ? QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"id\", \"idd\")")
                                    : QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"id\")");
        if (!q.exec(sql.arg(quoted(table + (withIdd ? QStringLiteral("_id_idd") : QStringLiteral("_id"))), quoted(table)))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

namespace {

// One import: the Access file read with libmdb, copied into the SQLite file at `part`.
class AccessImport
{
public:
    AccessImport(const QString &accessPath, const ImportProgress &progress)
        : m_accessPath(accessPath)
        , m_shown(QDir::toNativeSeparators(accessPath))
        , m_damaged(QStringLiteral("Access 数据库 %1 已损坏或不完整，无法导入").arg(m_shown))
        , m_progress(progress)
    {
    }

    // Opens the file read-only; text comes out as UTF-8 whatever the environment says.
    bool open()
    {
        EnvOverride env;
        env.set("MDBICONV", "UTF-8");
        env.set("MDB_JET3_CHARSET", "CP1252");
        if (!QFileInfo(m_accessPath).isReadable())
            return fail(QStringLiteral("无法读取 Access 数据库 %1。").arg(m_shown));
        m_mdb.reset(mdb_open(QFile::encodeName(m_accessPath).constData(), MDB_NOFLAGS));
        if (!m_mdb)
            return fail(QStringLiteral("%1 不是可以读取的 Access 数据库，无法导入。").arg(m_shown));
        if (IS_JET3(m_mdb.get())) {
            const QByteArray charset = jet3Charset(m_mdb->f->code_page);
            if (charset != "CP1252") {
                env.set("MDB_JET3_CHARSET", charset);
                mdb_iconv_close(m_mdb.get());
                mdb_iconv_init(m_mdb.get());
            }
        }
        // A file cut short is no longer a whole number of pages.
        if (m_mdb->fmt->pg_size <= 0 || QFileInfo(m_accessPath).size() % m_mdb->fmt->pg_size != 0)
            return fail(m_damaged + QStringLiteral("（文件长度不是完整的页数）。"));
        mdb_set_bind_size(m_mdb.get(), BindSize);
        mdb_set_boolean_fmt_numbers(m_mdb.get());
        return true;
    }

    // Every user table with its columns, and the number of rows of all of them.
    bool readCatalogue()
    {
        if (!mdb_read_catalog(m_mdb.get(), MDB_TABLE) || m_mdb->num_catalog == 0)
            return fail(m_damaged + QStringLiteral("（读不出表目录）。"));
        for (unsigned i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (!mdb_is_user_table(entry))
                continue;
            TablePtr table(mdb_read_table(entry));
            if (!table || !mdb_read_columns(table.get()))
                return fail(m_damaged + QStringLiteral("（表 %1 读不出来）。").arg(QString::fromUtf8(entry->object_name)));
            m_rowsTotal += table->num_rows;
            m_tables.push_back(std::move(table));
        }
        return true;
    }

    // Every table into the SQLite file, in one transaction, with the lesson indexes.
    bool copyInto(const QString &part, const QString &sqlitePath)
    {
        static QAtomicInt connectionCounter;
        const QString connection = QStringLiteral("accessimport-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
        QString problem;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(part);
            if (!db.open()) {
                problem = db.lastError().text();
            } else if (!QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=MEMORY")) || !db.transaction()) {
                problem = db.lastError().text();
            } else {
                if (m_progress)
                    m_progress(m_tables.empty() ? QString() : QString::fromUtf8(m_tables.front()->name), 0, m_rowsTotal);
                for (const TablePtr &table : m_tables)
                    if (!copyTable(db, table.get(), &problem))
                        break;
                if (problem.isEmpty())
                    createLessonIndexes(db, &problem);
                if (problem.isEmpty() && !db.commit())
                    problem = db.lastError().text();
            }
            if (!problem.isEmpty() && db.isOpen())
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (problem.isEmpty())
            return true;
        return fail(problem.startsWith(m_damaged) ? problem
                                                  : QStringLiteral("导入 %1 时写入 %2 失败：%3")
                                                        .arg(m_shown, QDir::toNativeSeparators(sqlitePath), problem));
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }

    // One table: its columns as TEXT, then every row.
    bool copyTable(QSqlDatabase &db, MdbTableDef *table, QString *problem)
    {
        const QString tableName = QString::fromUtf8(table->name);
        QStringList columnNames, marks;
        std::vector<MdbColumn *> columns(table->num_cols);
        std::vector<QByteArray> buffers(table->num_cols);
        std::vector<int> lengths(table->num_cols);
        for (unsigned c = 0; c < table->num_cols; ++c) {
            columns[c] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, c));
            columnNames << quoted(QString::fromUtf8(columns[c]->name)) + QStringLiteral(" TEXT");
            marks << QStringLiteral("?");
            buffers[c].resize(BindSize + 1);
            mdb_bind_column(table, int(c + 1), buffers[c].data(), &lengths[c]);
        }
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(tableName), columnNames.join(QStringLiteral(", "))))) {
            *problem = create.lastError().text();
            return false;
        }
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(tableName), marks.join(QLatin1Char(','))))) {
            *problem = insert.lastError().text();
            return false;
        }
        mdb_rewind_table(table);
        qint64 rowsRead = 0;
        while (mdb_fetch_row(table)) {
            ++rowsRead;
            for (unsigned c = 0; c < table->num_cols; ++c)
                insert.bindValue(int(c), cellValue(columns[c], buffers[c], lengths[c]));
            if (!insert.exec()) {
                *problem = insert.lastError().text();
                return false;
            }
            ++m_rowsDone;
            if (m_progress && m_rowsDone % ProgressStep == 0)
                m_progress(tableName, m_rowsDone, m_rowsTotal);
        }
        if (rowsRead != qint64(table->num_rows)) {
            *problem = m_damaged + QStringLiteral("（表 %1 应有 %2 行，只读出 %3 行）。").arg(tableName).arg(table->num_rows).arg(rowsRead);
            return false;
        }
        if (m_progress)
            m_progress(tableName, m_rowsDone, m_rowsTotal);
        return true;
    }

    // The value of one cell of the row just fetched, as the file comment at the top says.
    QVariant cellValue(MdbColumn *col, const QByteArray &buffer, int length)
    {
        QVariant value;
        if (length > 0 || col->col_type == MDB_BOOL) {
            switch (col->col_type) {
            case MDB_DATETIME:
                // The stored double is still in the page buffer the row was read from.
                value = jetDateText(mdb_get_double(m_mdb->pg_buf, col->cur_value_start));
                break;
            case MDB_OLE: {
                size_t size = 0;
                void *data = mdb_ole_read_full(m_mdb.get(), col, &size);
                value = QString::fromLatin1(QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(size)).toHex().toUpper());
                free(data);
                break;
            }
            case MDB_BINARY:
                value = QString::fromLatin1(QByteArray(buffer.constData(), length).toHex().toUpper());
                break;
            default:
                value = QString::fromUtf8(buffer.constData(), length);
            }
        }
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : value;
    }

    QString m_accessPath, m_shown, m_damaged;
    ImportProgress m_progress;
    MdbPtr m_mdb;
    std::vector<TablePtr> m_tables;
    qint64 m_rowsTotal = 0, m_rowsDone = 0;
    QString m_error;
};

} // namespace

bool importAccess(const QString &accessPath, const QString &sqlitePath, const ImportProgress &progress,
                  QString *error)
{
    AccessImport import(accessPath, progress);
    auto fail = [&] {
        if (error)
            *error = import.error();
        return false;
    };
    if (!import.open() || !import.readCatalogue())
        return fail();
    // The copy is written under a temporary name beside its final place and goes again unless it
    // becomes the copy.
    ImportPart part(accessPath, sqlitePath);
    if (!part.begin(error))
        return false;
    if (!import.copyInto(part.path(), sqlitePath))
        return fail();
    return part.install(error);
}

} // namespace wf
