#pragma once
#include <QString>

#include "core/db/answerwriter.h"
#include "core/history/history.h"
#include "core/history/shadowingattempts.h"
#include "core/review/reviewlog.h"

namespace wf {

// The writes of the history file that go through the write queue, so that the interface never
// waits on the history: the review of a graded answer (and its taking back) and a handed-in run. Both programs give the
// queue these kinds, so that either applies a journal the other left.
HistoryWrite reviewWrite(const Review &review);
HistoryWrite runWrite(const HistoryRun &run);
// A shadowing attempt's figure and recording.
HistoryWrite shadowingWrite(const ShadowingAttempt &attempt);
// Takes back a review written before it (its answer was taken back).
HistoryWrite reviewTakeBackWrite(const Review &review);

// Checks these writes and stores them in the history file at `historyPath` (on the queue's worker
// thread, waiting at most a moment for another program's lock each try). A damaged history is
// moved aside and a new one takes the write, which is then stored with the news of where the old
// file went.
HistoryWriteKinds historyWriteKinds(const QString &historyPath);

// Writes that could not be kept, as a table for the learner to save elsewhere (UTF-8 with a byte
// order mark, comma separated, CRLF): one line an answer or review, a run with a line for each of its
// answers: 类型, 课程或文件, 单词或记录, 时间(UTC), 内容.
QByteArray writesAsCsv(const QList<WriteItem> &writes);

} // namespace wf
