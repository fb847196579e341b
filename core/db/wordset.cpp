/*
 * Serves a long word list by row number while reading only the pages that are asked for. open()
 * and openRows() store the row ids and set up empty pages; at() fills a page on first use through
 * LessonDb and adds each word's accent from a cache kept per set.
 */
#include "core/db/wordset.h"
#include "core/db/lessondb.h"

#include <algorithm>
#include <unordered_map>

namespace wf {

namespace {

const QStringList &wordColumns()
{
    // at() picks the values out by position, v[0] to v[6], so a change of this order must be made
    // there too.
    static const QStringList columns{columnName(StudyColumn::Jp),    columnName(StudyColumn::Fy),
                                     columnName(StudyColumn::Cn),    columnName(StudyColumn::Start),
                                     columnName(StudyColumn::End),   columnName(StudyColumn::Sound),
                                     columnName(StudyColumn::Id)};
    return columns;
}

} // namespace

bool WordPages::open(LessonDb &db, const QString &courseKey, QString *error)
{
    std::vector<qint64> ids;
    const bool ok = db.readSetRowIds(lessontable::Study, wordSetId(courseKey), &ids, error);
    // Done even after a failed read, so that the words of the previous course do not remain.
    openRows(db, std::move(ids));
    return ok;
}

void WordPages::openRows(LessonDb &db, std::vector<qint64> rowIds)
{
    m_db = &db;
    m_ids = std::move(rowIds);
    m_pages.clear();
    // Rounds up: 600 ids give (600 + 255) / 256 = 3 pages, and no ids give none. Replacing the
    // pages ends every reference that at() returned into them.
    m_pages.resize((m_ids.size() + PageSize - 1) / PageSize);
    m_pageFailures.assign(m_pages.size(), QString());
    m_accents.clear();
}

std::optional<int> WordPages::accentOf(const QString &setId, const QString &jp, const QString &fy) const
{
    auto found = m_accents.find(setId);
    if (found == m_accents.end()) {
        // Accents that cannot be read leave the words without them; the words themselves still show.
        SetAccents accents;
        readAccents(*m_db, setId, &accents, nullptr);
        // Stored even when the read failed, so each set is tried once until openRows() clears the
        // cache.
        found = m_accents.insert(setId, accents);
    }
    return found->of(jp, fy);
}

const Word &WordPages::at(int row, QString *error) const
{
    static const Word none;
    if (row < 0 || row >= count() || !m_db)
        return none;
    const size_t pageIndex = size_t(row / PageSize);
    std::vector<Word> &page = m_pages[pageIndex];
    if (page.empty() && m_pageFailures[pageIndex].isEmpty()) {
        // Row 300 lies in page 1, which starts at id 256, and is its entry 44. The last page may
        // be short: with 600 ids, page 2 holds 88.
        const auto first = m_ids.begin() + (row / PageSize) * PageSize;
        const std::vector<qint64> ids(first, first + std::min<ptrdiff_t>(PageSize, m_ids.end() - first));
        // Collected by id first, so the page follows the order of m_ids whatever order the rows
        // arrive in.
        std::unordered_map<qint64, Word> byId;
        const bool read = m_db->readRows(lessontable::Study, ids, wordColumns(), [&](qint64 id, const QString *v) {
            byId[id] = {v[0], v[1], v[2], v[3], v[4], v[5], accentOf(v[6], v[0], v[1]), courseOfWordSet(v[6])};
        }, &m_pageFailures[pageIndex]);
        if (read) {
            page.reserve(ids.size());
            for (qint64 id : ids)
                page.push_back(byId[id]); // a row gone meanwhile stays empty
        }
    }
    if (page.empty()) {
        if (error)
            *error = m_pageFailures[pageIndex];
        return none;
    }
    return page[size_t(row % PageSize)];
}

} // namespace wf
