/*
 * Turns the counts of an exercise into a score, and reads or clears the answers behind it. The
 * arithmetic is free functions without state, while ScoreSheet works on one set: open() must come
 * first, since rows() and reset() take table, ids and writer from the set it keeps. Both let an
 * explicit list of row ids take precedence over the set id. Where the set has a writer, its queued
 * answers are laid over the rows read from the database.
 */
#include "core/exercise/scoring.h"
#include "core/db/lessonschema.h"
#include "core/db/answerwriter.h"
#include "core/base/errors.h"

#include <QFileInfo>

namespace wf {

int scoreValue(int right, int wrong)
{
    // With nothing answered the divisor becomes 1, so the score is 0 / 1 = 0 and not a division by
    // zero.
    const int answered = qMax(right + wrong, 1);
    // Exact integer rounding of right * 100 / answered, halves to even.
    const long long num = 100LL * right;
    long long q = num / answered;
    // The rest is doubled to compare it with one half without fractions. 1 right of 8 gives 12
    // rest 4, a tie with an even 12, which stays; 3 of 8 gives 37 rest 4, a tie with an odd 37,
    // which becomes 38.
    const long long twiceRest = 2 * (num % answered);
    if (twiceRest > answered || (twiceRest == answered && q % 2 != 0))
        ++q;
    return int(q);
}

int notAnswered(int count, int right, int wrong)
{
    return qMax(count - right - wrong, 0);
}

QString shownAnswer(ExerciseKind kind, const QString &nin)
{
    return kind == ExerciseKind::Dictation && nin.endsWith(QLatin1Char('.')) ? nin.chopped(1) : nin;
}

bool ScoreSheet::open(const ScoredSet &set, QString *error)
{
    m_set = set;
    // Set even when the database is already open, because a new set in the same file may bring
    // another writer.
    m_db.setAnswerWriter(set.writer);
    if (m_db.isOpen() && m_db.path() == set.databasePath)
        return true;
    return m_db.open(set.databasePath, {}, error);
}

bool ScoreSheet::rows(bool wrongOnly, QList<ResultRow> *out, QString *error)
{
    out->clear();
    // Answers still waiting in the writer's queue count as stored: the rows are read with them, and
    // the wrong ones are picked afterwards.
    QList<AnswerWrite> waiting;
    if (m_set.writer) {
        for (const AnswerWrite &w : m_set.writer->pending()) {
            if (w.file == m_db.workingFile() && w.table == m_set.table)
                waiting << w;
        }
    }
    // The wrong-only query sees stored verdicts alone, so it serves only while nothing is queued.
    // Otherwise the whole set is read and filtered below, once the queued verdicts are in place.
    const bool ok = !m_set.rowIds.empty()           ? m_db.rowsQuery(m_set.table, m_set.rowIds, error)
        : wrongOnly && waiting.isEmpty() ? m_db.wrongQuery(m_set.table, m_set.setId, error)
                                         : m_db.setQuery(m_set.table, m_set.setId, error);
    if (!ok)
        return false;
    for (m_db.moveFirst(); !m_db.atEnd(); m_db.moveNext()) {
        ResultRow r{m_db.field(columnName(StudyColumn::Timu)), m_db.field(columnName(StudyColumn::Daan)),
                    m_db.field(lessoncolumn::Nin), m_db.field(lessoncolumn::Shuru),
                    m_db.field(columnName(StudyColumn::Sound)), m_db.field(columnName(StudyColumn::Start)),
                    m_db.field(columnName(StudyColumn::End))};
        const qint64 rowId = m_db.rowIdAt(m_db.position());
        for (const AnswerWrite &w : waiting) {
            // A write with a row id touches that row; a negative id, as reset() queues it, touches
            // every row of its set. Where several match, the last one in the list wins.
            if (w.rowId >= 0 ? w.rowId != rowId : w.setId != m_set.setId)
                continue;
            for (const auto &v : w.values)
                (v.first == lessoncolumn::Nin ? r.nin : r.shuru) = v.second;
        }
        if (!wrongOnly || r.shuru == verdictWrong())
            out->append(r);
    }
    return true;
}

bool ScoreSheet::reset(QString *error)
{
    const QList<QPair<QString, QString>> unanswered{{lessoncolumn::Shuru, noVerdict()},
                                                    {lessoncolumn::Nin, notAnswered()}};
    // Once the reset goes to the queue, true means queued and not yet stored.
    if (m_set.writer && m_db.isOpen() && !m_db.isReadOnly()) {
        if (m_set.rowIds.empty())
            return m_set.writer->enqueue({m_db.workingFile(), m_set.table, -1, m_set.setId, unanswered}, error);
        for (qint64 rowId : m_set.rowIds) {
            if (!m_set.writer->enqueue({m_db.workingFile(), m_set.table, rowId, m_set.setId, unanswered}, error))
                return false;
        }
        return true;
    }
    if (!(m_set.rowIds.empty() ? m_db.setQuery(m_set.table, m_set.setId, error)
                               : m_db.rowsQuery(m_set.table, m_set.rowIds, error)))
        return false;
    int failed = 0;
    QString firstError;
    for (m_db.moveFirst(); !m_db.atEnd(); m_db.moveNext()) {
        // Only the first failure's reason is kept; later ones are just counted.
        if (!m_db.store(unanswered, failed == 0 ? &firstError : nullptr))
            ++failed;
    }
    if (failed)
        return fail(error, QStringLiteral("有 %1 条记录的答案未能清除：%2").arg(failed).arg(firstError));
    return true;
}

} // namespace wf
