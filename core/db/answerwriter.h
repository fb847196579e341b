#pragma once
#include <QByteArray>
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

// Stores answers without the interface ever waiting on the database: writes are queued in the
// order given and applied one by one on a worker thread with connections of its own (one per file).
// A write that meets a lock held by another program (SQLite busy or locked) is tried again until
// the lock goes; nothing is dropped or reordered. Other failures (a read-only file, a full disk, a
// row that is gone) are reported through writeFailed() and the write is dropped.
//
// When the program ends with writes still waiting, finish() gives them a while, then keeps the rest
// in a journal in the data tree; resumeJournal() at the next start queues the journal's writes
// first and removes the journal once they are stored.
class AnswerWriter : public QObject
{
    Q_OBJECT
public:
    // How long the end of the program waits for waiting writes before it keeps them in the journal.
    static constexpr int CloseWaitMs = 4000;
    // How long a write may wait before waitingChanged(true) says so.
    static constexpr int WaitingAfterMs = 300;

    // `tree`: the data tree whose journal this writer keeps (files are named relative to its root
    // there).
    explicit AnswerWriter(DataTree tree, QObject *parent = nullptr);
    // Waits for the waiting writes up to CloseWaitMs (unless finish() already waited, or only
    // writes of the journal are left, which are kept there already), then keeps the rest in the
    // journal.
    ~AnswerWriter() override;

    QString journalPath() const { return m_tree.answerJournal(); }
    // Whether the table and field names may be written.
    static bool isAnswerTable(const QString &table);
    static bool isAnswerField(const QString &field);

    // Queues a write; false (nothing queued) when its table or a field is not one of answers, or
    // when the writer has finished.
    bool enqueue(AnswerWrite write, QString *error = nullptr);
    // The writes not yet stored, in order (the one being applied first).
    QList<AnswerWrite> pending() const;
    int pendingCount() const;
    bool isWaiting() const { return m_waiting; }

    // Queues the journal's writes ahead of everything; the journal is removed once they are all
    // applied. No journal: true. A journal that cannot be read stays and the call fails.
    bool resumeJournal(QString *error = nullptr);

    // Ends the writer: waits for the waiting writes up to `waitMs` on the event loop (without
    // blocking it), then stops the worker and keeps what is left in the journal. `done` gets an
    // empty text, or why the answers left could not be kept.
    void finish(int waitMs, std::function<void(const QString &problem)> done);

    // Reads the tree's journal (its bytes to *content); nullopt with *error when it cannot be read
    // or names anything but the answer fields of the tree's files.
    static std::optional<QList<AnswerWrite>> readJournal(const DataTree &tree, QString *error,
                                                         QByteArray *content = nullptr);

signals:
    // true: a write has waited longer than a moment (another program holds a lock); false: every
    // waiting write is stored (or failed).
    void waitingChanged(bool waiting);
    // A write that cannot be stored, with the file and SQLite's reason.
    void writeFailed(const QString &message);
    // Every queued write is done.
    void drained();

private:
    enum class Outcome { Stored, Busy, Failed };
    void run();
    // Stops the worker; the writes left stay in m_queue.
    void stopWorker();
    bool keepInJournal(QString *error);

    DataTree m_tree;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<AnswerWrite> m_queue;
    int m_fromJournal = 0;  // how many writes at the head of the queue came from the journal
    QByteArray m_journal;   // the journal as it was read: removed once applied only while unchanged
    bool m_stop = false;
    bool m_finished = false;
    bool m_waiting = false;
    bool m_waited = false;  // finish() gave the writes their time
    QTimer m_waitingTimer;
    std::thread m_worker;
};

} // namespace wf
