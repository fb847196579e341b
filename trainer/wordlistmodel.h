#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <QString>
#include <vector>

#include "core/db/wordset.h"

namespace wf {

// The rows of the word list `ListView1`: jp, fy (shown in brackets), cn, then the clip data
// (start, end, sound) in columns the list keeps out of view. The words are read a page at a time
// (WordPages) as the view asks for the rows it paints.
//
// The recall modes blank one text column in every row; a row that is read shows its texts again
// (restoreRow) until the next mode button. The untouched texts stay available (the hidden copy
// `list2` of the original).
class WordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { JpColumn, FyColumn, CnColumn, StartColumn, EndColumn, SoundColumn, ColumnCount };
    using Word = wf::Word;

    explicit WordListModel(QObject *parent = nullptr);
    void setSpeakerColour(const QColor &ink); // of the small speaker in front of every row

    void setWords(WordPages words);
    QString text(int row, int column) const;      // as the list shows it now (blank when blanked)
    QString untouched(int row, int column) const; // the row's text, whatever is blanked
    QString course(int row) const;                // the key of the course the row's word belongs to

    // Why the row's words cannot be read; empty when they can.
    QString readProblem(int row) const;

    void blankColumn(int column); // JpColumn, FyColumn or CnColumn in every row; -1 restores every row
    void restoreRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A page of words could not be read (the rows show empty); said once for each reason.
    void problem(const QString &message) const;

private:
    const Word &word(int row) const;

    WordPages m_words;
    mutable QSet<QString> m_reported;
    std::vector<bool> m_restored; // rows read since the column was blanked
    int m_blanked = -1;
    QIcon m_speaker;
};

} // namespace wf
