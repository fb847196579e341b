#include "maker/drafttablemodel.h"
#include "maker/draftdocument.h"
#include "ui/skin/skincolours.h"
#include "ui/widgets/plaintext.h"

#include <QColor>
#include <QFont>

namespace wf {

DraftTableModel::DraftTableModel(DraftDocument &doc, QObject *parent)
    : QAbstractTableModel(parent)
    , m_doc(doc)
{
    connect(&doc, &DraftDocument::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&doc, &DraftDocument::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, DraftDocument::ColumnCount - 1));
    });
}

int DraftTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_doc.rowCount();
}

int DraftTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DraftDocument::ColumnCount;
}

QString DraftTableModel::secondsText(double seconds)
{
    return seconds < 0 ? QString() : QString::number(seconds, 'f', 3);
}

QVariant DraftTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_doc.rowCount())
        return {};
    const DraftRow &r = m_doc.rows()[size_t(index.row())];
    const bool proposed = index.column() == DraftDocument::Reading && r.readingProposed;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case DraftDocument::Japanese: return r.jp;
        case DraftDocument::Reading: return r.fy;
        case DraftDocument::Meaning: return r.cn;
        case DraftDocument::Start: return secondsText(r.start);
        case DraftDocument::End: return secondsText(r.end);
        }
        return {};
    case Qt::ForegroundRole:
        return proposed ? QVariant(proposedColour()) : QVariant();
    case Qt::BackgroundRole:
        return r.placeDoubtful ? QVariant(skincolour::doubtfulRow) : QVariant();
    case Qt::FontRole:
        if (proposed) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole:
        if (proposed)
            return QStringLiteral("词典推测的读音：直接修改，或按 Ctrl+Enter 确认");
        if (r.placeDoubtful)
            return QStringLiteral("这一行在录音中的位置可疑：请听一听，必要时移动标记");
        if (index.column() <= DraftDocument::Meaning)
            return plainToolTip(data(index, Qt::DisplayRole).toString());
        return {};
    case Qt::TextAlignmentRole:
        return index.column() >= DraftDocument::Start ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::AccessibleDescriptionRole:
        if (proposed)
            return QStringLiteral("推测的读音，尚未确认");
        return r.placeDoubtful ? QStringLiteral("位置可疑") : QVariant();
    }
    return {};
}

bool DraftTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int column = index.column();
    if (column == DraftDocument::Start || column == DraftDocument::End) {
        bool ok = false;
        const double seconds = value.toString().trimmed().toDouble(&ok);
        return ok && m_doc.moveMark(index.row(), column == DraftDocument::End, seconds);
    }
    const DraftRow &r = m_doc.rows()[size_t(index.row())];
    // Leaving a proposed reading as it was confirms it.
    if (column == DraftDocument::Reading && r.readingProposed && value.toString() == r.fy)
        return m_doc.confirmReading(index.row());
    return m_doc.setText(index.row(), DraftDocument::Column(column), value.toString());
}

QVariant DraftTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const titles[] = {"日文", "读音", "中文", "开始（秒）", "结束（秒）"};
    return section >= 0 && section < DraftDocument::ColumnCount ? QString::fromUtf8(titles[section]) : QString();
}

Qt::ItemFlags DraftTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

} // namespace wf
