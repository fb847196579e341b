#include "core/daily/coursewords.h"

#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/db/wordset.h"
#include "core/import/legacyimport.h"

namespace wf {

QString clipKey(const QString &sound, const QString &start, const QString &end)
{
    const auto mark = [](const QString &text) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        return ok ? QString::number(value, 'f', 3) : text.trimmed();
    };
    return sound.trimmed().toLower() + QChar(0x1f) + mark(start) + QChar(0x1f) + mark(end);
}

const std::vector<CourseWord> *CourseWords::words(const QString &course, QString *error)
{
    if (const auto it = m_courses.constFind(course); it != m_courses.constEnd())
        return &it->words;
    if (!m_db || !m_db->isOpen()) {
        if (error)
            *error = QStringLiteral("单词数据库没有打开");
        return nullptr;
    }
    const QString table = lessontable::Study;
    std::vector<qint64> ids;
    if (!m_db->readSetRowIds(table, wordSetId(course), &ids, error))
        return nullptr;
    QHash<qint64, CourseWord> read;
    const QStringList columns{columnName(StudyColumn::Jp),    columnName(StudyColumn::Fy),
                              columnName(StudyColumn::Cn),    columnName(StudyColumn::Sound),
                              columnName(StudyColumn::Start), columnName(StudyColumn::End)};
    if (!m_db->readRows(table, ids, columns,
                        [&](qint64 id, const QString *v) { read.insert(id, {v[0], v[1], v[2], v[3], v[4], v[5], id}); },
                        error))
        return nullptr;
    Course c;
    for (const qint64 id : ids) {
        const CourseWord w = read.value(id);
        if (w.jp.isEmpty())
            continue;
        const int index = int(c.words.size());
        c.words.push_back(w);
        if (!c.byText.contains(w.jp)) // a word written twice: the first row names it
            c.byText.insert(w.jp, index);
        if (!c.byClip.contains(clipKey(w.sound, w.start, w.end)))
            c.byClip.insert(clipKey(w.sound, w.start, w.end), index);
    }
    return &m_courses.insert(course, std::move(c))->words;
}

QStringList CourseWords::courseKeys(QString *error)
{
    QStringList keys;
    if (!m_db || !m_db->isOpen()) {
        if (error)
            *error = QStringLiteral("单词数据库没有打开");
        return keys;
    }
    if (!readCourseKeys(*m_db, &keys, error))
        return {};
    return keys;
}

std::optional<bool> CourseWords::holds(const QString &course, const QString &word, QString *error)
{
    if (!m_keys) {
        QString why;
        QStringList keys = courseKeys(&why);
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return std::nullopt;
        }
        m_keys = std::move(keys);
    }
    if (!m_keys->contains(course))
        return false;
    if (!words(course, error))
        return std::nullopt;
    return m_courses[course].byText.contains(word);
}

HeldWords::HeldWords(const QString &wordDatabase)
{
    const DbFormat format = detectFormat(wordDatabase);
    if (format != DbFormat::Sqlite && !(format == DbFormat::Access && importedCopyState(wordDatabase) == CopyState::Current))
        return;
    m_db = std::make_unique<LessonDb>();
    m_ok = m_db->open(wordDatabase);
    m_words = std::make_unique<CourseWords>(m_db.get());
}

HeldWords::~HeldWords() = default;

bool HeldWords::holds(const QString &course, const QString &word)
{
    if (!m_ok)
        return true;
    const std::optional<bool> held = m_words->holds(course, word, nullptr);
    return held.value_or(true);
}

const CourseWord *CourseWords::find(const QString &course, const QString &text, const QString &sound,
                                    const QString &start, const QString &end, QString *error)
{
    if (!words(course, error))
        return nullptr;
    const Course &c = m_courses[course];
    int index = c.byText.value(text.trimmed(), -1);
    if (index < 0 && !sound.isEmpty())
        index = c.byClip.value(clipKey(sound, start, end), -1);
    return index < 0 ? nullptr : &c.words[size_t(index)];
}

} // namespace wf
