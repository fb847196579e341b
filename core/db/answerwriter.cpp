#include "core/db/answerwriter.h"
#include "core/base/atomicfile.h"
#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <chrono>
#include <cstdio>
#include <map>

#include <sqlite3.h>

namespace wf {
namespace {

// A writer that meets a lock waits this long inside SQLite, then this long between its tries.
constexpr int BusyTimeoutMs = 100;
constexpr auto RetryDelay = std::chrono::milliseconds(250);

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"'); // only names of the fixed lists come here
}

QString storeFailed(const QString &file, const QString &reason)
{
    return QStringLiteral("答案未能保存到 %1：%2").arg(QDir::toNativeSeparators(file), reason);
}

} // namespace

AnswerWriter::AnswerWriter(DataTree tree, QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
{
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
    m_worker = std::thread([this] { run(); });
}

AnswerWriter::~AnswerWriter()
{
    if (!m_finished) {
        // Writes of the journal are kept there already; new ones get their time.
        std::unique_lock lock(m_mutex);
        if (!m_waited && int(m_queue.size()) > m_fromJournal)
            m_wake.wait_for(lock, std::chrono::milliseconds(CloseWaitMs), [this] { return m_queue.empty(); });
        lock.unlock();
        stopWorker();
        QString problem;
        if (!keepInJournal(&problem))
            std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
}

bool AnswerWriter::isAnswerTable(const QString &table)
{
    return table == QLatin1String("study") || table == QLatin1String("lianxi");
}

bool AnswerWriter::isAnswerField(const QString &field)
{
    return field == QLatin1String("nin") || field == QLatin1String("shuru");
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
        if (m_stop)
            return fail(error, storeFailed(write.file, QStringLiteral("程序正在退出")));
        m_queue.push_back(std::move(write));
    }
    m_wake.notify_all();
    if (!m_waiting && !m_waitingTimer.isActive())
        m_waitingTimer.start();
    return true;
}

QList<AnswerWrite> AnswerWriter::pending() const
{
    std::lock_guard lock(m_mutex);
    return QList<AnswerWrite>(m_queue.begin(), m_queue.end());
}

int AnswerWriter::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

void AnswerWriter::run()
{
    std::map<QString, sqlite3 *> connections;
    auto apply = [&connections](const AnswerWrite &w, QString *reason) {
        sqlite3 *&db = connections[w.file];
        if (!db) {
            const int opened = sqlite3_open_v2(QFile::encodeName(w.file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            if (opened != SQLITE_OK) {
                *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(opened));
                sqlite3_close(db);
                connections.erase(w.file);
                return Outcome::Failed;
            }
            sqlite3_busy_timeout(db, BusyTimeoutMs);
            // As the data sources write: a WAL file is synced at checkpoints, not at every write.
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        QStringList sets;
        for (const auto &v : w.values)
            sets << quoted(v.first) + QStringLiteral(" = ?");
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                   .arg(quoted(w.table), sets.join(QStringLiteral(", ")),
                                        w.rowId >= 0 ? QStringLiteral("rowid") : quoted(QStringLiteral("id")))
                                   .toUtf8();
        sqlite3_stmt *statement = nullptr;
        int status = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
        std::vector<QByteArray> texts;
        texts.reserve(size_t(w.values.size()) + 1);
        int index = 1;
        for (const auto &v : w.values) {
            texts.push_back(v.second.toUtf8());
            if (status == SQLITE_OK)
                status = sqlite3_bind_text(statement, index++, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
        if (status == SQLITE_OK) {
            if (w.rowId >= 0) {
                status = sqlite3_bind_int64(statement, index, w.rowId);
            } else {
                texts.push_back(w.setId.toUtf8());
                status = sqlite3_bind_text(statement, index, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
            }
        }
        if (status == SQLITE_OK)
            status = sqlite3_step(statement);
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        if (status == SQLITE_DONE) {
            if (w.rowId >= 0 && sqlite3_changes(db) != 1) {
                *reason = QStringLiteral("记录已不在数据库中");
                return Outcome::Failed;
            }
            return Outcome::Stored;
        }
        const int primary = status & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Outcome::Busy : Outcome::Failed;
    };

    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            break;
        const AnswerWrite write = m_queue.front();
        lock.unlock();
        QString reason;
        const Outcome outcome = apply(write, &reason);
        lock.lock();
        if (outcome == Outcome::Busy) {
            // Another program holds a lock: the same write again after a while.
            m_wake.wait_for(lock, RetryDelay, [this] { return m_stop; });
            continue;
        }
        m_queue.pop_front();
        if (m_fromJournal > 0 && --m_fromJournal == 0) {
            // A program that ended meanwhile may have kept newer answers there: those stay.
            QFile journal(journalPath());
            if (journal.open(QIODevice::ReadOnly) && journal.readAll() == m_journal) {
                journal.close();
                journal.remove();
            }
            m_journal.clear();
        }
        const bool empty = m_queue.empty();
        if (empty)
            m_wake.notify_all(); // a destructor may wait for the queue to empty
        const QString message = outcome == Outcome::Failed ? storeFailed(write.file, reason) : QString();
        QMetaObject::invokeMethod(this, [this, message] {
            if (!message.isEmpty())
                emit writeFailed(message);
            if (pendingCount() > 0)
                return;
            m_waitingTimer.stop();
            if (m_waiting) {
                m_waiting = false;
                emit waitingChanged(false);
            }
            emit drained();
        }, Qt::QueuedConnection);
        if (!empty && !m_waiting) {
            // Progress: the next write gets its own moment before it counts as waiting.
            QMetaObject::invokeMethod(this, [this] {
                if (!m_waiting && pendingCount() > 0)
                    m_waitingTimer.start();
            }, Qt::QueuedConnection);
        }
    }
    lock.unlock();
    for (auto &c : connections)
        sqlite3_close(c.second);
}

void AnswerWriter::stopWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool AnswerWriter::resumeJournal(QString *error)
{
    if (!QFileInfo::exists(journalPath()))
        return true;
    QByteArray content;
    const std::optional<QList<AnswerWrite>> writes = readJournal(m_tree, error, &content);
    if (!writes)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty() || m_stop)
            return fail(error, QStringLiteral("答案日志 %1 没有应用：已有答案在保存中。").arg(QDir::toNativeSeparators(journalPath())));
        if (writes->isEmpty()) {
            QFile::remove(journalPath());
            return true;
        }
        m_queue.assign(writes->begin(), writes->end());
        m_fromJournal = int(writes->size());
        m_journal = content;
    }
    m_wake.notify_all();
    m_waitingTimer.start();
    return true;
}

void AnswerWriter::finish(int waitMs, std::function<void(const QString &)> done)
{
    auto *context = new QObject(this);
    auto complete = [this, context, done = std::move(done)] {
        if (m_finished)
            return;
        m_finished = true;
        context->deleteLater();
        stopWorker();
        QString problem;
        keepInJournal(&problem);
        done(problem);
    };
    m_waited = true;
    if (pendingCount() == 0)
        return complete();
    connect(this, &AnswerWriter::drained, context, complete);
    QTimer::singleShot(waitMs, context, complete);
}

bool AnswerWriter::keepInJournal(QString *error)
{
    QJsonArray list;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return true;
        const QDir root(QFileInfo(m_tree.root()).absoluteFilePath());
        for (const AnswerWrite &w : m_queue) {
            QJsonArray values;
            for (const auto &v : w.values)
                values.append(QJsonArray{v.first, v.second});
            QJsonObject o{{QStringLiteral("file"), root.relativeFilePath(w.file)},
                          {QStringLiteral("table"), w.table},
                          {QStringLiteral("values"), values}};
            if (w.rowId >= 0)
                o.insert(QStringLiteral("rowid"), w.rowId);
            else
                o.insert(QStringLiteral("set"), w.setId);
            list.append(o);
        }
    }
    QString reason;
    if (!replaceFileContent(journalPath(), QJsonDocument(QJsonObject{{QStringLiteral("answers"), list}}).toJson(), &reason))
        return fail(error, QStringLiteral("%1 个答案没有保存：%2").arg(list.size()).arg(reason));
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_fromJournal = 0;
    m_journal.clear();
    return true;
}

std::optional<QList<AnswerWrite>> AnswerWriter::readJournal(const DataTree &tree, QString *error, QByteArray *content)
{
    const QString root = tree.root();
    const QString path = tree.answerJournal();
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("答案日志 %1 无法读取：%2").arg(shown, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (content)
        *content = bytes;
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parsed);
    auto damaged = [&](const QString &why) {
        fail(error, QStringLiteral("答案日志 %1 已损坏：%2").arg(shown, why));
        return std::nullopt;
    };
    if (parsed.error != QJsonParseError::NoError)
        return damaged(parsed.errorString());
    QList<AnswerWrite> writes;
    for (const QJsonValue &item : doc.object().value(QStringLiteral("answers")).toArray()) {
        const QJsonObject o = item.toObject();
        AnswerWrite w;
        const QString relative = QDir::cleanPath(o.value(QStringLiteral("file")).toString());
        // Only files of this tree: nothing absolute, nothing above the root.
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
            || relative.startsWith(QLatin1String("../")))
            return damaged(QStringLiteral("文件“%1”不在数据文件夹中").arg(relative));
        w.file = QFileInfo(QDir(root).filePath(relative)).absoluteFilePath();
        w.table = o.value(QStringLiteral("table")).toString();
        if (!isAnswerTable(w.table))
            return damaged(QStringLiteral("表名“%1”无效").arg(w.table));
        if (o.contains(QStringLiteral("rowid")))
            w.rowId = qint64(o.value(QStringLiteral("rowid")).toDouble(-1));
        else
            w.setId = o.value(QStringLiteral("set")).toString();
        if (o.contains(QStringLiteral("rowid")) && w.rowId < 0)
            return damaged(QStringLiteral("记录号无效"));
        for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray()) {
            const QJsonArray pair = v.toArray();
            if (pair.size() != 2 || !isAnswerField(pair[0].toString()))
                return damaged(QStringLiteral("字段“%1”无效").arg(pair[0].toString()));
            w.values.append({pair[0].toString(), pair[1].toString()});
        }
        if (w.values.isEmpty())
            return damaged(QStringLiteral("缺少答案"));
        writes.append(w);
    }
    return writes;
}

} // namespace wf
