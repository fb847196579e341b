/*
 * Keeps a label showing the due counts, as a child of that label and destroyed with it. refresh()
 * only starts a count; the numbers, or the reason for a failure, arrive later by signal. The last
 * numbers are kept, so switching between the short and long form rewrites the label without
 * counting again.
 */
#include "trainer/duelabel.h"

#include <QLabel>

#include "core/daily/duecount.h"

namespace wf {

DueLabel::DueLabel(const DataTree &tree, QLabel *label)
    : QObject(label)
    , m_label(label)
    , m_count(new DueCount(tree, this))
{
    m_label->setAccessibleName(QStringLiteral("今日复习的单词数"));
    connect(m_count, &DueCount::counted, this, [this](int due, int tomorrow) {
        m_due = due;
        m_tomorrow = tomorrow;
        m_label->setText(m_tomorrowShown ? text(due, tomorrow) : text(due));
        m_label->setToolTip(QStringLiteral("今天到期要复习的单词（所有课程）：%1 个；明天另有 %2 个到期").arg(due).arg(tomorrow));
        emit counted(due);
    });
    connect(m_count, &DueCount::problem, this, [this](const QString &why) {
        // With both values gone, setTomorrowShown() leaves the label empty until a count succeeds.
        m_due.reset();
        m_tomorrow.reset();
        m_label->setText(QString());
        m_label->setToolTip(why);
        emit problem(QStringLiteral("复习记录无法读取：%1").arg(why));
    });
}

DueLabel::~DueLabel() = default;

void DueLabel::refresh()
{
    m_count->start();
}

bool DueLabel::counting() const
{
    return m_count->running();
}

QString DueLabel::text(int due)
{
    return QStringLiteral("复习 %1 个").arg(due);
}

QString DueLabel::text(int due, int tomorrow)
{
    return text(due) + QStringLiteral(" · 明天 %1 个").arg(tomorrow);
}

void DueLabel::setTomorrowShown(bool shown)
{
    m_tomorrowShown = shown;
    if (m_due)
        m_label->setText(shown ? text(*m_due, m_tomorrow.value_or(0)) : text(*m_due));
}

} // namespace wf
