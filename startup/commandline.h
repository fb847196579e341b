#pragma once
#include <QString>
#include <QStringList>

#include "startup/makecourse.h"

class QCoreApplication;

namespace wf {

// The command line both programs share:
//   --data DIR   the data tree to use (else $WORDFERN_DATA, else the program's folder or the per-user tree)
//   --import     import the data tree's legacy Access files into SQLite, print progress and exit
//   --main       (wordfern only) open the main window at once, skipping the start screen
//   --make-course [AUDIO] [--words FILE | --cues FILE] --name NAME [--key KEY] [--list 1|2] [--accept-doubtful]
//                (wordfern only) make a course without a window, print its rows and exit
//   --due [--at UNIXTIME]  (wordfern only) print every reviewed word's memory and due date, then exit
//   --accent | --pitch FILE [--from S] [--to S] | --compare MODEL ATTEMPT  (wordfern only) run by the
//                helper wordfern-pitch (startup/speechmodes.h), then exit
//   --help, --version
struct CommandLine
{
    QString dataRoot;      // resolved data root
    bool importOnly = false;
    bool mainAtOnce = false;
    bool makeCourse = false;
    MakeCourseRequest course; // with makeCourse
    bool dueOnly = false;
    qint64 dueAt = 0;      // --at, else the time of the start
    QStringList speechMode; // --accent, --pitch or --compare: the helper's arguments
    bool exitNow = false;  // --help, --version or a bad command line: exit with exitCode
    int exitCode = 0;
};

CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, bool trainer);

// --import: imports the tree's legacy database files, printing a line of progress, and returns
// the exit code (0 when every file is SQLite or imported, 1 with a message on stderr otherwise).
// A file imported with doubts (now or before) gets a line on stdout that names them.
int runImport(const QString &dataRoot);

// --due: prints a line for each word with a review, in due order: course, word, stability (days),
// difficulty and retrievability at `at` (four decimals each, after the learner's days since the
// last review), due date (the learner's day, YYYY-MM-DD), separated by tabs; a word that no course
// holds any longer has a seventh field, OrphanMark (it is not due). Reviews outside 1970..9999 are
// left out and counted on stderr. Returns 0, or 1 with a message on stderr when the history cannot
// be read.
inline const QString OrphanMark = QStringLiteral("已不在课程中");
int runDue(const QString &dataRoot, qint64 at);

} // namespace wf
