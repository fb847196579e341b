#include "core/daily/dailyreview.h"

#include <QSet>
#include <algorithm>

#include "core/base/settingsfile.h"

namespace wf {

DailyReview::DailyReview(DataTree tree, LessonDb *words, LessonDb *practice)
    : m_tree(std::move(tree))
    , m_wordDb(words)
    , m_practice(practice)
    , m_words(words)
{
}

bool DailyReview::refresh(qint64 now, QString *error)
{
    m_settings = ReviewSettings::read(SettingsFile(m_tree.settingsFile()));
    ReviewLog log(m_tree.historyDatabase());
    std::optional<std::vector<WordMemory>> memory = log.memory(m_settings.parameters, m_settings.retention, m_settings.days(), error);
    m_memory = memory ? std::move(*memory) : std::vector<WordMemory>{};
    countDue(now);
    // A new word answered meanwhile is no longer new: it is in the log (and due, if it is).
    QSet<QString> answered;
    for (const WordMemory &m : m_memory)
        answered.insert(m.course + QChar(0x1f) + m.word);
    m_added.removeIf([&](const ReviewItem &i) { return answered.contains(i.course + QChar(0x1f) + i.word); });
    return memory.has_value();
}

void DailyReview::countDue(qint64 now)
{
    std::vector<WordMemory> due = dueWords(m_memory, m_settings.parameters, now, m_settings.days());
    // Reviews of a word no course holds any longer are kept, but it is not due (nothing to ask).
    due.erase(std::remove_if(due.begin(), due.end(),
                             [this](const WordMemory &m) { return !m_words.holds(m.course, m.word, nullptr).value_or(true); }),
              due.end());
    m_due = reviewItems(due);
}

int DailyReview::courseCount() const
{
    QSet<QString> courses;
    for (const ReviewItem &i : m_due)
        courses.insert(i.course);
    return int(courses.size());
}

int DailyReview::addNewWords(const QString &firstCourse, qint64 now, QString *error)
{
    if (!m_wordDb)
        return -1;
    ReviewLog log(m_tree.historyDatabase());
    const std::optional<std::vector<Review>> all = log.all(error);
    if (!all)
        return -1;
    const int room = m_settings.newPerDay - firstAnsweredOn(*all, now, m_settings.days()) - int(m_added.size());
    if (room <= 0)
        return 0;
    QString why;
    QStringList courses = m_words.courseKeys(&why);
    courses.prepend(firstCourse);
    const std::optional<QList<NewWord>> fresh = newWords(*m_wordDb, courses, m_memory, room + int(m_added.size()), error);
    if (!fresh)
        return -1;
    int added = 0;
    for (const NewWord &w : *fresh) {
        const ReviewItem item{w.course, w.word.jp};
        if (added < room && !m_added.contains(item)) {
            m_added.append(item);
            ++added;
        }
    }
    return added;
}

bool DailyReview::setRetention(double retention, qint64 now, QString *error)
{
    m_settings.retention = std::clamp(std::round(retention * 100) / 100, ReviewSettings::MinRetention,
                                      ReviewSettings::MaxRetention);
    SettingsFile file(m_tree.settingsFile());
    const bool stored = m_settings.write(file, error);
    QString ignored;
    ReviewLog log(m_tree.historyDatabase());
    if (std::optional<std::vector<WordMemory>> memory = log.memory(m_settings.parameters, m_settings.retention, m_settings.days(), &ignored))
        m_memory = std::move(*memory);
    countDue(now);
    return stored;
}

ReviewRows DailyReview::rows(ReviewExercise exercise, QString *error)
{
    const QList<ReviewItem> all = items();
    if (const std::optional<Direction> direction = reviewDirection(exercise))
        return m_practice ? questionRows(m_words, *m_practice, *direction, all, error) : ReviewRows{};
    return wordRows(m_words, all, error);
}

} // namespace wf
