#include "maker/draftdocument.h"
#include "maker/draftcommands.h"
#include "core/maker/draftedits.h"
#include "core/accent/notation.h"

namespace wf {
namespace {

bool same(const DraftRow &a, const DraftRow &b)
{
    return a.jp == b.jp && a.fy == b.fy && a.cn == b.cn && a.start == b.start && a.end == b.end
           && a.readingProposed == b.readingProposed && a.accent == b.accent && a.accentProposed == b.accentProposed;
}

} // namespace

DraftDocument::DraftDocument(QObject *parent)
    : QObject(parent)
{
}

void DraftDocument::reset(const CourseDraft &draft, double duration)
{
    m_undo.clear();
    m_draft = draft;
    m_duration = duration;
    m_undo.setClean();
    emit rowsReset(m_draft.rows.empty() ? -1 : 0);
    emit fieldsChanged();
}

bool DraftDocument::changeRow(int row, const DraftRow &after, const QString &what)
{
    if (row < 0 || row >= rowCount() || same(m_draft.rows[size_t(row)], after))
        return false;
    m_undo.push(new RowCommand(*this, row, m_draft.rows[size_t(row)], after, what));
    return true;
}

bool DraftDocument::changeRows(std::vector<DraftRow> after, int selectAfter, int selectBefore, const QString &what)
{
    m_undo.push(new RowsCommand(*this, m_draft.rows, std::move(after), selectBefore, selectAfter, what));
    return true;
}

bool DraftDocument::setText(int row, Column column, const QString &text)
{
    if (row < 0 || row >= rowCount())
        return false;
    DraftRow r = m_draft.rows[size_t(row)];
    switch (column) {
    case Japanese:
        r.jp = text;
        break;
    case Reading:
        r.fy = text;
        r.readingProposed = false;
        // An accent proposed for the old reading, or one the new reading cannot carry, goes with it.
        if (r.accentProposed || !accentNotation(r.fy, r.accent)) {
            r.accent.reset();
            r.accentProposed = false;
        }
        break;
    case Meaning:
        r.cn = text;
        break;
    default:
        return false;
    }
    if (!changeRow(row, r, QStringLiteral("修改文字")))
        return false;
    if (column == Reading)
        emit readingTyped(row);
    return true;
}

void DraftDocument::proposeAccent(int row, const QString &jp, const QString &fy, int type)
{
    if (row < 0 || row >= rowCount())
        return;
    DraftRow r = m_draft.rows[size_t(row)];
    if (r.jp != jp || r.fy != fy || r.accent || !accentNotation(fy, type))
        return;
    r.accent = type;
    r.accentProposed = true;
    assignRow(row, r);
}

bool DraftDocument::confirmReading(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    DraftRow r = m_draft.rows[size_t(row)];
    r.readingProposed = false;
    return changeRow(row, r, QStringLiteral("确认读音"));
}

bool DraftDocument::setAccent(int row, std::optional<int> type)
{
    if (row < 0 || row >= rowCount() || (type && !accentNotation(m_draft.rows[size_t(row)].fy, type)))
        return false;
    DraftRow r = m_draft.rows[size_t(row)];
    r.accent = type;
    r.accentProposed = false;
    return changeRow(row, r, QStringLiteral("修改重音"));
}

bool DraftDocument::confirmProposed(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    DraftRow r = m_draft.rows[size_t(row)];
    r.readingProposed = false;
    r.accentProposed = false;
    return changeRow(row, r, QStringLiteral("确认读音和重音"));
}

bool DraftDocument::moveMark(int row, bool end, double seconds)
{
    if (row < 0 || row >= rowCount())
        return false;
    DraftRow r = m_draft.rows[size_t(row)];
    if (end)
        r.end = draftedits::clampEnd(m_draft.rows, row, seconds, m_duration);
    else
        r.start = draftedits::clampStart(m_draft.rows, row, seconds, m_duration);
    r.placeDoubtful = false; // the learner has placed it
    return changeRow(row, r, end ? QStringLiteral("移动结束标记") : QStringLiteral("移动开始标记"));
}

bool DraftDocument::split(int row, double at)
{
    std::vector<DraftRow> after = m_draft.rows;
    return draftedits::splitRow(&after, row, at) && changeRows(std::move(after), row + 1, row, QStringLiteral("拆分"));
}

bool DraftDocument::merge(int row)
{
    std::vector<DraftRow> after = m_draft.rows;
    return draftedits::mergeRows(&after, row) && changeRows(std::move(after), row, row, QStringLiteral("合并"));
}

bool DraftDocument::insert(int after)
{
    std::vector<DraftRow> rows = m_draft.rows;
    return draftedits::insertRow(&rows, after, m_duration)
           && changeRows(std::move(rows), after + 1, after, QStringLiteral("插入"));
}

bool DraftDocument::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    std::vector<DraftRow> after = m_draft.rows;
    after.erase(after.begin() + row);
    const int select = std::min(row, int(after.size()) - 1);
    return changeRows(std::move(after), select, row, QStringLiteral("删除"));
}

bool DraftDocument::replaceRows(const std::vector<DraftRow> &rows, const QString &what)
{
    return changeRows(rows, rows.empty() ? -1 : 0, 0, what);
}

bool DraftDocument::setFields(const Fields &fields)
{
    if (fields == this->fields())
        return false;
    m_undo.push(new FieldsCommand(*this, this->fields(), fields));
    return true;
}

void DraftDocument::assignRows(const std::vector<DraftRow> &rows, int select)
{
    m_draft.rows = rows;
    emit rowsReset(select);
}

void DraftDocument::assignRow(int row, const DraftRow &value)
{
    if (row < 0 || row >= rowCount())
        return;
    m_draft.rows[size_t(row)] = value;
    emit rowChanged(row);
}

void DraftDocument::assignFields(const Fields &fields)
{
    m_draft.name = fields.name;
    m_draft.key = fields.key;
    m_draft.list = fields.list;
    emit fieldsChanged();
}

} // namespace wf
