/*
 * Keeps finished exercise runs in an SQLite file and reads them back as summaries and as a ranking
 * of missed words. captureRun() fills a run from a scored set, append() stores it with its answers
 * in one transaction, and runs() and mostMissed() query the result. Runs also travel as JSON,
 * which is checked on the way back in, and leave as CSV text. Database work goes through m_file,
 * which is opened on first use, so callers need no opening step of their own.
 */
#include "core/history/history.h"
#include "core/base/errors.h"
#include "core/db/lessonschema.h"
#include "core/db/sqlitestatement.h"

#include <QJsonArray>
#include <algorithm>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace wf {
namespace {

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b". The copy is
    // needed because replace() changes its string in place.
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << csvField(f);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

namespace {

// Indexed by int(kind), so the order must follow the values of ExerciseKind. The names are in
// stored runs and in JSON, and the history queries compare with 'dictation', so renaming one would
// misread existing data.
const char *const KindNames[] = {"choice", "dictation", "game"}; // as stored

HistoryRun::Kind kindFromName(const QString &name)
{
    for (int k = 0; k < 3; ++k)
        if (name == QLatin1String(KindNames[k]))
            return HistoryRun::Kind(k);
    // A name not in the table reads as Choice, so a database row with an unknown kind is still
    // listed. runFromJson() rejects such names before it gets here.
    return HistoryRun::Kind::Choice;
}

std::optional<Direction> directionFromStored(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // Compared with the known directions instead of cast, so a stored number that is none of them
    // becomes "no direction" and not an invalid enum value.
    for (Direction d : AllDirections)
        if (value.toInt() == int(d))
            return d;
    return std::nullopt;
}

// The column order must match the fields runLine() writes.
const QString RunHeader = QStringLiteral("时间(UTC),课程,课程代号,练习,题目总数,正确,错误,未做,得分\r\n");

QString runLine(const HistoryRun &r)
{
    return csvLine({r.finished.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.courseName, r.courseKey,
                    r.kindTitle(), QString::number(r.questions), QString::number(r.right), QString::number(r.wrong),
                    QString::number(r.unanswered), QString::number(r.score)});
}

QByteArray csvFile(const QString &text)
{
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Chinese text.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace


QString HistoryRun::kindTitle() const
{
    switch (kind) {
    case Kind::Dictation:
        return QStringLiteral("听写单词");
    case Kind::Game:
        return QStringLiteral("无敌枪手·") + (direction ? directionWord(*direction) : QString());
    case Kind::Choice:
        break;
    }
    return direction ? directionTitle(*direction) : QString();
}

// The run's id is left out, since the store gives it on insertion. An absent direction is left out
// too, and runFromJson() reads the missing key as none.
QJsonObject runToJson(const HistoryRun &run)
{
    QJsonArray answers;
    for (const HistoryAnswer &a : run.answers)
        answers.append(QJsonArray{a.prompt, a.rightAnswer, a.given, a.verdict, a.sound, a.start, a.end});
    // Written in UTC with milliseconds; the database keeps whole seconds only.
    QJsonObject o{{QStringLiteral("finished"), run.finished.toUTC().toString(Qt::ISODateWithMs)},
                  {QStringLiteral("course"), run.courseKey},
                  {QStringLiteral("courseName"), run.courseName},
                  {QStringLiteral("kind"), QString::fromLatin1(KindNames[int(run.kind)])},
                  {QStringLiteral("questions"), run.questions},
                  {QStringLiteral("right"), run.right},
                  {QStringLiteral("wrong"), run.wrong},
                  {QStringLiteral("unanswered"), run.unanswered},
                  {QStringLiteral("score"), run.score},
                  {QStringLiteral("answers"), answers}};
    if (run.direction)
        o.insert(QStringLiteral("direction"), int(*run.direction));
    return o;
}

std::optional<HistoryRun> runFromJson(const QJsonObject &o, QString *why)
{
    // Lets each check below report its field and leave in one statement: the reason goes to *why
    // and the nullopt becomes the function's result.
    auto refused = [why](const QString &what) {
        fail(why, QStringLiteral("成绩的%1无效").arg(what));
        return std::nullopt;
    };
    HistoryRun run;
    run.finished = QDateTime::fromString(o.value(QStringLiteral("finished")).toString(), Qt::ISODateWithMs);
    if (!run.finished.isValid())
        return refused(QStringLiteral("时间"));
    run.courseKey = o.value(QStringLiteral("course")).toString();
    run.courseName = o.value(QStringLiteral("courseName")).toString();
    const QString kind = o.value(QStringLiteral("kind")).toString();
    // Must precede kindFromName(), which would quietly turn an unknown name into Choice.
    if (std::none_of(std::begin(KindNames), std::end(KindNames), [&](const char *k) { return kind == QLatin1String(k); }))
        return refused(QStringLiteral("练习"));
    run.kind = kindFromName(kind);
    if (o.contains(QStringLiteral("direction"))) {
        const double d = o.value(QStringLiteral("direction")).toDouble(-1);
        // A value that is not a number arrives as -1 and is refused. The range is tested before
        // the cast because converting a double too large for int is undefined; the last comparison
        // refuses fractions, as 1.5 differs from int(1.5) = 1.
        run.direction = d >= 0 && d <= 16 && d == double(int(d)) ? directionFromStored(int(d)) : std::nullopt;
        if (!run.direction)
            return refused(QStringLiteral("方向"));
    }
    // The two arrays run in parallel: counts[i] receives the field called names[i].
    int *const counts[] = {&run.questions, &run.right, &run.wrong, &run.unanswered, &run.score};
    const char *const names[] = {"questions", "right", "wrong", "unanswered", "score"};
    for (int i = 0; i < 5; ++i) {
        const QJsonValue v = o.value(QLatin1String(names[i]));
        const double d = v.toDouble(-1);
        // A missing field is not a double and is refused like a negative, fractional or too large
        // one: 12 passes, 12.5 does not. The upper bound again comes before the cast.
        if (!v.isDouble() || d < 0 || d > 1e7 || d != double(int(d)))
            return refused(QStringLiteral("题数"));
        *counts[i] = int(d);
    }
    // A missing list reads as empty, giving a run without answers. The seven places of each entry
    // follow the order runToJson() writes, so both must change together.
    for (const QJsonValue &v : o.value(QStringLiteral("answers")).toArray()) {
        const QJsonArray a = v.toArray();
        if (a.size() != 7)
            return refused(QStringLiteral("答案"));
        run.answers.append({a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                            a[5].toString(), a[6].toString()});
    }
    return run;
}

// Course, kind, direction and id are not touched here; they stay as the caller has them. The
// counts are set before the set is read, so after a failure the run holds its counts but no
// answers.
bool captureRun(const ScoredSet &set, int right, int wrong, HistoryRun *run, QString *error)
{
    run->finished = QDateTime::currentDateTimeUtc();
    run->questions = set.count;
    run->right = right;
    run->wrong = wrong;
    run->unanswered = notAnswered(set.count, right, wrong);
    run->score = scoreValue(right, wrong);
    run->answers.clear();
    ScoreSheet sheet;
    QList<ResultRow> rows;
    // False asks for all rows, not just the wrong ones, so unanswered questions are kept as well.
    if (!sheet.open(set, error) || !sheet.rows(false, &rows, error))
        return false;
    for (const ResultRow &r : rows)
        run->answers.append({r.timu, r.daan, r.nin, r.shuru, r.sound, r.start, r.end});
    return true;
}

HistoryStore::HistoryStore(QString path, int busyTimeoutMs, Access access)
    : m_file(std::move(path), busyTimeoutMs)
    , m_access(access)
{
}

HistoryStore::~HistoryStore() = default;

// Returns at once when the file is already open in the needed way, so each read can call it first.
bool HistoryStore::open(QString *error)
{
    QSqlError problem;
    const bool opened = m_access == Access::Read ? m_file.openToRead(&problem) : m_file.open(&problem);
    return opened || fail(error, historyFailure(path(), sqlReason(problem)));
}

bool HistoryStore::append(HistoryRun *run, QString *error, QString *setAsideAs, const QString &once)
{
    if (run->right + run->wrong <= 0) {
        run->id = 0;
        return true;
    }
    Q_ASSERT(m_access == Access::ReadWrite);
    // The file may run this function twice: when the first attempt meets damage, the old file is
    // moved aside and the write is repeated on the new one. write() must therefore leave nothing
    // behind from a failed attempt.
    return m_file.write([&](QSqlError *problem) { return write(run, problem, once); }, error, setAsideAs);
}

bool HistoryStore::write(HistoryRun *run, QSqlError *problem, const QString &once)
{
    run->id = 0;
    // The new id is held here and reaches the run only after the commit, so run->id cannot name a
    // row that was rolled back. When `once` was applied before, the body below is skipped and the
    // id stays 0.
    qint64 id = 0;
    const bool stored = m_file.transaction(once, [&](QSqlDatabase &db, QSqlError *failed) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO runs (finished, course_key, course_name, kind, direction, questions, "
                                 "right_count, wrong_count, unanswered, score) VALUES (?,?,?,?,?,?,?,?,?,?)"));
        // The values follow the column list above. A missing direction is bound as an empty
        // QVariant, which is stored as NULL.
        for (const QVariant &v : QVariantList{run->finished.toUTC().toString(Qt::ISODate), run->courseKey, run->courseName,
                                              QString::fromLatin1(KindNames[int(run->kind)]),
                                              run->direction ? QVariant(int(*run->direction)) : QVariant(), run->questions,
                                              run->right, run->wrong, run->unanswered, run->score})
            q.addBindValue(v);
        if (!q.exec()) {
            *failed = q.lastError();
            return false;
        }
        id = q.lastInsertId().toLongLong();
        QSqlQuery a(db);
        // Without a column list the nine values must follow the order in which the answers table
        // declares its columns: run id, position, then the answer's fields.
        a.prepare(QStringLiteral("INSERT INTO answers VALUES (?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < run->answers.size(); ++i) {
            const HistoryAnswer &ans = run->answers[i];
            // Positions count from 1 in the order of the set; together with the run id they form
            // the table's primary key.
            for (const QVariant &v : QVariantList{id, i + 1, ans.prompt, ans.rightAnswer, ans.given, ans.verdict,
                                                  ans.sound, ans.start, ans.end})
                a.addBindValue(v);
            if (!a.exec()) {
                *failed = a.lastError();
                // Returning false rolls back the whole transaction, including the run's own row
                // and the answers inserted before this one.
                return false;
            }
        }
        return true;
    }, problem);
    if (stored)
        run->id = id;
    return stored;
}

bool HistoryStore::select(QSqlQuery *q, const QString &sql, const QVariantList &params, QString *error)
{
    if (!open(error))
        return false;
    *q = QSqlQuery(m_file.database());
    // Rows are then not cached, which is enough because callers only step forward with next().
    q->setForwardOnly(true);
    // A statement SQLite cannot prepare (a table gone) keeps the reason of the prepare.
    if (q->prepare(sql)) {
        for (const QVariant &p : params)
            q->addBindValue(p);
        if (q->exec())
            return true;
    }
    return fail(error, historyFailure(path(), sqlReason(q->lastError())));
}

std::optional<QList<HistoryRun>> HistoryStore::runs(const QString &courseKey, int limit, QString *error)
{
    if (!open(error))
        return std::nullopt;
    // Every run of a course may be many thousands: stepped through SQLite's own interface, with the
    // moment read as seconds (the file holds seconds' precision) and the course's name kept once.
    SqliteStatement rows(m_file.database(),
                         QStringLiteral("SELECT id, CAST(strftime('%s', finished) AS INTEGER), course_name, kind, direction, "
                                        "questions, right_count, wrong_count, unanswered, score FROM runs WHERE course_key = ? "
                                        "AND right_count + wrong_count > 0 ORDER BY finished DESC, id DESC LIMIT ?"));
    rows.bind(1, courseKey);
    // SQLite takes a negative LIMIT as no limit, so 0 returns every run.
    rows.bind(2, qint64(limit > 0 ? limit : -1));
    QList<HistoryRun> out;
    QByteArray lastName;
    QString name;
    while (rows.next()) {
        HistoryRun r;
        r.id = rows.integer(0);
        // strftime gives NULL for a time it cannot read; such a run is still listed, with an
        // invalid date.
        if (!rows.isNull(1))
            r.finished = QDateTime::fromSecsSinceEpoch(rows.integer(1), Qt::UTC);
        r.courseKey = courseKey;
        // Neighbouring rows mostly need no new string: while the bytes repeat, r.courseName shares
        // the text of `name`. The explicit copy gives lastName bytes of its own, independent of
        // the statement's current row.
        if (const QByteArray stored = rows.bytes(2); stored != lastName || out.isEmpty()) {
            lastName = QByteArray(stored.constData(), stored.size());
            name = QString::fromUtf8(lastName);
        }
        r.courseName = name;
        r.kind = kindFromName(QString::fromLatin1(rows.bytes(3)));
        r.direction = directionFromStored(rows.isNull(4) ? QVariant() : QVariant(rows.integer(4)));
        r.questions = int(rows.integer(5));
        r.right = int(rows.integer(6));
        r.wrong = int(rows.integer(7));
        r.unanswered = int(rows.integer(8));
        r.score = int(rows.integer(9));
        out.append(r);
    }
    // next() ends the loop both at the last row and on an error. After an error the rows read so
    // far are dropped, so a shortened list is not taken for the full history.
    if (!rows.ok()) {
        fail(error, historyFailure(path(), rows.error()));
        return std::nullopt;
    }
    return out;
}

std::optional<QList<MissedWord>> HistoryStore::mostMissed(const QString &courseKey, int limit, QString *error)
{
    // Which of prompt and right answer is the word depends on the exercise (askedWordSql), so a
    // miss is counted for its Japanese word, the same in every exercise, and not for its prompt;
    // the meaning shown is the latest one an answer of the word had (a listening question has none).
    // A word written alike with two meanings is one entry: the lists give nothing to tell them apart.
    // The clip comes from the latest miss.
    //
    // One pass over the misses: every miss has a key of fixed width that orders it in time (the
    // run's moment, the run, the place in the run), so the greatest key with the clip (or with the
    // meaning) behind it is the latest miss's clip (or the latest meaning). Words last missed in the
    // same run rank by their order of writing.
    const QString sql = QStringLiteral("WITH missed AS (SELECT ") + askedWordSql() + QStringLiteral(" AS word, "
        "  CASE WHEN r.kind = 'dictation' OR r.direction = 0 THEN a.prompt "
        "       WHEN r.direction = 1 THEN a.right_answer END AS meaning, "
        "  printf('%020d%020d%010d', coalesce(CAST(strftime('%s', r.finished) AS INTEGER), 0), r.id, a.position) AS stamp, "
        "  a.sound AS sound, a.clip_start AS clip_start, a.clip_end AS clip_end "
        "  FROM answers a JOIN runs r ON r.id = a.run_id WHERE r.course_key = ? AND a.verdict = ?) "
        "SELECT m.word, max(CASE WHEN m.meaning <> '' THEN m.stamp || m.meaning END), count(*) AS n, "
        "  max(m.stamp || char(31) || coalesce(m.sound, '') || char(31) || coalesce(m.clip_start, '') || char(31) "
        "      || coalesce(m.clip_end, '')) AS latest "
        "FROM missed m GROUP BY m.word ORDER BY n DESC, substr(latest, 1, 40) DESC, m.word LIMIT ?");
    // The stamp is 20 digits of time, 20 of run id and 10 of position, as printf pads them in the
    // query. Zero padding makes comparing as text equal to comparing as numbers. The ranking uses
    // the first 40 characters, time and run.
    constexpr int StampWidth = 50;
    QList<MissedWord> out;
    QSqlQuery q;
    // Has to come before the test below, since opening the file is what sets the two flags it
    // reads.
    if (!open(error))
        return std::nullopt;
    if (m_file.isPrepared() || m_file.hasMissedTally()) {
        // The tally the file keeps of every word's misses (historyfile.cpp): a row per word; none
        // without the answers it was kept from.
        if (!select(&q,
                    QStringLiteral("SELECT word, meaning, misses, sound, clip_start, clip_end FROM missed_words "
                                   "WHERE course_key = ? AND EXISTS (SELECT 1 FROM answers) "
                                   "ORDER BY misses DESC, latest DESC, word LIMIT ?"),
                    {courseKey, limit > 0 ? limit : -1}, error))
            return std::nullopt;
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString()});
        return out;
    }
    // A file that may not be written may have no tally: every miss is read.
    if (!select(&q, sql, {courseKey, verdictWrong(), limit > 0 ? limit : -1}, error))
        return std::nullopt;
    while (q.next()) {
        // After the stamp the text starts with a separator, so the split gives an empty first part
        // and then sound, start and end at 1, 2 and 3.
        const QStringList clip = q.value(3).toString().mid(StampWidth).split(QChar(31));
        // A word without any meaning has NULL here, which becomes an empty string; otherwise the
        // stamp is cut off and the meaning remains.
        out.append({q.value(0).toString(), q.value(1).toString().mid(StampWidth), q.value(2).toInt(), clip.value(1),
                    clip.value(2), clip.value(3)});
    }
    return out;
}

QByteArray runsAsCsv(const QList<HistoryRun> &runs)
{
    QString text = RunHeader;
    for (const HistoryRun &r : runs)
        text += runLine(r);
    return csvFile(text);
}

QByteArray runAsCsv(const HistoryRun &run)
{
    // The extra line end makes the empty line that separates the run's table from the table of its
    // answers.
    QString text = RunHeader + runLine(run) + QStringLiteral("\r\n");
    text += csvLine({QStringLiteral("题目"), QStringLiteral("正确答案"), QStringLiteral("您的答案"), QStringLiteral("结果")});
    // The clip's sound, start and end are not exported.
    for (const HistoryAnswer &a : run.answers)
        text += csvLine({a.prompt, a.rightAnswer, a.given, a.verdict});
    return csvFile(text);
}

} // namespace wf
