/*
 * Serves the words of a course by row without loading them all: open reads only the row ids of the
 * set, and at fetches a page of words from the database the first time a row on it is asked for.
 * Fetched pages stay until the next open, and the LessonDb is kept by pointer, so it must outlive
 * the calls to at.
 */
#include "core/wordset.h"
#include "core/lessondb.h"

#include <algorithm>
#include <unordered_map>

namespace wf {

QString wordSetId(const QString &courseKey)
{
    return courseKey + QStringLiteral("单词");
}

namespace {

const QStringList &wordColumns()
{
    static const QStringList columns{QStringLiteral("jp"),    QStringLiteral("fy"),  QStringLiteral("cn"),
                                     QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("sound")};
    return columns;
}

} // namespace

bool WordPages::open(LessonDb &db, const QString &courseKey, QString *error)
{
    m_db = &db;
    m_pages.clear();
    const bool ok = db.readSetRowIds(QStringLiteral("study"), wordSetId(courseKey), &m_ids, error);
    // Rounds up, so one id past a full page gets a page of its own.
    m_pages.resize((m_ids.size() + PageSize - 1) / PageSize);
    return ok;
}

const Word &WordPages::at(int row) const
{
    static const Word none;
    if (row < 0 || row >= count() || !m_db)
        return none;
    std::vector<Word> &page = m_pages[size_t(row / PageSize)];
    if (page.empty()) {
        const auto first = m_ids.begin() + (row / PageSize) * PageSize;
        const std::vector<qint64> ids(first, first + std::min<ptrdiff_t>(PageSize, m_ids.end() - first));
        std::unordered_map<qint64, Word> byId;
        m_db->readRows(QStringLiteral("study"), ids, wordColumns(), [&](qint64 id, const QString *v) {
            byId[id] = {v[0], v[1], v[2], v[3], v[4], v[5]};
        });
        page.reserve(ids.size());
        // Walking the ids keeps the order of the set, whatever order the rows arrived in.
        for (qint64 id : ids)
            page.push_back(byId[id]); // a row gone meanwhile stays empty
    }
    return page[size_t(row % PageSize)];
}

} // namespace wf
