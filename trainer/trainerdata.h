#pragma once
#include <QStringList>

#include "core/base/datatree.h"
#include "core/db/answerwriter.h"
#include "core/db/lessondb.h"

class QWidget;

namespace wf {

// The trainer's two data sources, `Data1` on the word database and `Data2` on the practice
// database, and the writer that stores the answers of both, in order, off the interface thread.
class TrainerData
{
public:
    explicit TrainerData(const DataTree &tree);

    // Stores first the answers a former run could not store; then both sources store through the
    // writer. Returns what went wrong, for the tip line.
    QStringList resumeAnswers();
    // Opens both databases, importing them with progress in a window over `owner` where needed.
    // Returns what went wrong and the doubts of the imports (now or before), for the tip line.
    QStringList open(QWidget *owner);
    // Either database cannot be written to.
    bool readOnly() const { return m_words.isReadOnly() || m_practice.isReadOnly(); }

    LessonDb &words() { return m_words; }       // Data1
    LessonDb &practice() { return m_practice; } // Data2
    AnswerWriter &answers() { return m_answers; }

private:
    DataTree m_tree;
    AnswerWriter m_answers;
    LessonDb m_words;
    LessonDb m_practice;
};

} // namespace wf
