#pragma once
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "core/import/sqliteconnection.h"
#include "core/import/legacyimport.h"


namespace wf {

class SqliteStatement;

class AnswerWriter;

// One data source on a lesson database file (word database: tables study and kecheng; practice
// database: table lianxi). Every value is text; a database null reads as empty text. Set ids and
// idd values reach SQL only as bound parameters. A query reads its rows into memory; the cursor
// moves over them; a store writes one row (its own short transaction; queued on an AnswerWriter
// when one is set) and keeps the in-memory row in step. Opened files use WAL and a busy timeout,
// so both programs can work on one file at the same time.
class LessonDb : public QObject
{
    Q_OBJECT
public:
    explicit LessonDb(QObject *parent = nullptr);
    ~LessonDb() override;

    // Points the source at a database file (SQLite, or a legacy Access file worked on through its
    // imported copy); the former file is closed.
    bool open(const QString &path, const ImportProgress &progress = {}, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }      // the path given to open()
    // The file or its folder cannot be written: rows are read, every store fails.
    bool isReadOnly() const { return m_readOnly; }
    // For a legacy Access file imported with doubts (now or before), the message that names them
    // (importDoubtsMessage); empty otherwise.
    QString importDoubts() const { return m_importDoubts; }

    // All rows of `table` whose id equals setId (setquery).
    bool setQuery(const QString &table, const QString &setId, QString *error = nullptr);
    // Like setQuery, only rows whose shuru is "错误" (wrongquery).
    bool wrongQuery(const QString &table, const QString &setId, QString *error = nullptr);
    // The rows of `table` with these row ids, in the order given (ids not found are left out): a
    // run made of rows of several sets.
    bool rowsQuery(const QString &table, const std::vector<qint64> &ids, QString *error = nullptr);
    // All rows of kecheng whose id equals listId ("1" or "2") (coursequery).
    bool courseQuery(const QString &listId, QString *error = nullptr);
    // Reads that leave the cursor, its rows and the bound displays as they are; they fail when the
    // table or a column cannot be read.
    // The row ids of the rows setQuery would give, in its order.
    bool readSetRowIds(const QString &table, const QString &setId, std::vector<qint64> *ids,
                       QString *error = nullptr);
    // The named columns of the rows with these ids, handed to `row` with each row's id, in any order
    // (values[i] is columns[i]).
    bool readRows(const QString &table, const std::vector<qint64> &ids, const QStringList &columns,
                  const std::function<void(qint64 id, const QString *values)> &row, QString *error = nullptr);

    // Whether the database has this table; none (with *error) when it cannot tell.
    std::optional<bool> tableExists(const QString &table, QString *error = nullptr);

    bool atEnd() const { return m_pos >= int(m_rows.size()); }
    void moveFirst();
    void moveNext();
    void moveLast();
    int rowCount() const { return int(m_rows.size()); }
    int position() const { return m_pos; } // 0-based; rowCount() when at the end
    void moveTo(int index);                // 0-based; out of range puts the cursor at the end
    // Places the cursor on the first row whose idd equals the text; false (cursor at the end) if none.
    bool iddFind(const QString &idd);
    // Places the cursor on the row with this row id; false (cursor at the end) if none.
    bool rowIdFind(qint64 rowId);

    // The text of a field of the current row; empty at the end, for a null or an unknown field.
    QString field(const QString &name) const;
    // The text of a field of row `index` (0-based) of the current result.
    QString fieldAt(int index, const QString &name) const;
    QStringList columns() const { return m_columns; }

    // Writes fields of the current row in one row update and keeps the in-memory row in step. Fails
    // when there is no current row, a field is unknown or the write fails. With an answer writer
    // the update is queued on it and the call returns at once (the in-memory row shows the values
    // already); a later failure comes from the writer.
    bool store(const QList<QPair<QString, QString>> &values, QString *error = nullptr);
    // Stores go through `writer` (null: each store writes at once on this connection).
    void setAnswerWriter(AnswerWriter *writer) { m_writer = writer; }
    // The SQLite file worked on (the imported copy for an Access file), absolute; empty when closed.
    QString workingFile() const { return m_workingFile; }
    // The rowid of row `index` (0-based) of the current result; -1 out of range.
    qint64 rowIdAt(int index) const { return index >= 0 && index < rowCount() ? m_rowIds[size_t(index)] : -1; }

    // A bound display: `show` gets the field of the current row now and after every cursor move and
    // query, for as long as `owner` lives (or until unbind).
    void bind(QObject *owner, const QString &field, std::function<void(const QString &)> show);
    void unbind(QObject *owner);

private:
    bool tryOpen(const QString &file, SqliteOpenMode mode, QString *error);
    // Whether the table exists; nullopt when the database cannot tell.
    std::optional<bool> hasTable(const QString &table, QString *error);
    // Checks the names for a read of `columns` of `table`; their quoted forms go to *quotedColumns.
    bool readable(const QString &table, const QStringList &columns, QStringList *quotedColumns, QString *error);
    bool runQuery(const QString &table, const QString &where, const QVariantList &params, QString *error);
    // Runs a read on the open connection, handing every row to `row`; false with SQLite's reason
    // (naming the file and `what` was read) when a step fails.
    bool stepRead(const QString &what, const QString &sql, const QVariantList &params,
                  const std::function<void(const SqliteStatement &)> &row, QString *error) const;
    void notify();

    struct Binding
    {
        QPointer<QObject> owner;
        QString field;
        std::function<void(const QString &)> show;
    };

    QString m_connection;
    QString m_path;
    QString m_workingFile;
    AnswerWriter *m_writer = nullptr;
    QString m_table;
    bool m_readOnly = false;
    // Why the last open() did not open the database (the import's or SQLite's reason): what a
    // read of a database that is not open says.
    QString m_whyNotOpen;
    QString m_importDoubts;
    QStringList m_columns;
    std::vector<qint64> m_rowIds;
    std::vector<QStringList> m_rows;
    int m_pos = 0;
    QList<Binding> m_bindings;
};

} // namespace wf
