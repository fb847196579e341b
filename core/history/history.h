#pragma once
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

#include "core/exercise/exercisecodes.h"
#include "core/exercise/scoring.h"
#include "core/history/historyfile.h"

class QSqlError;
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

// A word of a course answered wrong, counted over every exercise that asked it.
struct MissedWord
{
    QString word;    // the Japanese word asked
    QString meaning; // its meaning, as the latest answer that showed it had it; empty when none did
    int count = 0;
    QString sound, start, end; // the clip of its latest miss
};

// The run a results window is about to show: counts and score as the window computes them, and
// the set's records read back through a data source of their own. False with *error when the set
// cannot be read.
bool captureRun(const ScoredSet &set, int right, int wrong, HistoryRun *run, QString *error);

// The learner's handed-in runs, kept in an SQLite file of its own (data/history.sqlite), apart
// from the lesson databases that existing data trees share. The file is made on first use; a run
// is stored in one transaction, so a failed write leaves no part of it.
//
// A file SQLite finds damaged (not a database, or corrupt) is not written to again: a store moves
// it aside, beside itself and renamed with the date (history.sqlite.damaged-2026-12-15, then -2,
// -3 ... so that an earlier one is never replaced), together with its journal, and starts a new
// history that takes the run. A history that is only locked or on a full disk stays where it is.
class HistoryStore
{
public:
    // `busyTimeoutMs`: how long a write waits for another program's lock before it fails.
    // `Access::Read`: a store that only reads an existing file, making and changing nothing (the
    // history window's worker, beside the connection that writes); it stores no run.
    enum class Access { ReadWrite, Read };
    explicit HistoryStore(QString path, int busyTimeoutMs = 5000, Access access = Access::ReadWrite);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    QString path() const { return m_file.path(); }

    // Stores the run with its answers; sets run->id. False with *error when nothing was stored.
    // When the history was damaged and moved aside, *setAsideAs is where the old file is now (also
    // when the new history then failed too). A hand-in with no answer given is no run: nothing is
    // stored, the file is not touched, and the result is true with run->id 0.
    // `once`: the journal's name of the write; a run appended once under it is not appended again
    // (true, run->id 0).
    bool append(HistoryRun *run, QString *error, QString *setAsideAs = nullptr, const QString &once = {});
    // Why the last append failed.
    HistoryFile::Failure lastFailure() const { return m_file.lastFailure(); }
    const HistoryFile &file() const { return m_file; }
    // The runs of a course without their answers, newest first; at most `limit` (0: all). Runs
    // without any answer (kept by earlier versions) are left out.
    std::optional<QList<HistoryRun>> runs(const QString &courseKey, int limit, QString *error);
    // The words of a course answered wrong most often, most often first (then latest first); a word
    // missed in several exercises or directions is one entry.
    std::optional<QList<MissedWord>> mostMissed(const QString &courseKey, int limit, QString *error);

private:
    bool open(QString *error);
    bool write(HistoryRun *run, QSqlError *problem, const QString &once);
    // Runs a read of the history into *q; false with *error when it cannot be run.
    bool select(QSqlQuery *q, const QString &sql, const QVariantList &params, QString *error);

    HistoryFile m_file;
    Access m_access;
};

// A run as the write queue and its journal keep it, and back: nullopt with *why when the fields
// are not those of a run.
QJsonObject runToJson(const HistoryRun &run);
std::optional<HistoryRun> runFromJson(const QJsonObject &o, QString *why);

// Runs as a table for spreadsheet programs: UTF-8 with a byte order mark, comma separated, CRLF.
// One line of a table for a spreadsheet: fields comma separated, quoted where they hold a comma, a
// quote or a line end, ended by CRLF.
QString csvLine(const QStringList &fields);
QByteArray runsAsCsv(const QList<HistoryRun> &runs);
// One run in the same form: its line of the run table, an empty line, then its answers as a table
// of their own (题目, 正确答案, 您的答案, 结果), in the order of the set.
QByteArray runAsCsv(const HistoryRun &run);

} // namespace wf
