/*
 * Saves answers and history entries on a background thread, so callers need not wait for a locked
 * database. Writes go through one queue in order; run() takes the head off only once it is stored
 * or refused, and tries it again while the file is busy or the disk is full. m_mutex guards the
 * queue and the journal claim, and signals are sent on to the object's own thread. What is left at
 * the end goes to a journal, which resumeJournal() feeds back in parts. Call setHistoryKinds()
 * before queueing or resuming history entries, and resumeJournal() before the first new write.
 */
#include "core/db/answerwriter.h"
#include "core/db/sqlitefile.h"
#include "core/db/lessonschema.h"
#include "core/base/atomicfile.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"
#include "core/import/legacyimport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include <sqlite3.h>

namespace wf {
namespace {

// A writer that meets a lock waits this long inside SQLite, then this long between its tries; a
// full disk is tried again after a longer while.
constexpr int BusyTimeoutMs = 100;
constexpr auto RetryDelay = std::chrono::milliseconds(250);
constexpr auto NoRoomDelay = std::chrono::milliseconds(2000);

// The first line of a journal; every further line is one write.
const char JournalHeader[] = "{\"journal\":\"wordfern-writes\",\"version\":2}";

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"'); // only names of the fixed lists come here
}

QString storeFailed(const QString &file, const QString &reason)
{
    return QStringLiteral("答案未能保存到 %1：%2").arg(QDir::toNativeSeparators(file), reason);
}

QString journalShown(const DataTree &tree)
{
    return QDir::toNativeSeparators(tree.answerJournal());
}

// Makes paths comparable without needing the file to exist; canonicalFilePath() would give an
// empty string for a missing file.
QString sameFile(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The tree's two databases by what they are, with the imported copy that stands for an Access file.
struct NamedDatabase
{
    const char *name;
    QString (DataTree::*path)() const;
};
// These names are written into journals, so renaming one would make journals already on disk
// unreadable.
constexpr NamedDatabase NamedDatabases[] = {{"words", &DataTree::wordDatabase}, {"practice", &DataTree::practiceDatabase}};

// How a journal names a lesson file: {"db": "words"} or {"db": "practice", "copy": true}; false
// when it is neither of the tree's databases.
bool nameDatabase(const DataTree &tree, const QString &file, QJsonObject *o)
{
    // The journal gets a name instead of a path, so it still fits after the data folder has been
    // moved.
    const QString target = sameFile(file);
    for (const NamedDatabase &d : NamedDatabases) {
        const QString path = (tree.*d.path)();
        if (sameFile(path) == target) {
            o->insert(QStringLiteral("db"), QLatin1String(d.name));
            return true;
        }
        if (sameFile(importedCopyPath(path)) == target) {
            o->insert(QStringLiteral("db"), QLatin1String(d.name));
            o->insert(QStringLiteral("copy"), true);
            return true;
        }
    }
    return false;
}

// The reverse of nameDatabase(). A missing "copy" reads as false, and since only the listed names
// lead to a path, a journal line cannot direct a write to any other file.
std::optional<QString> namedDatabase(const DataTree &tree, const QJsonObject &o)
{
    const QString name = o.value(QStringLiteral("db")).toString();
    for (const NamedDatabase &d : NamedDatabases) {
        if (name == QLatin1String(d.name)) {
            const QString path = (tree.*d.path)();
            return sameFile(o.value(QStringLiteral("copy")).toBool() ? importedCopyPath(path) : path);
        }
    }
    return std::nullopt;
}

// A journal line of a write; false with *why when it cannot be written as one.
bool journalLine(const DataTree &tree, const WriteItem &item, QByteArray *line, QString *why)
{
    QJsonObject o;
    if (const auto *w = std::get_if<AnswerWrite>(&item)) {
        o.insert(QStringLiteral("write"), QStringLiteral("answer"));
        if (!nameDatabase(tree, w->file, &o))
            return fail(why, QStringLiteral("%1 不是数据文件夹的词库或练习库").arg(QDir::toNativeSeparators(w->file)));
        o.insert(QStringLiteral("table"), w->table);
        // A negative rowId means that the write addresses a whole set by its id.
        if (w->rowId >= 0)
            o.insert(QStringLiteral("rowid"), w->rowId);
        else
            o.insert(QStringLiteral("set"), w->setId);
        QJsonArray values;
        // An array of pairs keeps the order of the fields; a JSON object would sort them by name.
        for (const auto &v : w->values)
            values.append(QJsonArray{v.first, v.second});
        o.insert(QStringLiteral("values"), values);
    } else {
        const auto &h = std::get<HistoryWrite>(item);
        o.insert(QStringLiteral("write"), h.kind);
        // An entry without an id gets a fresh one, so every history line in a journal carries one.
        o.insert(QStringLiteral("once"), h.once.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : h.once);
        o.insert(QStringLiteral("data"), h.data);
    }
    *line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    return true;
}

// A rowid as JSON keeps it: a whole number from 0 to 2^53.
std::optional<qint64> rowIdOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // JSON numbers are doubles, and above 2^53 not every whole number has its own double. The
    // negated test also refuses NaN, and the floor() test refuses a value such as 12.5, so the
    // cast below is exact.
    if (!(d >= 0 && d <= 9007199254740992.0) || std::floor(d) != d)
        return std::nullopt;
    return qint64(d);
}

// Expects w->table to be set. Table and field names are held against the same lists as in
// enqueue(), because applyAnswer() puts them into the SQL text. When a line has both a row number
// and a set, the row number wins.
bool readValues(const QJsonObject &o, AnswerWrite *w, QString *why)
{
    if (!AnswerWriter::isAnswerTable(w->table))
        return fail(why, QStringLiteral("表名“%1”无效").arg(w->table));
    if (o.contains(QStringLiteral("rowid"))) {
        const std::optional<qint64> rowId = rowIdOf(o.value(QStringLiteral("rowid")));
        if (!rowId)
            return fail(why, QStringLiteral("记录号无效"));
        w->rowId = *rowId;
    } else if (o.value(QStringLiteral("set")).isString()) {
        w->setId = o.value(QStringLiteral("set")).toString();
    } else {
        return fail(why, QStringLiteral("缺少记录号"));
    }
    if (!o.value(QStringLiteral("values")).isArray())
        return fail(why, QStringLiteral("缺少答案"));
    for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray()) {
        // Something that is not an array becomes an empty one here, so the size test refuses it
        // too.
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2 || !AnswerWriter::isAnswerField(pair[0].toString()) || !pair[1].isString())
            return fail(why, QStringLiteral("字段“%1”无效").arg(pair[0].toString()));
        w->values.append({pair[0].toString(), pair[1].toString()});
    }
    if (w->values.isEmpty())
        return fail(why, QStringLiteral("缺少答案"));
    return true;
}

// One line of a journal.
std::optional<WriteItem> parseLine(const DataTree &tree, const HistoryWriteKinds &kinds, const QByteArray &line,
                                   QString *why)
{
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        fail(why, parsed.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        fail(why, QStringLiteral("一行不是一次写入"));
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    const QString kind = o.value(QStringLiteral("write")).toString();
    if (kind == QLatin1String("answer")) {
        AnswerWrite w;
        const std::optional<QString> file = namedDatabase(tree, o);
        if (!file) {
            fail(why, QStringLiteral("数据库“%1”不是词库或练习库").arg(o.value(QStringLiteral("db")).toString()));
            return std::nullopt;
        }
        w.file = *file;
        w.table = o.value(QStringLiteral("table")).toString();
        if (!readValues(o, &w, why))
            return std::nullopt;
        return WriteItem(w);
    }
    // Every kind other than "answer" is history and is judged by kinds.check; without that
    // function the line is refused, and with it the whole journal.
    HistoryWrite h{kind, o.value(QStringLiteral("data")).toObject(), o.value(QStringLiteral("once")).toString()};
    if (kind.isEmpty() || !o.value(QStringLiteral("data")).isObject() || !kinds.check) {
        fail(why, QStringLiteral("写入“%1”无法识别").arg(kind));
        return std::nullopt;
    }
    if (!kinds.check(h, why))
        return std::nullopt;
    return WriteItem(h);
}

// A journal of earlier versions: one document {"answers": [...]} naming files relative to the
// root. Only the tree's two databases are taken, never another file, even one inside the tree.
std::optional<QList<WriteItem>> parseOldForm(const DataTree &tree, const QJsonObject &doc, QString *why)
{
    if (!doc.value(QStringLiteral("answers")).isArray()) {
        fail(why, QStringLiteral("内容不是答案日志的形式"));
        return std::nullopt;
    }
    QList<WriteItem> writes;
    for (const QJsonValue &item : doc.value(QStringLiteral("answers")).toArray()) {
        if (!item.isObject()) {
            fail(why, QStringLiteral("内容不是答案日志的形式"));
            return std::nullopt;
        }
        const QJsonObject o = item.toObject();
        const QString relative = QDir::cleanPath(o.value(QStringLiteral("file")).toString());
        AnswerWrite w;
        for (const NamedDatabase &d : NamedDatabases) {
            // The old form has no mark for an imported copy, so only the two databases themselves
            // are matched.
            const QString path = (tree.*d.path)();
            if (!relative.isEmpty() && !QDir::isAbsolutePath(relative) && sameFile(tree.path(relative)) == sameFile(path))
                w.file = sameFile(path);
        }
        if (w.file.isEmpty()) {
            fail(why, QStringLiteral("文件“%1”不在数据文件夹中，或不是它的词库或练习库").arg(relative));
            return std::nullopt;
        }
        w.table = o.value(QStringLiteral("table")).toString();
        if (!readValues(o, &w, why))
            return std::nullopt;
        writes.append(w);
    }
    return writes;
}

// A journal being read: opened as a regular file only, at most JournalCap bytes.
struct JournalFile
{
    QFile file;
    bool oldForm = false;
    QString error;
    // Tells a journal that does not exist, which is normal, from one that cannot be read.
    bool missing = false;

    bool open(const DataTree &tree)
    {
        const QString shown = journalShown(tree);
        QString why;
        if (!openRegularFile(tree.answerJournal(), &file, &why, &missing)) {
            error = QStringLiteral("答案日志 %1 无法读取，原样保留：%2").arg(shown, why);
            return false;
        }
        if (file.size() > AnswerWriter::JournalCap) {
            error = QStringLiteral("答案日志 %1 有 %2 MB，超过 %3 MB 的上限，没有应用，原样保留。")
                        .arg(shown)
                        .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                        .arg(AnswerWriter::JournalCap / (1024 * 1024));
            return false;
        }
        // An old journal may be one very long line, so no more than the header could need is read.
        const QByteArray first = file.readLine(4096);
        oldForm = first.trimmed() != JournalHeader;
        // Leaves the position where the writes begin: after the header line, or at 0 for the old
        // form, which is parsed as a whole.
        file.seek(oldForm ? 0 : first.size());
        return true;
    }
};

} // namespace

AnswerWriter::AnswerWriter(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
    // The timer turns "something is queued" into "waiting" only after WaitingAfterMs, so writes
    // that finish quickly cause no signal.
    m_waitingTimer.setSingleShot(true);
    m_waitingTimer.setInterval(WaitingAfterMs);
    connect(&m_waitingTimer, &QTimer::timeout, this, [this] {
        if (pendingCount() == 0)
            return;
        if (!m_waiting) {
            m_waiting = true;
            emit waitingChanged(true);
        }
    });
    // Started last, when the members run() works with have been constructed.
    m_worker = std::thread([this] { run(); });
}

AnswerWriter::~AnswerWriter()
{
    // Nothing is left to do when finish() has completed.
    if (!m_finished) {
        // Writes of the journal are kept there already; new ones get their time.
        std::unique_lock lock(m_mutex);
        // Waits only when there are writes beyond the journal's part, and not after finish() has
        // already granted a wait. headDone() wakes this when the queue becomes empty.
        if (!m_waited && int(m_queue.size()) > m_fromJournal)
            m_wake.wait_for(lock, std::chrono::milliseconds(CloseWaitMs), [this] { return m_queue.empty(); });
        // stopWorker() takes the same mutex and run() needs it to end, so joining with the lock
        // held would hang.
        lock.unlock();
        stopWorker();
        QString problem;
        // Nobody may be connected to the signals any longer, so the problem is printed.
        if (!keepInJournal(&problem))
            printError(problem);
    }
}

bool AnswerWriter::isAnswerTable(const QString &table)
{
    // Together with isAnswerField() this limits the names that reach the SQL text, where they
    // cannot be bound as values.
    return table == lessontable::Study || table == lessontable::Practice;
}

bool AnswerWriter::isAnswerField(const QString &field)
{
    return field == lessoncolumn::Nin || field == lessoncolumn::Shuru;
}

void AnswerWriter::setHistoryKinds(HistoryWriteKinds kinds)
{
    std::lock_guard lock(m_mutex);
    // run() builds its applier once, at the first history entry; kinds set after that no longer
    // replace it.
    m_kinds = std::move(kinds);
}

bool AnswerWriter::enqueue(AnswerWrite write, QString *error)
{
    if (!isAnswerTable(write.table))
        return fail(error, QStringLiteral("表 %1 不保存答案，答案未能保存。").arg(write.table));
    for (const auto &v : write.values) {
        if (!isAnswerField(v.first))
            return fail(error, QStringLiteral("表 %1 没有字段 %2，答案未能保存。").arg(write.table, v.first));
    }
    {
        std::lock_guard lock(m_mutex);
        // Tested under the lock that stopWorker() sets it with: a write accepted here is either
        // handled by run() or found by keepInJournal().
        if (m_stop)
            return fail(error, storeFailed(write.file, QStringLiteral("程序正在退出")));
        // Ticket 0 means that nobody waits for this one write: its failure is told by problem(),
        // not by historyWriteDone().
        m_queue.push_back({std::move(write), 0});
    }
    m_wake.notify_all();
    // Timers may only be started from their own thread and m_waiting has no lock, so this must be
    // called on the object's thread.
    if (!m_waiting && !m_waitingTimer.isActive())
        m_waitingTimer.start();
    return true;
}

quint64 AnswerWriter::enqueueHistory(HistoryWrite write, QString *error)
{
    quint64 ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            fail(error, QStringLiteral("练习历史未能保存：程序正在退出"));
            return 0;
        }
        // Refused at once, since run() could do nothing with the entry.
        if (!m_kinds.makeApplier) {
            fail(error, QStringLiteral("练习历史未能保存：不知道如何写入“%1”").arg(write.kind));
            return 0;
        }
        ticket = m_nextTicket++;
        m_queue.push_back({std::move(write), ticket});
    }
    m_wake.notify_all();
    if (!m_waiting && !m_waitingTimer.isActive())
        m_waitingTimer.start();
    return ticket;
}

QList<AnswerWrite> AnswerWriter::pending() const
{
    std::lock_guard lock(m_mutex);
    QList<AnswerWrite> answers;
    for (const Queued &q : m_queue) {
        if (const auto *w = std::get_if<AnswerWrite>(&q.item))
            answers.append(*w);
    }
    return answers;
}

QList<WriteItem> AnswerWriter::pendingItems() const
{
    std::lock_guard lock(m_mutex);
    QList<WriteItem> items;
    for (const Queued &q : m_queue)
        items.append(q.item);
    return items;
}

int AnswerWriter::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    // Journal lines still in the file count too: 50 queued and 120 unread give 170.
    return int(m_queue.size()) + (m_claim.active ? m_claim.unread : 0);
}

QString AnswerWriter::noRoomReason() const
{
    std::lock_guard lock(m_mutex);
    return m_noRoom;
}

namespace {

using Connections = std::map<QString, std::unique_ptr<SqliteFile>>;

// Stores one answer write through the worker's connection to its file (opened on first use).
WriteOutcome applyAnswer(Connections &connections, const AnswerWrite &w, QString *reason)
{
    // Looking up a new file makes an empty entry, which is filled just below. References into a
    // std::map stay valid when other entries are added.
    std::unique_ptr<SqliteFile> &db = connections[w.file];
    if (!db) {
        db = std::make_unique<SqliteFile>();
        if (!db->open(w.file, false, BusyTimeoutMs)) {
            *reason = db->message();
            // Forgetting the entry lets the next write to this file try to open it again. `db`
            // refers to the erased entry, so it must not be used after this.
            connections.erase(w.file);
            return WriteOutcome::Failed;
        }
        // As the data sources write: a WAL file is synced at checkpoints, not at every write.
        db->exec("PRAGMA synchronous=NORMAL");
    }
    // Both lists grow in step, and the row or set id is added last, to match the order of the
    // question marks.
    QStringList sets, values;
    for (const auto &v : w.values) {
        sets << quoted(v.first) + QStringLiteral(" = ?");
        values << v.second;
    }
    // A row's number is bound as text: compared with the rowid, it is taken as the number.
    values << (w.rowId >= 0 ? QString::number(w.rowId) : w.setId);
    // Two fields and a row number give UPDATE "t" SET "a" = ?, "b" = ? WHERE rowid = ? with three
    // bound values.
    const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                               .arg(quoted(w.table), sets.join(QStringLiteral(", ")),
                                    w.rowId >= 0 ? QStringLiteral("rowid") : quoted(lessoncolumn::SetId))
                               .toUtf8();
    if (db->exec(sql, values)) {
        // A row number must hit exactly one row. A write to a set may change several rows or none
        // and counts as stored either way.
        if (w.rowId >= 0 && db->changes() != 1) {
            *reason = QStringLiteral("记录已不在数据库中");
            return WriteOutcome::Failed;
        }
        return WriteOutcome::Stored;
    }
    *reason = db->message();
    const int primary = db->failure();
    // Another connection holds a lock, which passes, so run() keeps the write and tries again.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return WriteOutcome::Busy;
    // A full disk: the write waits for room, and goes to the journal at the end if it gets none.
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
        // The same connection is used for the next try, so no transaction may stay open on it.
        db->rollBack();
        return WriteOutcome::NoRoom;
    }
    return WriteOutcome::Failed;
}

} // namespace

void AnswerWriter::run()
{
    // The connections and the applier live on this thread only and need no lock.
    Connections connections;
    std::unique_ptr<HistoryWriteApplier> history;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            break;
        // Copied, not removed: while it is being written the head still counts as pending, and it
        // is still there to be tried again.
        const Queued head = m_queue.front();
        const HistoryWriteKinds kinds = m_kinds;
        // Unlocked during the disk work, so enqueue() and the other callers are not held up by a
        // slow write.
        lock.unlock();
        QString reason, note;
        WriteOutcome outcome = WriteOutcome::Failed;
        QString file;
        if (const auto *w = std::get_if<AnswerWrite>(&head.item)) {
            file = w->file;
            outcome = applyAnswer(connections, *w, &reason);
        } else {
            if (!history && kinds.makeApplier)
                history = kinds.makeApplier();
            if (history)
                outcome = history->apply(std::get<HistoryWrite>(head.item), &reason, &note);
            else
                reason = QStringLiteral("不知道如何写入练习历史");
        }
        lock.lock();
        // The head stays in place, so later writes wait behind it and the order is kept, also
        // between different files.
        if (outcome == WriteOutcome::Busy || outcome == WriteOutcome::NoRoom) {
            // Another program holds a lock, or the disk is full: the same write again after a while.
            if (outcome == WriteOutcome::NoRoom && m_noRoom.isEmpty())
                sayNoRoom(file, reason);
            // Only m_stop ends this wait early; a newly queued write wakes the thread, but the
            // condition sends it back to waiting.
            m_wake.wait_for(lock, outcome == WriteOutcome::Busy ? RetryDelay : NoRoomDelay, [this] { return m_stop; });
            continue;
        }
        headDone(head.ticket, outcome, file, reason, note);
    }
    lock.unlock();
    // Released here so that both end on the thread that used them, before stopWorker() returns
    // from its join.
    history.reset();
    connections.clear();
}

void AnswerWriter::sayNoRoom(const QString &file, const QString &why)
{
    const QString reason = QStringLiteral("磁盘已满或无法写入（%1）").arg(why);
    // Stays set until headDone() clears it, so a shortage is reported once and not at every try.
    // The caller holds the lock.
    m_noRoom = reason;
    const QString message = file.isEmpty()
        ? QStringLiteral("练习历史暂时无法写入：%1。复习和成绩留在队列中，有空间后再保存；"
                         "程序结束时仍未保存的写入答案日志。").arg(reason)
        : QStringLiteral("答案暂时无法保存到 %1：%2。答案留在队列中，有空间后再保存；"
                         "程序结束时仍未保存的写入答案日志。").arg(QDir::toNativeSeparators(file), reason);
    // Queued, so the receivers run on the object's thread and without m_mutex, which
    // pendingCount() and others would lock again.
    QMetaObject::invokeMethod(this, [this, message] { emit problem(message); }, Qt::QueuedConnection);
}

void AnswerWriter::headDone(quint64 ticket, WriteOutcome outcome, const QString &file, const QString &reason,
                            const QString &note)
{
    // Runs on the worker with the lock held. Any finished write, stored or refused, ends a
    // shortage.
    m_noRoom.clear();
    m_queue.pop_front();
    // From here on the file holds a write that is done with, so keepInJournal() can no longer
    // leave it unchanged.
    if (m_fromJournal > 0)
        m_claim.touched = true;
    // The journal's writes stand at the front, so this counts them down. At 0 the next part is
    // read, or the file is removed when none is left. With 3 from the journal and 2 new ones
    // queued, the third removal brings the next part in ahead of the 2.
    if (m_fromJournal > 0 && --m_fromJournal == 0 && m_claim.active) {
        if (m_claim.unread > 0)
            readNextPart();
        else
            journalApplied();
    }
    // Looked at only now, because readNextPart() may have filled the queue again.
    const bool empty = m_queue.empty();
    if (empty)
        m_wake.notify_all(); // a destructor may wait for the queue to empty
    QString message;
    // Answers from enqueue() have ticket 0 as well and are reported here; a history write with a
    // ticket gets its reason through historyWriteDone().
    if (outcome == WriteOutcome::Failed && ticket == 0) // a write of a journal: said here
        message = file.isEmpty() ? reason : storeFailed(file, reason);
    noteProgress(message, ticket, outcome == WriteOutcome::Stored, outcome == WriteOutcome::Stored ? note : reason);
    if (!empty && !m_waiting) {
        // Progress: the next write gets its own moment before it counts as waiting.
        QMetaObject::invokeMethod(this, [this] {
            // Tested again on the object's thread, since the queue may have emptied before this
            // call runs.
            if (!m_waiting && pendingCount() > 0)
                m_waitingTimer.start();
        }, Qt::QueuedConnection);
    }
}

void AnswerWriter::noteProgress(const QString &message, quint64 ticket, bool stored, const QString &historyMessage)
{
    // Runs later on the object's thread, which alone touches the timer and m_waiting.
    QMetaObject::invokeMethod(this, [this, message, ticket, stored, historyMessage] {
        if (!message.isEmpty())
            emit problem(message);
        if (ticket != 0)
            emit historyWriteDone(ticket, stored, historyMessage);
        // Asks for the count as it is now: writes queued in the meantime hold back drained(), and
        // the last of them will send it.
        if (pendingCount() > 0)
            return;
        m_waitingTimer.stop();
        if (m_waiting) {
            m_waiting = false;
            emit waitingChanged(false);
        }
        emit drained();
    }, Qt::QueuedConnection);
}

void AnswerWriter::stopWorker()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so run() cannot miss it between testing its condition and falling
        // asleep.
        m_stop = true;
    }
    m_wake.notify_all();
    // A second call finds nothing to join.
    if (m_worker.joinable())
        m_worker.join();
}

namespace {

// Reads up to `limit` writes from the file's position; *count: how many lines were read.
bool readLines(const DataTree &tree, const HistoryWriteKinds &kinds, QFile &file, int limit, QList<WriteItem> *out,
               QString *why, QCryptographicHash *hash = nullptr)
{
    int line = 0;
    // With a negative limit the lines are only checked up to the end and none is kept. Blank lines
    // are passed over and do not count towards the limit.
    while (!file.atEnd() && (limit < 0 || out->size() < limit)) {
        const QByteArray bytes = file.readLine();
        if (hash)
            hash->addData(bytes);
        ++line;
        if (bytes.trimmed().isEmpty())
            continue;
        const std::optional<WriteItem> item = parseLine(tree, kinds, bytes, why);
        if (!item)
            return false;
        if (limit >= 0)
            out->append(*item);
    }
    return true;
}

QByteArray fileHash(QFile &file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes from the start wherever the position was and leaves it at the end, so resumeJournal()
    // notes its offset before calling this.
    file.seek(0);
    hash.addData(&file);
    return hash.result();
}

} // namespace

bool AnswerWriter::resumeJournal(QString *error)
{
    JournalFile journal;
    // A tree without a journal is the usual case and a success.
    if (!journal.open(m_tree))
        return journal.missing || fail(error, journal.error);
    const QString shown = journalShown(m_tree);
    auto damaged = [&](const QString &why) {
        return fail(error, QStringLiteral("答案日志 %1 已损坏，没有应用，原样保留：%2").arg(shown, why));
    };
    // Copied under the lock, so the journal can be checked without holding it.
    HistoryWriteKinds kinds;
    {
        std::lock_guard lock(m_mutex);
        kinds = m_kinds;
    }
    QList<WriteItem> first;
    Claim claim;
    // Size, time, offset and hash are kept to tell later whether the file on disk is still the one
    // read here.
    claim.size = journal.file.size();
    claim.modified = QFileInfo(journalPath()).lastModified().toMSecsSinceEpoch();
    QString why;
    if (journal.oldForm) {
        // Earlier versions wrote one document; it is under the cap, so it is read whole.
        QJsonParseError parsed;
        const QJsonDocument doc = QJsonDocument::fromJson(journal.file.readAll(), &parsed);
        if (parsed.error != QJsonParseError::NoError)
            return damaged(parsed.errorString());
        if (!doc.isObject())
            return damaged(QStringLiteral("内容不是答案日志的形式"));
        const std::optional<QList<WriteItem>> writes = parseOldForm(m_tree, doc.object(), &why);
        if (!writes)
            return damaged(why);
        first = *writes;
        claim.oldForm = true;
        // An old journal is queued whole, so nothing of it is left to read.
        claim.offset = claim.size;
    } else {
        // Every line is checked before any is applied; only the first part is kept in memory.
        if (!readLines(m_tree, kinds, journal.file, JournalBatch, &first, &why))
            return damaged(why);
        // readNextPart() goes on from this byte.
        claim.offset = journal.file.pos();
        QList<WriteItem> none;
        qint64 rest = 0;
        while (!journal.file.atEnd()) {
            const QByteArray bytes = journal.file.readLine();
            if (bytes.trimmed().isEmpty())
                continue;
            // These lines are parsed and dropped, so damage in the very last one still refuses the
            // journal before anything is applied.
            if (!parseLine(m_tree, kinds, bytes, &why))
                return damaged(why);
            ++rest;
        }
        // Counts writes, not blank lines. If JournalBatch were 100, a journal of 250 writes would
        // queue 100 and leave 150 here.
        claim.unread = int(rest);
    }
    claim.hash = fileHash(journal.file);
    claim.active = true;
    {
        std::lock_guard lock(m_mutex);
        // The journal's writes are older and have to go first, so they are not taken once
        // something is queued.
        if (!m_queue.empty() || m_stop)
            return fail(error, QStringLiteral("答案日志 %1 没有应用：已有答案在保存中。").arg(shown));
        m_claim = claim;
        if (first.isEmpty() && claim.unread == 0) {
            // A journal without any write is removed at once; the lock this call needs is held
            // here.
            journalApplied();
            return true;
        }
        for (const WriteItem &item : first)
            m_queue.push_back({item, 0});
        // Tells headDone() and queuedLines() how many writes at the front came from the journal.
        m_fromJournal = int(first.size());
    }
    m_wake.notify_all();
    m_waitingTimer.start();
    return true;
}

void AnswerWriter::readNextPart()
{
    // Another program may have replaced the journal meanwhile: then it is theirs and stays.
    JournalFile journal;
    // Runs on the worker with the lock held, once the part before is done. Size and time are a
    // quick test; the hash is compared only before the file is removed.
    const QFileInfo info(journalPath());
    if (!journal.open(m_tree) || journal.oldForm || journal.file.size() != m_claim.size
        || info.lastModified().toMSecsSinceEpoch() != m_claim.modified || !journal.file.seek(m_claim.offset)) {
        // Giving up the claim leaves the file and its unread writes in place; they no longer count
        // as pending.
        m_claim = {};
        return;
    }
    QList<WriteItem> part;
    QString why;
    if (!readLines(m_tree, m_kinds, journal.file, JournalBatch, &part, &why)) {
        m_claim = {};
        return;
    }
    m_claim.offset = journal.file.pos();
    // Goes on with the count above: 150 unread become 50 after a part of 100, then 0.
    m_claim.unread = std::max(0, m_claim.unread - int(part.size()));
    // Pushing to the front in reverse keeps the file's order: for a, b, c the queue gets c, b, a
    // and reads a, b, c, ahead of newer writes.
    for (auto it = part.crbegin(); it != part.crend(); ++it)
        m_queue.push_front({*it, 0});
    m_fromJournal = int(part.size());
    // Only blank lines were left, so no headDone() would come to end the journal.
    if (part.isEmpty())
        journalApplied();
}

void AnswerWriter::journalApplied()
{
    // A program that ended meanwhile may have kept newer answers there: those stay.
    QFile journal;
    QString why;
    // The size is compared first, which spares the hashing when it already differs. Only a file
    // with the very content that was read may be removed.
    if (openRegularFile(journalPath(), &journal, &why) && journal.size() == m_claim.size
        && fileHash(journal) == m_claim.hash) {
        // Windows may refuse to remove a file that is still open.
        journal.close();
        QFile::remove(journalPath());
    }
    // Dropped in either case: a file that was replaced is no longer this writer's to finish.
    m_claim = {};
}

void AnswerWriter::finish(int waitMs, std::function<void(const QString &)> done)
{
    // Carries both the signal connection and the timer below, so deleting it cancels whichever did
    // not fire.
    auto *context = new QObject(this);
    auto complete = [this, context, done = std::move(done)] {
        // Deletion comes only later from the event loop, so the second trigger may still arrive;
        // it ends here.
        if (m_finished)
            return;
        m_finished = true;
        context->deleteLater();
        // The worker has to be stopped first; otherwise it could store a write that is being put
        // in the journal as well.
        stopWorker();
        QString problem;
        keepInJournal(&problem);
        // An empty text means that nothing was lost: each write was handled or is in the journal.
        done(problem);
    };
    m_waited = true;
    // With nothing pending, `done` is called before finish() returns.
    if (pendingCount() == 0)
        return complete();
    connect(this, &AnswerWriter::drained, context, complete);
    QTimer::singleShot(waitMs, context, complete);
}

AnswerWriter::QueuedLines AnswerWriter::queuedLines() const
{
    QueuedLines out;
    // Called with the lock held. The two parts are kept separate because the unread rest of the
    // journal belongs between them.
    const size_t journalPart = size_t(std::max(0, m_fromJournal));
    for (size_t i = 0; i < m_queue.size(); ++i) {
        const Queued &q = m_queue[i];
        QByteArray line;
        QString why;
        if (journalLine(m_tree, q.item, &line, &why))
            (i < journalPart ? out.journalPart : out.fresh) += line;
        else
            out.unnamed << why;
        (std::holds_alternative<AnswerWrite>(q.item) ? out.answers : out.others) += 1;
    }
    return out;
}

namespace {

QByteArray withNewline(QByteArray bytes)
{
    // A last line without its end would otherwise run together with the first line added after it.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    return bytes;
}

// A journal this writer does not apply (another program's, or one refused at the start): its
// writes when it has this form, which then stay ahead of the new ones; any other is moved aside
// whole (*movedAside: where), never overwritten.
QByteArray keptJournal(const DataTree &tree, const QString &path, bool opened, bool missing, QString *movedAside)
{
    JournalFile other;
    // open() has already moved past the header, so this returns the writes alone and the header is
    // not doubled.
    if (opened && other.open(tree) && !other.oldForm)
        return withNewline(other.file.readAll());
    // Also taken for a file that exists but could not be opened; only a missing one needs no
    // moving.
    if (opened || !missing) {
        const QString base = path + QStringLiteral(".kept-") + QDate::currentDate().toString(Qt::ISODate);
        QString target = base;
        // Looks for a free name, base, then base-2, base-3, so a journal set aside earlier the
        // same day is kept.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = base + QLatin1Char('-') + QString::number(n);
        if (QFile::rename(path, target))
            *movedAside = target;
    }
    return {};
}

QString journalLost(int answers, int others, int unread, const QString &path, const QString &reason)
{
    // Names only the kinds that are really lost, so an answer-only loss does not speak of reviews.
    QStringList lost;
    if (answers > 0)
        lost << QStringLiteral("%1 个答案").arg(answers);
    if (others > 0)
        lost << QStringLiteral("%1 次复习或成绩").arg(others);
    QString said = QStringLiteral("%1没有保存，也无法写入答案日志 %2：%3")
                       .arg(lost.join(QStringLiteral("、")), QDir::toNativeSeparators(path), reason);
    if (unread > 0)
        said += QStringLiteral("（答案日志中另有 %1 次写入仍留在原日志中）").arg(unread);
    return said;
}

} // namespace

bool AnswerWriter::keepInJournal(QString *error)
{
    std::lock_guard lock(m_mutex);
    // The worker must have ended before this. An empty queue is not enough to leave early: lines
    // of the journal may still be unread.
    if (m_queue.empty() && !(m_claim.active && m_claim.unread > 0))
        return true;
    const QString path = journalPath();
    const QueuedLines lines = queuedLines();

    // The journal's writes not read yet follow its part read into the queue.
    QByteArray content = QByteArray(JournalHeader) + '\n';
    QFile existing;
    QString why;
    bool missing = false;
    const bool opened = openRegularFile(path, &existing, &why, &missing);
    // Whether the file is still the one resumeJournal() claimed; if not, it is treated as someone
    // else's.
    const bool ours = m_claim.active && opened && existing.size() == m_claim.size
                      && QFileInfo(path).lastModified().toMSecsSinceEpoch() == m_claim.modified;
    QString movedAside;
    int unread = 0;
    // A write that cannot be put on a line also rules out this shortcut, so that it is reported at
    // the end.
    if (ours && !m_claim.touched && lines.fresh.isEmpty() && lines.unnamed.isEmpty()) {
        // Nothing of it stored and nothing new: the journal stays byte for byte.
        m_queue.clear();
        m_fromJournal = 0;
        m_claim = {};
        return true;
    }
    if (ours) {
        // Writes done with are left out and the order stays oldest first. With 2 left of the part
        // read, 150 unread and 3 new ones, the new journal has 155 lines.
        existing.seek(m_claim.offset);
        content += lines.journalPart + withNewline(existing.readAll());
        unread = m_claim.unread;
    } else {
        existing.close();
        // Another program's writes go first, then what is left of this writer's own journal part.
        content += keptJournal(m_tree, path, opened, missing, &movedAside) + lines.journalPart;
    }
    content += lines.fresh;
    QString reason;
    // On failure the queue and the claim stay as they are, and the message counts what could not
    // be kept.
    if (!replaceFileContent(path, content, &reason))
        return fail(error, journalLost(lines.answers, lines.others, unread, path, reason));
    if (!movedAside.isEmpty())
        printError(QStringLiteral("无法应用的答案日志已改名为 %1 留存。").arg(QDir::toNativeSeparators(movedAside)));
    // Emptied so that a later call does not write the same lines again.
    m_queue.clear();
    m_fromJournal = 0;
    m_claim = {};
    // The other lines have been written by now; false here concerns only the writes that could not
    // be expressed as a line.
    if (!lines.unnamed.isEmpty())
        return fail(error, QStringLiteral("%1 次写入无法记入答案日志：%2").arg(lines.unnamed.size()).arg(lines.unnamed.first()));
    return true;
}

} // namespace wf
