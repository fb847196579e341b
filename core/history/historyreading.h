#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include "core/history/history.h"

namespace wf {

// What the history window shows of one course: every handed-in run (newest first) and the words
// missed most often. `problem` says why they could not be read (what could not be read is empty).
struct CourseHistory
{
    QString courseKey;
    QList<HistoryRun> runs;
    QList<MissedWord> missed;
    QString problem;
};

// Reads a course's history on a worker thread, through a connection of its own that only reads
// (a history of 100,000 runs takes a few hundred milliseconds), so that the window opening it
// stays responsive. read() comes on the thread of this object. One reading at a time: a course
// asked for while another is read is read next, and only the last one asked for is reported.
class HistoryReading : public QObject
{
    Q_OBJECT
public:
    explicit HistoryReading(QString historyFile, QObject *parent = nullptr);
    ~HistoryReading() override; // waits for a reading under way

    void start(const QString &courseKey, int missedWords);
    bool running() const { return m_thread != nullptr; }

    // On the calling thread: what start() reads.
    static CourseHistory readNow(const QString &historyFile, const QString &courseKey, int missedWords);

signals:
    void read(const CourseHistory &history);

private:
    void finished(const CourseHistory &history);

    QString m_file;
    QThread *m_thread = nullptr;
    QString m_nextKey; // asked for while a reading ran
    int m_nextMissed = 0;
    bool m_again = false;
};

} // namespace wf
