#pragma once
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "core/db/lessonschema.h" // wordSetId

namespace wf {

class LessonDb;

// One word of a course as the word lists show and read it.
struct Word
{
    QString jp, fy, cn;        // Japanese, kana reading (as stored, without brackets), Chinese
    QString start, end, sound; // its clip: marks in seconds and the recording's name
    std::optional<int> accent; // the accent type of its reading, where the course keeps one
    QString course;            // the key of the course it belongs to
};

// A course's words for a list of any length: the set's row ids are read at once, the words a page
// at a time when first asked for, so that a list costs what it shows rather than what it holds.
// It reads through `db`, which must stay open while the pages are used.
class WordPages
{
public:
    // Fails when the set cannot be read (no words then); an empty set is no error.
    bool open(LessonDb &db, const QString &courseKey, QString *error);
    // The words of these rows of table study, in this order (words of several courses).
    void openRows(LessonDb &db, std::vector<qint64> rowIds);
    int count() const { return int(m_ids.size()); }
    // The word of a row; an empty word outside the set or where its page cannot be read, and then
    // *error (may be null) says why. A page that failed is not read again.
    const Word &at(int row, QString *error = nullptr) const;

    static constexpr int PageSize = 256;

private:
    std::optional<int> accentOf(const QString &setId, const QString &jp, const QString &fy) const;

    LessonDb *m_db = nullptr;
    std::vector<qint64> m_ids; // in the order of the set
    mutable std::vector<std::vector<Word>> m_pages; // empty until read
    mutable std::vector<QString> m_pageFailures;    // why a page could not be read
    mutable QHash<QString, SetAccents> m_accents;   // of each set met, read with its first page
};

} // namespace wf
