#pragma once
#include <QString>

namespace wf {

// wordfern --make-course [AUDIO] [--words FILE | --cues FILE] --name NAME [--key KEY] [--list 1|2]
//                         [--accept-doubtful]:
// a course made without a window, for scripts.
struct MakeCourseRequest
{
    QString audio; // the recording; empty: the words are spoken by the synthesizer
    QString words; // a word list without times (the marks come from the recording's pauses)
    QString cues;  // a file with times (the marks are the cues')
    QString name;
    QString key;   // empty: proposed from the name
    QString list = QStringLiteral("1");
    bool acceptDoubtful = false; // save even when the list and the recording do not fit
};

// Reads the words, fills the missing readings from the reading dictionary, finds the marks and
// saves the course into the tree at dataRoot; prints one line per row on stdout (idd, start, end,
// jp, fy, cn, separated by tabs) and returns 0, or prints the reason on stderr and returns 1 with
// nothing written. A recording and a list that do not fit (rows whose place in the recording is
// doubtful) is such a reason, naming the rows, unless acceptDoubtful. What the learner should know besides (the synthesizer used, a notice of the save)
// goes to stderr.
int runMakeCourse(const QString &dataRoot, const MakeCourseRequest &request);

} // namespace wf
