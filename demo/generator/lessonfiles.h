#pragma once
#include <QList>
#include <QString>

#include "coursesource.h"

namespace demo {

// The word database (tables study and kecheng) as a new SQLite file; an older file is replaced.
// Every course's words form the set <key>单词, its basic text the set <key>基本课文. The clip
// marks of the entries must be set.
bool writeWordDatabase(const QString &path, const QList<Course> &courses, QString *error);

// The practice database (table lianxi) with the three question sets of every course.
bool writePracticeDatabase(const QString &path, const QList<Course> &courses, QString *error);

} // namespace demo
