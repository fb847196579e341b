/*
 * Serves a paged word list to a Qt view and lets one text column be hidden row by row. data()
 * takes its display text from text(), which gives nothing for a blanked row and otherwise passes
 * on to untouched(); that reads the word through word(), where a failed page read is signalled.
 * m_blanked and m_restored belong together: blankColumn() gives every row a flag and setWords()
 * clears both, so the flags may be indexed only while a column is blanked.
 */
#include "trainer/wordlistmodel.h"
#include "ui/widgets/accentmarks.h"
#include "ui/widgets/fittext.h"

#include <QPainter>
#include <QPixmap>

namespace wf {

namespace {

// The small speaker in front of every word row.
QIcon speakerIcon(const QColor &ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(2, 6, 3, 4);
    p.drawPolygon(QPolygon({QPoint(5, 6), QPoint(9, 2), QPoint(9, 14), QPoint(5, 10)}));
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: this starts at -60 degrees and runs over
    // 120, a wave that opens towards the speaker on its left.
    p.drawArc(QRect(8, 4, 5, 8), -60 * 16, 120 * 16);
    p.drawArc(QRect(8, 2, 8, 12), -60 * 16, 120 * 16);
    return QIcon(pm);
}

} // namespace

WordListModel::WordListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_speaker(speakerIcon(Qt::black))
{
}

void WordListModel::setSpeakerColour(const QColor &ink)
{
    m_speaker = speakerIcon(ink);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void WordListModel::setWords(WordPages words)
{
    beginResetModel();
    m_words = std::move(words);
    m_blanked = -1;
    m_restored.clear();
    // A reason already told for the old words is told again if the new ones meet it.
    m_reported.clear();
    endResetModel();
}

const WordListModel::Word &WordListModel::word(int row) const
{
    QString why;
    const Word &w = m_words.at(row, &why);
    if (!why.isEmpty() && !m_reported.contains(why)) {
        // Noted before the signal goes out, so that a slot which reads the same row again does not
        // set off the same message.
        m_reported.insert(why);
        emit problem(why);
    }
    return w;
}

// Asks the pages directly and not through word(), so that a mere question emits no problem().
QString WordListModel::readProblem(int row) const
{
    QString problem;
    m_words.at(row, &problem);
    return problem;
}

QString WordListModel::untouched(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Word &w = word(row);
    switch (column) {
    case JpColumn: return w.jp;
    case FyColumn: return QStringLiteral("【") + w.fy + QStringLiteral("】");
    case CnColumn: return w.cn;
    case StartColumn: return w.start;
    case EndColumn: return w.end;
    case SoundColumn: return w.sound;
    default: return {};
    }
}

QString WordListModel::course(int row) const
{
    return word(row).course;
}

QString WordListModel::text(int row, int column) const
{
    if (column == m_blanked && row >= 0 && row < rowCount() && !m_restored[size_t(row)])
        return {};
    return untouched(row, column);
}

void WordListModel::blankColumn(int column)
{
    // The clip columns cannot be blanked: StartColumn, for example, restores the rows just as -1
    // does.
    if (column != JpColumn && column != FyColumn && column != CnColumn)
        column = -1;
    const int changed = column >= 0 ? column : m_blanked;
    m_blanked = column;
    // All flags start as false, so blanking the same column a second time hides the restored rows
    // again.
    m_restored.assign(column >= 0 ? size_t(m_words.count()) : 0, false);
    if (changed >= 0 && m_words.count() > 0)
        emit dataChanged(index(0, changed), index(rowCount() - 1, changed), {Qt::DisplayRole});
}

void WordListModel::restoreRow(int row)
{
    if (m_blanked < 0 || row < 0 || row >= rowCount() || m_restored[size_t(row)])
        return;
    m_restored[size_t(row)] = true;
    emit dataChanged(index(row, m_blanked), index(row, m_blanked), {Qt::DisplayRole});
}

int WordListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell of the table, and cells have no rows beneath them.
    return parent.isValid() ? 0 : m_words.count();
}

int WordListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) // the view elides what it paints; a huge text is cut before
        return cappedText(text(index.row(), index.column()));
    if (role == Qt::DecorationRole && index.column() == JpColumn)
        return m_speaker;
    // The reading carries its accent where the course keeps one (not while its column is blanked).
    if (index.column() == FyColumn && (role == AccentReadingRole || role == AccentTypeRole || role == Qt::AccessibleTextRole)) {
        const QString shown = text(index.row(), FyColumn);
        const Word &w = word(index.row());
        // untouched() puts brackets round even an empty fy, so for an existing row an empty text
        // means that the reading is blanked. The accent is then held back too, as it would give
        // part of the answer away.
        const std::optional<AccentNotation> notation = shown.isEmpty() ? std::nullopt : accentNotation(w.fy, w.accent);
        // Without a notation, accessibility tools still get the plain text, while the two accent
        // roles give nothing.
        if (!notation)
            return role == Qt::AccessibleTextRole ? QVariant(shown) : QVariant();
        if (role == AccentReadingRole)
            return w.fy;
        if (role == AccentTypeRole)
            return notation->type;
        return shown + QLatin1Char(' ') + notation->name;
    }
    return {};
}

QVariant WordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // In the order of the Column enum, whose values index this table.
    static const char *const titles[ColumnCount] = {"日文", "fy", "中文", "start", "end", "sound"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(titles[section]);
}

Qt::ItemFlags WordListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace wf
