#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

#include "core/exercise/exercisecodes.h"
#include "core/exercise/scoring.h"

class QSqlQuery;

namespace wf {

// One question of a handed-in run, as the results window lists it, with the question's clip.
struct HistoryAnswer
{
    QString prompt;      // timu
    QString rightAnswer; // daan
    QString given;       // nin: the learner's answer
    QString verdict;     // shuru: "正确", "错误" or "?" (not answered)
    QString sound, start, end;
};

// One handed-in run of an exercise.
struct HistoryRun
{
    using Kind = ExerciseKind;
    qint64 id = 0;           // given by the store
    QDateTime finished;      // UTC
    QString courseKey, courseName;
    Kind kind = Kind::Choice;
    std::optional<Direction> direction; // for Choice and Game; none for Dictation
    int questions = 0, right = 0, wrong = 0, unanswered = 0, score = 0;
    QList<HistoryAnswer> answers; // in the order of the set; empty when read back as a summary

    // The exercise as a learner names it, such as "看词义选单词", "听写单词" or "无敌枪手·中选日".
    QString kindTitle() const;
};

// A question answered wrong in several runs of a course.
struct MissedWord
{
    QString prompt, rightAnswer;
    int count = 0;
    QString sound, start, end; // the clip of its latest run
};

// The run a results window is about to show: counts and score as the window computes them, and
// the set's records read back through a data source of their own. False with *error when the set
// cannot be read.
bool captureRun(const ScoredSet &set, int right, int wrong, HistoryRun *run, QString *error);

// The learner's handed-in runs, kept in an SQLite file of its own (data/history.sqlite), apart
// from the lesson databases that existing data trees share. The file is made on first use; a run
// is stored in one transaction, so a failed write leaves no part of it.
class HistoryStore
{
public:
    explicit HistoryStore(QString path);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    QString path() const { return m_path; }

    // Stores the run with its answers; sets run->id. False with *error when nothing was stored.
    bool append(HistoryRun *run, QString *error);
    // The runs of a course without their answers, newest first; at most `limit` (0: all).
    std::optional<QList<HistoryRun>> runs(const QString &courseKey, int limit, QString *error);
    // The questions of a course answered wrong most often, most often first (then latest first).
    std::optional<QList<MissedWord>> mostMissed(const QString &courseKey, int limit, QString *error);

private:
    bool open(QString *error);
    // Runs a read of the history into *q; false with *error when it cannot be run.
    bool select(QSqlQuery *q, const QString &sql, const QVariantList &params, QString *error);

    QString m_path;
    QString m_connection;
    bool m_ready = false;
};

// Runs as a table for spreadsheet programs: UTF-8 with a byte order mark, comma separated, CRLF.
QByteArray runsAsCsv(const QList<HistoryRun> &runs);

} // namespace wf
