#pragma once
// The text of a word or cue file, and the messages that name the file and its lines.
#include <QString>
#include <QStringList>
#include <vector>

#include "core/maker/coursedraft.h"

namespace wf::wordfile {

// The file's name as messages show it.
QString shownName(const QString &path);

// "name 第 N 行：", the start of a message about one line (1-based).
QString atLine(const QString &path, int line);

// The file's text: UTF-8 (a BOM is dropped) when it is valid UTF-8, else GBK; UTF-16 with a BOM.
// Every line end becomes LF. False with *error for a file that is not a regular file, is larger than
// MaxWordFileBytes, binary, in neither encoding or longer than MaxWordFileLines lines.
bool readText(const QString &path, QString *text, QString *error);

// The lines of a text whose line ends readText made LF.
QStringList splitLines(const QString &text);

// A piece of the file's text as a message quotes it: plain, and no longer than a message line holds.
QString quoted(const QString &text);

// Characters as a reader counts them (a pair of surrogates is one).
qsizetype characters(const QString &text);

// A row's Japanese, reading and meaning within MaxFieldChars; else false, naming the line.
bool withinLengths(const QString &path, int line, const DraftRow &row, QString *error);

// Always false, with the message for a file of more rows than a course takes.
bool tooManyRows(const QString &path, QString *error);

// Hands the rows read over: none is an error (`none` says so), and so are more than a course takes.
bool handOver(const QString &path, std::vector<DraftRow> &read, const QString &none, std::vector<DraftRow> *rows,
              QString *error);

} // namespace wf::wordfile
