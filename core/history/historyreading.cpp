#include "core/history/historyreading.h"

#include <QFileInfo>

namespace wf {

HistoryReading::HistoryReading(QString historyFile, QObject *parent)
    : QObject(parent)
    , m_file(std::move(historyFile))
{
}

HistoryReading::~HistoryReading()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

CourseHistory HistoryReading::readNow(const QString &historyFile, const QString &courseKey, int missedWords)
{
    CourseHistory history;
    history.courseKey = courseKey;
    if (!QFileInfo::exists(historyFile))
        return history; // nothing handed in yet: nothing to show
    HistoryStore store(historyFile, 5000, HistoryStore::Access::Read);
    std::optional<QList<HistoryRun>> runs = store.runs(courseKey, 0, &history.problem);
    std::optional<QList<MissedWord>> missed = runs ? store.mostMissed(courseKey, missedWords, &history.problem) : std::nullopt;
    history.runs = runs.value_or(QList<HistoryRun>());
    history.missed = missed.value_or(QList<MissedWord>());
    return history;
}

void HistoryReading::start(const QString &courseKey, int missedWords)
{
    if (m_thread) {
        m_again = true;
        m_nextKey = courseKey;
        m_nextMissed = missedWords;
        return;
    }
    const QString file = m_file;
    m_thread = QThread::create([this, file, courseKey, missedWords] {
        CourseHistory history = readNow(file, courseKey, missedWords);
        // Queued to this object's thread; dropped when it is gone (it waits for this thread first).
        QMetaObject::invokeMethod(this, [this, history = std::move(history)] { finished(history); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

void HistoryReading::finished(const CourseHistory &history)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_again) { // a later course was asked for: this one is no longer wanted
        m_again = false;
        start(m_nextKey, m_nextMissed);
        return;
    }
    emit read(history);
}

} // namespace wf
