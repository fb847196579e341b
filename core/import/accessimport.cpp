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
//
// The format has no checksums, so a damaged file is found by what it states of itself: the
// catalogue table's definition states its row count, and so does every table's; a catalogue row
// with a table's id (a page number) must be of a table's type and the other way round. What does
// not hold makes the import fail. Cells that cannot be real are counted as doubts (see ImportDoubt).
#include "core/import/accessimport.h"
#include "core/import/sqliteconnection.h"
#include "core/import/legacyimport.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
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

// Access holds dates from the year 100 to 9999: days since 1899-12-30 in [-657434, 2958466).
bool isDoubtfulDate(double days)
{
    return !(days >= -657434.0 && days < 2958466.0);
}

// The catalogue table: its definition is on page 2 of every Jet and ACE file.
constexpr unsigned CataloguePage = 2;
// Catalogue ids of tables are their definition's page number; other objects' ids have high bits.
constexpr quint32 TableIdMask = 0x00FFFFFF;
constexpr int CatalogueTableType = 1;
// The index type of a table's primary key.
constexpr unsigned char PrimaryKeyIndex = 1;
// Flags of system objects (mdb_is_user_table() leaves out the same).
constexpr quint32 SystemObjectFlags = 0x80000002;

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
        m_file.setFileName(m_accessPath);
        m_file.open(QIODevice::ReadOnly);
        mdb_set_bind_size(m_mdb.get(), BindSize);
        mdb_set_boolean_fmt_numbers(m_mdb.get());
        return true;
    }

    // Every user table with its columns, and the number of rows of all of them. The catalogue table
    // is read here row by row, so that rows libmdb cannot read are noticed: its definition states
    // how many there are.
    bool readCatalogue()
    {
        // libmdb's own catalogue read (mdb_read_catalog) also parses every object's properties,
        // and loops for ever on some damaged ones; the import needs none of them.
        const QString unreadable = m_damaged + QStringLiteral("（读不出表目录）。");
        MdbCatalogEntry catalogueEntry{};
        catalogueEntry.mdb = m_mdb.get();
        std::snprintf(catalogueEntry.object_name, sizeof catalogueEntry.object_name, "MSysObjects");
        catalogueEntry.object_type = MDB_TABLE;
        catalogueEntry.table_pg = CataloguePage;
        TablePtr catalogue(mdb_read_table(&catalogueEntry));
        if (!catalogue || !mdb_read_columns(catalogue.get()))
            return fail(unreadable);
        struct Field
        {
            const char *name;
            QByteArray value;
            int length = 0;
        };
        Field fields[] = {{"Id", {}}, {"Name", {}}, {"Type", {}}, {"Flags", {}}};
        for (Field &field : fields) {
            field.value.resize(BindSize + 1);
            if (mdb_bind_column_by_name(catalogue.get(), const_cast<gchar *>(field.name), field.value.data(), &field.length) < 0)
                return fail(unreadable);
        }
        const qint64 pages = QFileInfo(m_accessPath).size() / m_mdb->fmt->pg_size;
        std::vector<std::pair<QString, unsigned long>> userTables;
        std::vector<unsigned long> tablePages;
        unsigned rowsRead = 0;
        mdb_rewind_table(catalogue.get());
        while (mdb_fetch_row(catalogue.get())) {
            ++rowsRead;
            auto text = [&](const Field &f) { return QString::fromUtf8(f.value.constData(), f.length); };
            bool idOk = false, typeOk = false, flagsOk = false;
            const quint32 id = quint32(text(fields[0]).toLongLong(&idOk));
            const QString name = text(fields[1]);
            const int type = text(fields[2]).toInt(&typeOk) & 0x7F;
            const quint32 flags = quint32(fields[3].length == 0 ? 0 : text(fields[3]).toLongLong(&flagsOk));
            if (!idOk || !typeOk || (fields[3].length > 0 && !flagsOk))
                return fail(unreadable);
            // A table's id is its definition page; the id of any other object is no page number,
            // so an object whose id is a definition page is a table whatever its type says.
            const bool table = type == CatalogueTableType;
            const bool pageId = id > 0 && (id & ~TableIdMask) == 0 && qint64(id) < pages;
            if ((table && !pageId) || (!table && pageId && isDefinitionPage(id)))
                return fail(m_damaged + QStringLiteral("（表目录中的 %1 不完整）。").arg(name));
            if (!table)
                continue;
            tablePages.push_back(id);
            const bool system = name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) || (flags & SystemObjectFlags) != 0;
            if (!system)
                userTables.emplace_back(name, id);
        }
        if (rowsRead != catalogue->num_rows)
            return fail(m_damaged + QStringLiteral("（表目录应有 %1 行，只读出 %2 行）。").arg(catalogue->num_rows).arg(rowsRead));
        std::sort(tablePages.begin(), tablePages.end());
        if (std::adjacent_find(tablePages.begin(), tablePages.end()) != tablePages.end())
            return fail(m_damaged + QStringLiteral("（表目录中有两个表指向同一页）。"));
        for (const auto &[name, page] : userTables) {
            const QString cannotRead = m_damaged + QStringLiteral("（表 %1 读不出来）。").arg(name);
            auto entry = std::make_unique<MdbCatalogEntry>();
            entry->mdb = m_mdb.get();
            const QByteArray utf8 = name.toUtf8();
            std::snprintf(entry->object_name, sizeof entry->object_name, "%s", utf8.constData());
            entry->object_type = MDB_TABLE;
            entry->table_pg = page;
            TablePtr table(mdb_read_table(entry.get()));
            m_entries.push_back(std::move(entry));
            if (!table || !mdb_read_columns(table.get()))
                return fail(cannotRead);
            // The indexes follow the columns in the definition, which libmdb reads in one pass: now
            // or never. This fills table->indices; what it returns says nothing.
            mdb_read_indices(table.get());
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
            QSqlDatabase db = addSqliteConnection(connection);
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
                if (problem.isEmpty())
                    writeDoubts(db, &problem);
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
    QList<ImportDoubt> doubts() const { return m_doubts; }

private:
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }

    bool writeDoubts(QSqlDatabase &db, QString *problem)
    {
        if (m_doubts.isEmpty())
            return true;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (tbl TEXT, kind TEXT, rows INTEGER)").arg(quoted(importDoubtsTable())))
            || !q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?)").arg(quoted(importDoubtsTable())))) {
            *problem = q.lastError().text();
            return false;
        }
        for (const ImportDoubt &doubt : m_doubts) {
            q.bindValue(0, doubt.table);
            q.bindValue(1, ImportDoubt::kindName(doubt.kind));
            q.bindValue(2, doubt.rows);
            if (!q.exec()) {
                *problem = q.lastError().text();
                return false;
            }
        }
        return true;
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
        // Columns that must hold a value: those of the primary key and of indexes that require one
        // (a yes/no column always holds one).
        std::vector<bool> required(table->num_cols, false);
        if (table->indices) {
            for (unsigned i = 0; i < table->indices->len; ++i) {
                const auto *index = static_cast<const MdbIndex *>(g_ptr_array_index(table->indices, i));
                if (index->index_type != PrimaryKeyIndex && !(index->flags & MDB_IDX_REQUIRED))
                    continue;
                for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                    const int c = index->key_col_num[k] - 1;
                    if (c >= 0 && unsigned(c) < table->num_cols && columns[c]->col_type != MDB_BOOL)
                        required[c] = true;
                }
            }
        }
        mdb_rewind_table(table);
        qint64 rowsRead = 0;
        qint64 doubtfulRows[ImportDoubt::KindCount] = {};
        while (mdb_fetch_row(table)) {
            ++rowsRead;
            bool doubtful[ImportDoubt::KindCount] = {};
            for (unsigned c = 0; c < table->num_cols; ++c) {
                insert.bindValue(int(c), cellValue(columns[c], buffers[c], lengths[c], doubtful));
                doubtful[ImportDoubt::MissingKey] |= required[c] && lengths[c] == 0;
            }
            for (int kind = 0; kind < ImportDoubt::KindCount; ++kind)
                doubtfulRows[kind] += doubtful[kind] ? 1 : 0;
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
        for (ImportDoubt::Kind kind : {ImportDoubt::BadText, ImportDoubt::BadDate, ImportDoubt::TooLong, ImportDoubt::LostData,
                                       ImportDoubt::MissingKey})
            if (doubtfulRows[kind] > 0)
                m_doubts.append({tableName, kind, doubtfulRows[kind]});
        if (m_progress)
            m_progress(tableName, m_rowsDone, m_rowsTotal);
        return true;
    }

    // The value of one cell of the row just fetched, as the file comment at the top says; a value
    // that cannot be real sets doubtful[kind].
    QVariant cellValue(MdbColumn *col, const QByteArray &buffer, int length, bool *doubtful)
    {
        QVariant value;
        // The size a long value's row states; read before libmdb reads the value's own pages.
        qint64 statedSize = -1;
        if ((col->col_type == MDB_MEMO || col->col_type == MDB_OLE) && !longValueFound(col, &statedSize))
            doubtful[ImportDoubt::LostData] = true;
        if (length > 0 || col->col_type == MDB_BOOL) {
            switch (col->col_type) {
            case MDB_DATETIME: {
                // The stored double is still in the page buffer the row was read from.
                const double days = mdb_get_double(m_mdb->pg_buf, col->cur_value_start);
                doubtful[ImportDoubt::BadDate] |= isDoubtfulDate(days);
                value = jetDateText(days);
                break;
            }
            case MDB_OLE: {
                size_t size = 0;
                void *data = mdb_ole_read_full(m_mdb.get(), col, &size);
                doubtful[ImportDoubt::LostData] |= statedSize >= 0 && qint64(size) != statedSize;
                value = QString::fromLatin1(QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(size)).toHex().toUpper());
                free(data);
                break;
            }
            case MDB_BINARY:
                doubtful[ImportDoubt::TooLong] |= col->col_size > 0 && length > col->col_size;
                value = QString::fromLatin1(QByteArray(buffer.constData(), length).toHex().toUpper());
                break;
            case MDB_TEXT:
            case MDB_MEMO: {
                const QString text = QString::fromUtf8(buffer.constData(), length);
                doubtful[ImportDoubt::BadText] |= isDoubtfulText(text);
                // Jet 4 and ACE declare a text column's size in bytes of UTF-16, Jet 3 in characters.
                const int declared = IS_JET3(m_mdb.get()) ? col->col_size : col->col_size / 2;
                doubtful[ImportDoubt::TooLong] |= col->col_type == MDB_TEXT && declared > 0 && text.size() > declared;
                value = text;
                break;
            }
            default:
                value = QString::fromUtf8(buffer.constData(), length);
            }
        }
        return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : value;
    }

    // Page `page` is a table definition (its first byte is 2).
    bool isDefinitionPage(qint64 page)
    {
        char kind = 0;
        return m_file.seek(page * m_mdb->fmt->pg_size) && m_file.getChar(&kind) && kind == 0x02;
    }

    // A long text or OLE object of the row just fetched states its size in bytes (*statedSize) and,
    // when it is not stored in the row, points to its first part by page and row: that page must be
    // a long-value page ("LVAL") with that row.
    bool longValueFound(MdbColumn *col, qint64 *statedSize)
    {
        const int start = col->cur_value_start;
        if (col->cur_value_len < 12 || start < 0 || start + 12 > m_mdb->fmt->pg_size)
            return true; // empty, or nothing that points elsewhere
        const unsigned char *field = m_mdb->pg_buf + start;
        const quint32 size = (quint32(field[0]) | quint32(field[1]) << 8 | quint32(field[2]) << 16 | quint32(field[3]) << 24) & 0x3FFFFFFF;
        *statedSize = size;
        if ((field[3] & 0x80) != 0 || size == 0) // stored in the row itself
            return true;
        const quint32 pointer = quint32(field[4]) | quint32(field[5]) << 8 | quint32(field[6]) << 16 | quint32(field[7]) << 24;
        const qint64 page = pointer >> 8;
        const int row = int(pointer & 0xFF);
        QByteArray head(m_mdb->fmt->row_count_offset + 2, '\0');
        if (!m_file.isOpen() || page <= 0 || !m_file.seek(page * m_mdb->fmt->pg_size) || m_file.read(head.data(), head.size()) != head.size())
            return false;
        const int rows = uchar(head[m_mdb->fmt->row_count_offset]) | uchar(head[m_mdb->fmt->row_count_offset + 1]) << 8;
        return head[0] == 0x01 && head.mid(4, 4) == "LVAL" && row < rows;
    }

    QString m_accessPath, m_shown, m_damaged;
    QFile m_file; // the Access file, for the checks that read a page beside libmdb
    ImportProgress m_progress;
    MdbPtr m_mdb;
    std::vector<std::unique_ptr<MdbCatalogEntry>> m_entries; // the tables' catalogue entries
    std::vector<TablePtr> m_tables;
    qint64 m_rowsTotal = 0, m_rowsDone = 0;
    QList<ImportDoubt> m_doubts;
    QString m_error;
};

} // namespace

bool importAccess(const QString &accessPath, const QString &sqlitePath, const ImportProgress &progress,
                  QString *error, QList<ImportDoubt> *doubts)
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
    if (doubts)
        *doubts = import.doubts();
    return part.install(error);
}

} // namespace wf
