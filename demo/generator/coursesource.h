#pragma once
#include <QList>
#include <QString>

namespace demo {

// One spoken row of a course: a word of its vocabulary or a line of its basic text.
struct Entry
{
    QString jp;     // Japanese writing
    QString fy;     // kana reading
    QString cn;     // Chinese meaning
    QString spoken; // what the speech synthesizer is given (the reading unless the source says otherwise)
    QString accent; // the reading's accent type ("0", "3"), empty when the source gives none
    int start = 0;  // clip marks in whole seconds, set when the recording is made
    int end = 0;
};

struct Course
{
    QString list; // course list of the chooser: "1" or "2"
    QString name; // shown to the learner
    QString key;  // course key, the start of every set id
    QString time; // course number
    QList<Entry> words;
    QList<Entry> text; // basic text lines, may be empty
};

// Reads courses.tsv and each course's <key>.tsv (and <key>-text.tsv when present) from `dir`.
// Lines starting with '#' and blank lines are skipped; fields are separated by tabs. A course needs
// at least four words, and its words must differ in writing and in meaning (so that every question
// has one right option). Returns false with a message naming the file and line on bad input.
bool readCourses(const QString &dir, QList<Course> *courses, QString *error);

} // namespace demo
