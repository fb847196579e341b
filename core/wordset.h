#pragma once
#include <QString>
#include <vector>

namespace wf {

class LessonDb;

// One word of a course as the word lists show and read it.
struct Word
{
    QString jp, fy, cn;        // Japanese, kana reading (as stored, without brackets), Chinese
    QString start, end, sound; // its clip: marks in seconds and the recording's name
};

// The set id of a course's words (`wordsetid`): the course key + "单词".
QString wordSetId(const QString &courseKey);

// The words of a course from table study of the word database, in the order of the set, reading
// only the columns above. False with *error when the set cannot be read; an empty set is no error.
bool readWordSet(LessonDb &db, const QString &courseKey, std::vector<Word> *words, QString *error);

} // namespace wf
