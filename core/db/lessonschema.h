#pragma once
// The lesson databases' tables, columns and stored words, written once for every reader and writer
// (the programs, the course maker and the demo generator).
//
// The word database holds table study (a course's words and its texts' lines, each set under its
// set id) and table kecheng (the courses of the two course lists); the practice database holds
// table lianxi (the prepared multiple-choice questions, three sets per course).
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wf {

class LessonDb;

namespace lessontable {
constexpr QLatin1String Study("study");
constexpr QLatin1String Practice("lianxi");
constexpr QLatin1String Courses("kecheng");
// The accents of the words (word database), beside study so that study keeps its columns.
constexpr QLatin1String Accents("study_accent");
} // namespace lessontable

// The columns study and lianxi share: the set id, the row's number in its set, and the answer
// fields (the learner's answer and its verdict).
namespace lessoncolumn {
constexpr QLatin1String SetId("id");
constexpr QLatin1String Number("idd");
constexpr QLatin1String Nin("nin");
constexpr QLatin1String Shuru("shuru");
} // namespace lessoncolumn

// The columns of table study, in the order the course maker and the demo generator create them.
enum class StudyColumn : int { Id, Idd, Jp, Fy, Cn, Timu, Daan, Start, End, Sound, Nin, Shuru, Count };
// The columns of table lianxi, in that order.
enum class PracticeColumn : int { Id, Idd, Timu, A, B, C, D, Xuanxiang, Daan, Start, End, Sound, Nin, Shuru, Count };
// The columns of table kecheng: the list ("1" or "2"), the course's name, its key and its number.
enum class CourseColumn : int { Id, Kecheng, Kb, Time, Count };

// The columns of table study_accent: the set id, the word and its reading as study holds them, and
// the accent type of that reading ("0", "3"). A word without a row has no accent.
enum class AccentColumn : int { Id, Jp, Fy, Accent, Count };

QLatin1String columnName(StudyColumn column);
QLatin1String columnName(PracticeColumn column);
QLatin1String columnName(CourseColumn column);
QLatin1String columnName(AccentColumn column);
// Every column of the table, in the order of its enum.
const QStringList &studyColumns();
const QStringList &practiceColumns();
const QStringList &courseColumns();
const QStringList &accentColumns();
// The statements that make table study_accent and its index where a tree lacks them (trees made
// before accents were kept have no such table: their words have none until a course is saved).
QStringList accentTableStatements();

// The index of a column in a row read with the table's whole column list.
constexpr int at(StudyColumn column) { return int(column); }
constexpr int at(PracticeColumn column) { return int(column); }
constexpr int at(CourseColumn column) { return int(column); }
constexpr int at(AccentColumn column) { return int(column); }

// The answer fields of a study or lianxi row, as they stand before any answer.
inline QString notAnswered() { return QStringLiteral("您未做此题"); } // nin
inline QString noVerdict() { return QStringLiteral("?"); }           // shuru
// The verdicts an answer stores in shuru.
inline QString verdictRight() { return QStringLiteral("正确"); }
inline QString verdictWrong() { return QStringLiteral("错误"); }

// The set words after the course key in a set id of table study: the words, and the lines of the
// lesson's two texts.
inline QString wordSetWord() { return QStringLiteral("单词"); }
QStringList studySetWords();

// The direction of a multiple-choice question. The values are the numbers the history stores.
enum class Direction : int {
    MeaningToWord = 0, // 中选日: the meaning shown, the word chosen
    WordToMeaning = 1, // 日选中: the word shown, the meaning chosen
    SoundToWord = 2,   // 音选中: the word heard, the meaning chosen
};
constexpr Direction AllDirections[] = {Direction::MeaningToWord, Direction::WordToMeaning, Direction::SoundToWord};

// The direction word of the question sets' ids ("中选日", "日选中", "音选中").
QString directionWord(Direction direction);
// The direction a direction word names; none for any other text (compared exactly).
std::optional<Direction> directionOfWord(const QString &word);

// The set id of a course's words (`wordsetid`): the course key + "单词".
QString wordSetId(const QString &courseKey);
// The course key of a word set id (the id itself when it is not a course's word set).
QString courseOfWordSet(const QString &setId);
// The set id of a course's questions in a direction: the course key + direction word + "单词".
QString questionSetId(const QString &courseKey, Direction direction);

// The two course lists (课程（上） and 课程（下）), as kecheng.id and the settings store them.
constexpr QLatin1String CourseLists[] = {QLatin1String("1"), QLatin1String("2")};
constexpr QLatin1String FirstCourseList = CourseLists[0];
constexpr QLatin1String SecondCourseList = CourseLists[1];

// A row of table kecheng.
struct CourseEntry
{
    QString list; // id: "1" or "2"
    QString name; // kecheng
    QString key;  // kb
    QString time; // the course's number in its list
};

// Every course of lists 1 and 2: list 1 first, each list in the order of its rows. False with
// *error (and *courses left as it was) where table kecheng cannot be read.
bool readCourses(LessonDb &db, std::vector<CourseEntry> *courses, QString *error);

// The accent types of a set's words, by Japanese and reading.
class SetAccents
{
public:
    std::optional<int> of(const QString &jp, const QString &fy) const;
    void set(const QString &jp, const QString &fy, int type);
    bool isEmpty() const { return m_types.isEmpty(); }

private:
    QHash<QString, int> m_types; // by jp + tab + fy
};

// The accents table study_accent holds for the set; none, and no error, when the database has no
// such table. False with *error where it cannot be read.
bool readAccents(LessonDb &db, const QString &setId, SetAccents *accents, QString *error);

// The keys (kb) of those courses, each key once (where it first stands), empty keys left out.
bool readCourseKeys(LessonDb &db, QStringList *keys, QString *error);

} // namespace wf
