/*
 * Brings up the two lesson databases and the one writer that both store answers through.
 * resumeAnswers() readies the writer and hands it to them, open() opens both under a single
 * progress window, and each method gathers its problems as texts instead of stopping at the first.
 */
#include "trainer/trainerdata.h"

#include "core/daily/historywrites.h"
#include "ui/desktop/importdialog.h"

namespace wf {

TrainerData::TrainerData(const DataTree &tree)
    : m_tree(tree)
    , m_answers(tree)
{
}

QStringList TrainerData::resumeAnswers()
{
    QStringList problems;
    m_answers.setHistoryKinds(historyWriteKinds(m_tree.historyDatabase()));
    if (QString error; !m_answers.resumeJournal(&error))
        problems << error;
    // The sources get the writer even when the journal could not be resumed.
    m_words.setAnswerWriter(&m_answers);
    m_practice.setAnswerWriter(&m_answers);
    return problems;
}

QStringList TrainerData::open(QWidget *owner)
{
    QStringList problems;
    ImportDialog progress(owner);
    QString error;
    // A failure here does not keep the practice database from being opened.
    if (!m_words.open(m_tree.wordDatabase(), progress.callback(), &error))
        problems << error;
    if (!m_practice.open(m_tree.practiceDatabase(), progress.callback(), &error))
        problems << error;
    // Imported with doubts (now or before): said in the import's window and in the tip.
    QStringList doubts;
    for (const LessonDb *db : {&m_words, &m_practice})
        if (!db->importDoubts().isEmpty())
            doubts << db->importDoubts();
    progress.finish(doubts.join(QLatin1Char(' ')));
    return problems << doubts;
}

} // namespace wf
