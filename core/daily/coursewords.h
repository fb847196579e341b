#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace wf {

class LessonDb;

// One row of a course's vocabulary set, as a review needs it.
struct CourseWord
{
    QString jp, fy, cn;
    QString sound, start, end;
    qint64 rowId = -1; // in table study
};

// The vocabulary sets of the courses, read through the word data source (which keeps its cursor)
// once per course and kept: which word a text or a clip names.
class CourseWords
{
public:
    explicit CourseWords(LessonDb *words) : m_db(words) {}

    // The words of a course in the order of its set; null with *error when the set cannot be read.
    const std::vector<CourseWord> *words(const QString &course, QString *error);
    // The word of the course written `text`, else the one whose clip is (sound, start, end); null
    // when neither is in the course's set (and *error says why when the set cannot be read).
    const CourseWord *find(const QString &course, const QString &text, const QString &sound, const QString &start,
                           const QString &end, QString *error);
    // The keys of the courses of the tree (both course lists), in their order; an empty list with
    // *error when they cannot be read.
    QStringList courseKeys(QString *error);
    // Whether a course of the tree (in either course list) still holds the word in its set: false
    // for a word whose course or row is gone; nullopt with *error when that cannot be read.
    std::optional<bool> holds(const QString &course, const QString &word, QString *error);
    // Forgets what was read (the sets may have changed).
    void clear()
    {
        m_courses.clear();
        m_keys.reset();
    }

private:
    struct Course
    {
        std::vector<CourseWord> words;
        QHash<QString, int> byText, byClip;
    };
    LessonDb *m_db;
    QHash<QString, Course> m_courses;
    std::optional<QStringList> m_keys;
};

// The words the courses of a tree hold, read on the thread that makes this (a worker's own
// connection to the word database), so that reviews of words no course holds any longer can be
// told apart. Opened only when that needs no import (an SQLite file, or an Access file whose copy
// is current); else ok() is false and nothing can be told.
class HeldWords
{
public:
    explicit HeldWords(const QString &wordDatabase);
    ~HeldWords();
    bool ok() const { return m_ok; }
    // Whether a course holds the word; true when it cannot be told (nothing is left out on a doubt).
    bool holds(const QString &course, const QString &word);

private:
    std::unique_ptr<LessonDb> m_db;
    std::unique_ptr<CourseWords> m_words;
    bool m_ok = false;
};

// The form of a clip that two rows of one recording share: the recording's name and the marks as numbers.
QString clipKey(const QString &sound, const QString &start, const QString &end);

} // namespace wf
