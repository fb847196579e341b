#pragma once
#include <QAbstractTableModel>
#include <QColor>

namespace wf {

class DraftDocument;

// The draft's rows as a table: Japanese, reading (drawn with its accent), accent type, meaning,
// start and end (seconds with three decimals). An edit becomes one undo step of the document; a reading the dictionary proposed is
// shown in another colour with a tip until the learner confirms or types it, and so is an accent
// the accent dictionary proposed.
class DraftTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DraftTableModel(DraftDocument &doc, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString secondsText(double seconds); // "1.250"; empty for an unknown mark
    // The colour of a reading the dictionary proposed, until it is confirmed.
    void setProposedColour(const QColor &ink) { m_proposed = ink; }
    QColor proposedColour() const { return m_proposed; }

signals:
    // An edit that was not taken, and why (an accent the reading cannot carry).
    void refused(const QString &why);

private:
    DraftDocument &m_doc;
    QColor m_proposed;
};

} // namespace wf
