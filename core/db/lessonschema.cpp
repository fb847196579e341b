/*
 * Supplies the column names and set ids of the lesson tables, and reads accents and courses
 * through a LessonDb. The name arrays are indexed by the column enums, so both must keep the same
 * order. readAccents and readCourses first get row ids from readSetRowIds, then the needed columns
 * from readRows, which leaves the cursor and displays of the LessonDb alone. They collect into
 * local objects, because readRows can hand over rows before it fails.
 */
#include "core/db/lessonschema.h"
#include "core/db/lessondb.h"

#include <algorithm>
#include <vector>

namespace wf {
namespace {

// The enum value is the index: StudyColumn::Jp is 2 and kStudyColumns[2] is "jp". The same holds
// for the three arrays below and their enums.
constexpr QLatin1String kStudyColumns[] = {
    QLatin1String("id"),    QLatin1String("idd"), QLatin1String("jp"),    QLatin1String("fy"),
    QLatin1String("cn"),    QLatin1String("timu"), QLatin1String("daan"), QLatin1String("start"),
    QLatin1String("end"),   QLatin1String("sound"), QLatin1String("nin"), QLatin1String("shuru")};
constexpr QLatin1String kPracticeColumns[] = {
    QLatin1String("id"),    QLatin1String("idd"),       QLatin1String("timu"), QLatin1String("a"),
    QLatin1String("b"),     QLatin1String("c"),         QLatin1String("d"),    QLatin1String("xuanxiang"),
    QLatin1String("daan"),  QLatin1String("start"),     QLatin1String("end"),  QLatin1String("sound"),
    QLatin1String("nin"),   QLatin1String("shuru")};
constexpr QLatin1String kCourseColumns[] = {QLatin1String("id"), QLatin1String("kecheng"), QLatin1String("kb"),
                                            QLatin1String("time")};
constexpr QLatin1String kAccentColumns[] = {QLatin1String("id"), QLatin1String("jp"), QLatin1String("fy"),
                                            QLatin1String("accent")};
// These stop the build when a column is added to an enum or to its array alone. They compare
// lengths, so two names swapped within an array would still compile.
static_assert(std::size(kAccentColumns) == size_t(AccentColumn::Count));
static_assert(std::size(kStudyColumns) == size_t(StudyColumn::Count));
static_assert(std::size(kPracticeColumns) == size_t(PracticeColumn::Count));
static_assert(std::size(kCourseColumns) == size_t(CourseColumn::Count));

template <size_t N>
QStringList listOf(const QLatin1String (&names)[N])
{
    QStringList list;
    for (QLatin1String n : names)
        list << n;
    return list;
}

} // namespace

// Count is the number of columns and not a column itself: passing it would index one past the end.
QLatin1String columnName(StudyColumn column) { return kStudyColumns[at(column)]; }
QLatin1String columnName(PracticeColumn column) { return kPracticeColumns[at(column)]; }
QLatin1String columnName(CourseColumn column) { return kCourseColumns[at(column)]; }
QLatin1String columnName(AccentColumn column) { return kAccentColumns[at(column)]; }

const QStringList &accentColumns()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QStringList list = listOf(kAccentColumns);
    return list;
}

// Run them in this order, as the index needs its table; IF NOT EXISTS lets them be repeated. The
// second creates study_accent_id on study_accent (id). No column is unique, so a set may hold the
// same word and reading twice.
QStringList accentTableStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT NOT NULL, %3 TEXT NOT NULL, %4 TEXT NOT NULL, %5 TEXT NOT NULL)")
                .arg(lessontable::Accents, columnName(AccentColumn::Id), columnName(AccentColumn::Jp),
                     columnName(AccentColumn::Fy), columnName(AccentColumn::Accent)),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_id ON %1 (%2)").arg(lessontable::Accents, columnName(AccentColumn::Id))};
}

namespace {
// The tab keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would give the same
// key.
QString accentKey(const QString &jp, const QString &fy) { return jp + QLatin1Char('\t') + fy; }
} // namespace

// A missing entry gives nullopt and not 0, because 0 is itself an accent type.
std::optional<int> SetAccents::of(const QString &jp, const QString &fy) const
{
    const auto found = m_types.constFind(accentKey(jp, fy));
    return found == m_types.cend() ? std::nullopt : std::optional<int>(*found);
}

// A second type for the same word and reading replaces the first.
void SetAccents::set(const QString &jp, const QString &fy, int type)
{
    m_types.insert(accentKey(jp, fy), type);
}

// *accents is emptied before the first read, so after a failure it holds nothing of a former set.
bool readAccents(LessonDb &db, const QString &setId, SetAccents *accents, QString *error)
{
    *accents = {};
    const std::optional<bool> present = db.tableExists(lessontable::Accents, error);
    if (!present)
        return false;
    if (!*present)
        return true;
    std::vector<qint64> ids;
    if (!db.readSetRowIds(lessontable::Accents, setId, &ids, error))
        return false;
    SetAccents read;
    // This order fixes what v[0], v[1] and v[2] are in the callback below.
    const QStringList columns{columnName(AccentColumn::Jp), columnName(AccentColumn::Fy), columnName(AccentColumn::Accent)};
    // A type that is no small number (written by another tool) is no accent. The rows are read a few
    // hundred at a time: a statement takes only so many parameters.
    constexpr size_t Chunk = 500;
    // 1200 ids make three reads, 0 to 499, 500 to 999 and 1000 to 1199; std::min keeps the last
    // slice inside the vector.
    for (size_t at = 0; at < ids.size(); at += Chunk) {
        const std::vector<qint64> chunk(ids.begin() + qsizetype(at), ids.begin() + qsizetype(std::min(ids.size(), at + Chunk)));
        if (!db.readRows(lessontable::Accents, chunk, columns, [&](qint64, const QString *v) {
                bool ok = false;
                const int type = v[2].trimmed().toInt(&ok);
                // " 3 " counts as 3 after trimming. An empty text, "x" or "100" is skipped without
                // failing the read.
                if (ok && type >= 0 && type < 100)
                    read.set(v[0], v[1], type);
            }, error))
            return false;
    }
    *accents = std::move(read);
    return true;
}

const QStringList &studyColumns()
{
    static const QStringList list = listOf(kStudyColumns);
    return list;
}

const QStringList &practiceColumns()
{
    static const QStringList list = listOf(kPracticeColumns);
    return list;
}

const QStringList &courseColumns()
{
    static const QStringList list = listOf(kCourseColumns);
    return list;
}

QStringList studySetWords()
{
    return {wordSetWord(), QStringLiteral("基本课文"), QStringLiteral("应用课文")};
}

// A number outside the enum, cast to Direction, gives an empty word. questionSetId would then
// return the same id as wordSetId, so check such a number first.
QString directionWord(Direction direction)
{
    switch (direction) {
    case Direction::MeaningToWord: return QStringLiteral("中选日");
    case Direction::WordToMeaning: return QStringLiteral("日选中");
    case Direction::SoundToWord: return QStringLiteral("音选中");
    }
    return {};
}

std::optional<Direction> directionOfWord(const QString &word)
{
    // Searching through directionWord keeps the words in one place, so the two functions cannot
    // disagree.
    for (Direction d : AllDirections)
        if (word == directionWord(d))
            return d;
    return std::nullopt;
}

QString wordSetId(const QString &courseKey)
{
    return courseKey + wordSetWord();
}

// Undoes wordSetId: "K1单词" gives "K1". A question set id also ends in 单词, so "K1中选日单词" gives
// "K1中选日", which is no course key.
QString courseOfWordSet(const QString &setId)
{
    return setId.endsWith(wordSetWord()) ? setId.chopped(wordSetWord().size()) : setId;
}

QString questionSetId(const QString &courseKey, Direction direction)
{
    return courseKey + directionWord(direction) + wordSetWord();
}

bool readCourses(LessonDb &db, std::vector<CourseEntry> *courses, QString *error)
{
    std::vector<CourseEntry> out;
    const QStringList columns{columnName(CourseColumn::Kecheng), columnName(CourseColumn::Kb),
                              columnName(CourseColumn::Time)};
    for (const QString list : CourseLists) {
        std::vector<qint64> ids;
        if (!db.readSetRowIds(lessontable::Courses, list, &ids, error))
            return false;
        std::vector<std::pair<qint64, CourseEntry>> rows;
        // v follows the order of columns, so name, key and time are filled from v[0], v[1] and
        // v[2]; the list comes from the loop. Change the two orders together.
        if (!db.readRows(lessontable::Courses, ids, columns,
                         [&](qint64 id, const QString *v) { rows.emplace_back(id, CourseEntry{list, v[0], v[1], v[2]}); },
                         error))
            return false;
        // readRows promises no order, so the rows are sorted by row id: rows arriving as 9, 4
        // become 4, 9. The ids are dropped afterwards.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &row : rows)
            out.push_back(std::move(row.second));
    }
    *courses = std::move(out);
    return true;
}

// Replaces *keys and does not append to it; on failure it stays untouched. Keys read as A, empty,
// B, A give A, B.
bool readCourseKeys(LessonDb &db, QStringList *keys, QString *error)
{
    std::vector<CourseEntry> courses;
    if (!readCourses(db, &courses, error))
        return false;
    QStringList out;
    for (const CourseEntry &c : courses)
        if (!c.key.isEmpty() && !out.contains(c.key))
            out << c.key;
    *keys = out;
    return true;
}

} // namespace wf
