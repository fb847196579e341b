#include "core/daily/dailyreview.h"

#include <QSet>
#include <algorithm>

#include "core/base/errors.h"

namespace wf {

DailyReview::DailyReview(DataTree tree, LessonDb *words, LessonDb *practice)
    : m_view(std::move(tree))
    , m_wordDb(words)
    , m_practice(practice)
    , m_words(words)
{
}

bool DailyReview::refresh(qint64 now, QString *error)
{
    m_view.reload();
    const bool read = m_view.memory(error) != nullptr;
    countDue(now);
    // A new word answered meanwhile is no longer new: it is in the log (and due, if it is).
    QSet<QString> answered;
    for (const WordMemory &m : memory())
        answered.insert(wordKey(m.course, m.word));
    m_added.removeIf([&](const ReviewItem &i) { return answered.contains(wordKey(i.course, i.word)); });
    return read;
}

const std::vector<WordMemory> &DailyReview::memory()
{
    static const std::vector<WordMemory> none;
    const std::vector<WordMemory> *all = m_view.memory(nullptr);
    return all ? *all : none;
}

void DailyReview::countDue(qint64 now)
{
    // Reviews of a word no course holds any longer are kept, but it is not due (nothing to ask).
    const std::optional<std::vector<WordMemory>> due =
        m_view.memory(nullptr)
            ? m_view.due(now, [this](const QString &course, const QString &word) {
                  return m_words.holds(course, word, nullptr).value_or(true);
              }, nullptr)
            : std::nullopt;
    m_due = due ? reviewItems(*due) : QList<ReviewItem>{};
}

int DailyReview::courseCount() const
{
    QSet<QString> courses;
    for (const ReviewItem &i : m_due)
        courses.insert(i.course);
    return int(courses.size());
}

std::optional<int> DailyReview::addNewWords(const QString &firstCourse, qint64 now, QString *error)
{
    if (!m_wordDb) {
        fail(error, QStringLiteral("单词数据库没有打开"));
        return std::nullopt;
    }
    const std::optional<int> firstToday = m_view.firstAnsweredToday(now, error);
    if (!firstToday)
        return std::nullopt;
    const int room = newPerDay() - *firstToday - int(m_added.size());
    if (room <= 0)
        return 0;
    QString why;
    QStringList courses = m_words.courseKeys(&why);
    courses.prepend(firstCourse);
    const std::optional<QList<NewWord>> fresh = newWords(*m_wordDb, courses, memory(), room + int(m_added.size()), error);
    if (!fresh)
        return std::nullopt;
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
    const bool stored = m_view.setRetention(retention, error);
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
