#include "maker/drafttablemodel.h"
#include "maker/draftdocument.h"
#include "ui/skin/skincolours.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/plaintext.h"
#include "core/accent/morae.h"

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
    const bool accentColumn = index.column() == DraftDocument::Accent;
    const bool proposed = (index.column() == DraftDocument::Reading && r.readingProposed) || (accentColumn && r.accentProposed);
    const std::optional<AccentNotation> notation = accentNotation(r.fy, r.accent);
    if (index.column() == DraftDocument::Reading && notation && (role == AccentReadingRole || role == AccentTypeRole))
        return role == AccentReadingRole ? QVariant(r.fy) : QVariant(notation->type);
    switch (role) {
    case Qt::DisplayRole:
        if (accentColumn) // the type with its name: "3 中高型"
            return notation ? QVariant(QStringLiteral("%1 %2").arg(notation->type).arg(notation->name.section(u' ', 0, 0))) : QVariant();
        [[fallthrough]];
    case Qt::EditRole:
        switch (index.column()) {
        case DraftDocument::Japanese: return r.jp;
        case DraftDocument::Reading: return r.fy;
        case DraftDocument::Accent: return accentText(r.accent);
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
        if (proposed && accentColumn)
            return QStringLiteral("词典推测的重音：输入降调的位置（0 为平板型）修改，或按 Ctrl+Enter 确认");
        if (accentColumn)
            return QStringLiteral("重音：音高在第几个音拍后下降（0 为平板型，空白为不知道）");
        if (proposed)
            return QStringLiteral("词典推测的读音：直接修改，或按 Ctrl+Enter 确认");
        if (r.placeDoubtful)
            return QStringLiteral("这一行在录音中的位置可疑：请听一听，必要时移动标记");
        if (index.column() <= DraftDocument::Meaning)
            return plainToolTip(data(index, Qt::DisplayRole).toString());
        return {};
    case Qt::TextAlignmentRole:
        return index.column() >= DraftDocument::Start ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::AccessibleTextRole:
        if (accentColumn)
            return notation ? notation->name : QStringLiteral("没有重音");
        if (index.column() == DraftDocument::Reading && notation)
            return notation->spoken();
        return {};
    case Qt::AccessibleDescriptionRole:
        if (proposed)
            return accentColumn ? QStringLiteral("推测的重音，尚未确认") : QStringLiteral("推测的读音，尚未确认");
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
    if (column == DraftDocument::Accent) {
        bool ok = false;
        const std::optional<int> type = accentFromText(value.toString(), &ok);
        if (!ok || (type && *type > splitMorae(r.fy).size())) {
            emit refused(QStringLiteral("“%1”不是这个读音的重音：请输入 0 到 %2 的数字（0 为平板型），或清空。")
                             .arg(value.toString().trimmed())
                             .arg(splitMorae(r.fy).size()));
            return false;
        }
        return m_doc.setAccent(index.row(), type); // leaving a proposed accent as it was confirms it
    }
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
    static const char *const titles[] = {"日文", "读音", "重音", "中文", "开始（秒）", "结束（秒）"};
    return section >= 0 && section < DraftDocument::ColumnCount ? QString::fromUtf8(titles[section]) : QString();
}

Qt::ItemFlags DraftTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

} // namespace wf
