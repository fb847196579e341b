#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <memory>

#include "core/base/datatree.h"

namespace wf {

// One write of answers into a lesson database: fields of one row (by its rowid), or of every row of
// a set (by its id, rowId < 0). Tables and fields are only those that hold answers (AnswerWriter
// refuses others), and values reach SQL only as bound parameters.
struct AnswerWrite
{
    QString file;     // the SQLite file, an absolute path
    QString table;    // "study" or "lianxi"
    qint64 rowId = -1;
    QString setId;    // when rowId < 0: every row whose id is this
    QList<QPair<QString, QString>> values; // field, value ("nin", "shuru")

    bool operator==(const AnswerWrite &) const = default;
};

// A write of the history file that the layers above make and apply (a review of a word, a
// handed-in run): `kind` says which, `data` holds its fields as the journal keeps them. The queue
// only orders, keeps and journals it; a HistoryWriteApplier stores it.
struct HistoryWrite
{
    QString kind;
    QJsonObject data;
    // Given when the write first goes into a journal: a write with it is stored at most once, even
    // when the journal is applied again (a program killed while applying it, or two applying it).
    QString once;

    bool operator==(const HistoryWrite &) const = default;
};

// One item of the write queue.
using WriteItem = std::variant<AnswerWrite, HistoryWrite>;

// How one try at a write ended.
enum class WriteOutcome {
    Stored,
    Busy,   // another program holds a lock: tried again shortly
    NoRoom, // the disk is full or cannot be written now: kept in the queue, tried again later
    Failed, // refused for good (a row that is gone, a damaged value): said and dropped
};

// Stores history writes; made, used and destroyed on the queue's worker thread.
class HistoryWriteApplier
{
public:
    virtual ~HistoryWriteApplier() = default;
    // *reason: why it was not stored; *note: news of a stored write (such as a damaged history
    // moved aside), else left empty.
    virtual WriteOutcome apply(const HistoryWrite &write, QString *reason, QString *note) = 0;
};

// What the history layer gives the queue: a check of a write read from a journal (any thread), and
// the maker of its applier (called on the worker thread).
struct HistoryWriteKinds
{
    std::function<bool(const HistoryWrite &, QString *why)> check;
    std::function<std::unique_ptr<HistoryWriteApplier>()> makeApplier;
};

// Stores answers, reviews and runs without the interface ever waiting on a database: writes are
// queued in the order given and applied one by one on a worker thread with connections of its own
// (one per file). A write that meets a lock held by another program (SQLite busy or locked) is tried
// again until the lock goes; one that meets a full disk stays queued and is tried again now and then;
// nothing is dropped or reordered. Other failures (a row that is gone, a file that may not be
// written) are reported through problem() and the write is dropped.
//
// When the program ends with writes still waiting, finish() gives them a while, then keeps the rest
// in a journal in the data tree; resumeJournal() at the next start of either program queues the
// journal's writes first and removes the journal once they are stored. The journal names the lesson
// databases only as the tree's word or practice database, never by a path; it is read as a regular
// file only, refused (and left as it is) over JournalCap bytes or when any line of it is not a write
// of this queue, and applied in parts of JournalBatch writes, so that it is never held whole.
class AnswerWriter : public QObject
{
    Q_OBJECT
public:
    // How long the end of the program waits for waiting writes before it keeps them in the journal.
    static constexpr int CloseWaitMs = 4000;
    // How long a write may wait before waitingChanged(true) says so.
    static constexpr int WaitingAfterMs = 300;
    // The largest journal that is applied, and how many of its writes are read at a time.
    static constexpr qint64 JournalCap = 16 * 1024 * 1024;
    static constexpr int JournalBatch = 500;

    // `tree`: the data tree whose journal this writer keeps.
    explicit AnswerWriter(DataTree tree, QObject *parent = nullptr);
    // Waits for the waiting writes up to CloseWaitMs (unless finish() already waited, or only
    // writes of the journal are left, which are kept there already), then keeps the rest in the
    // journal.
    ~AnswerWriter() override;

    QString journalPath() const { return m_tree.answerJournal(); }
    // Whether the table and field names may be written.
    static bool isAnswerTable(const QString &table);
    static bool isAnswerField(const QString &field);

    // How history writes are checked and stored; set before the first history write and before
    // resumeJournal(). Without it, history writes are refused and a journal holding any is refused.
    void setHistoryKinds(HistoryWriteKinds kinds);

    // Queues a write; false (nothing queued) when its table or a field is not one of answers, or
    // when the writer has finished.
    bool enqueue(AnswerWrite write, QString *error = nullptr);
    // Queues a history write behind every write queued before; its ticket (never 0) names it in
    // historyWriteDone(). 0 with *error when the writer has finished or knows no history kinds.
    quint64 enqueueHistory(HistoryWrite write, QString *error = nullptr);

    // The answer writes not yet stored, in order (the one being applied first); writes of a journal
    // not read yet are not among them.
    QList<AnswerWrite> pending() const;
    // Every write not yet stored that is in memory, in order (after an end that could not keep them
    // in the journal: exactly what is lost).
    QList<WriteItem> pendingItems() const;
    // Every write not yet stored, with those of the journal not read yet.
    int pendingCount() const;
    bool isWaiting() const { return m_waiting; }
    // Why the head of the queue cannot be written for now (a full disk); empty while it can.
    QString noRoomReason() const;

    // Queues the journal's writes ahead of everything; the journal is removed once they are all
    // applied. No journal: true. A journal that cannot be read, is over the cap or holds anything
    // but this queue's writes stays as it is and the call fails saying why.
    bool resumeJournal(QString *error = nullptr);

    // Ends the writer: waits for the waiting writes up to `waitMs` on the event loop (without
    // blocking it), then stops the worker and keeps what is left in the journal. `done` gets an
    // empty text, or exactly what could not be kept and why.
    void finish(int waitMs, std::function<void(const QString &problem)> done);

signals:
    // true: a write has waited longer than a moment (another program holds a lock, or the disk is
    // full); false: every waiting write is stored (or failed).
    void waitingChanged(bool waiting);
    // A write that cannot be stored, with the file and SQLite's reason; also said once when the
    // disk is full (the writes stay queued then).
    void problem(const QString &message);
    // A history write is done: stored, or dropped with `message` (a stored one may carry news in
    // `message` too, such as where a damaged history was moved).
    void historyWriteDone(quint64 ticket, bool stored, const QString &message);
    // Every queued write is done.
    void drained();

private:
    struct Queued
    {
        WriteItem item;
        quint64 ticket = 0; // history writes
    };
    // The journal this writer applies: read in parts from `offset`; removed when all is stored and
    // it is still the file that was read.
    struct Claim
    {
        bool active = false;
        qint64 offset = 0, size = 0;
        qint64 modified = 0;      // ms since the epoch
        QByteArray hash;
        int unread = 0;           // writes after `offset`
        bool oldForm = false;     // a whole-document journal of earlier versions: read at once
        bool touched = false;     // some of its writes are stored
    };
    void run();
    // Said once while the head write waits for room on a full disk (m_mutex held).
    void sayNoRoom(const QString &file, const QString &why);
    // The head write is stored or failed for good: it leaves the queue (m_mutex held).
    void headDone(quint64 ticket, WriteOutcome outcome, const QString &file, const QString &reason, const QString &note);
    // Stops the worker; the writes left stay in m_queue.
    void stopWorker();
    bool keepInJournal(QString *error);
    // The queued writes as journal lines: those read from the journal, the others; what cannot be
    // named there; how many answers and other writes (m_mutex held).
    struct QueuedLines
    {
        QByteArray journalPart, fresh;
        QStringList unnamed;
        int answers = 0, others = 0;
    };
    QueuedLines queuedLines() const;
    // Reads the next part of the claimed journal to the head of the queue (m_mutex held).
    void readNextPart();
    void journalApplied();
    void noteProgress(const QString &message, quint64 ticket, bool stored, const QString &historyMessage);

    DataTree m_tree;
    HistoryWriteKinds m_kinds;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    int m_fromJournal = 0;  // how many writes at the head of the queue came from the journal
    Claim m_claim;
    quint64 m_nextTicket = 1;
    QString m_noRoom;       // why the head write cannot be written now
    bool m_stop = false;
    bool m_finished = false;
    bool m_waiting = false;
    bool m_waited = false;  // finish() gave the writes their time
    QTimer m_waitingTimer;
    std::thread m_worker;
};

} // namespace wf
