/*
 * Builds the panel of today's review from its skin controls and turns each click into a signal; no
 * click changes the review here. The constructor creates the labels and buttons once, and
 * showReview() then reads the counts, the retention and the daily limit out of the DailyReview it
 * was given by reference. Nothing refreshes by itself, so showReview() has to be called again
 * after the review changes.
 */
#include "trainer/reviewpanel.h"

#include <QLabel>

#include "core/daily/dailyreview.h"
#include "ui/widgets/buttonex.h"

namespace wf {

ReviewPanel::ReviewPanel(DailyReview &review, QWidget *parent)
    : SkinnedPanel(QStringLiteral("reviewpic"), parent)
    , m_review(review)
{
    setObjectName(QStringLiteral("reviewpic"));
    m_duetext = label(QStringLiteral("duetext"));
    m_duetext->setWordWrap(true);
    label(QStringLiteral("retentioncaption"), QStringLiteral("记忆保持率"));
    m_retention = label(QStringLiteral("retentiontext"));
    m_retention->setAccessibleName(QStringLiteral("记忆保持率"));
    label(QStringLiteral("retentionhint"), QStringLiteral("到期时能想起单词的把握：越高复习越勤，可设 70% 到 97%"));
    m_xincitext = label(QStringLiteral("xincitext"));
    label(QStringLiteral("fushicaption"), QStringLiteral("选择复习方式（Tab 选择，空格或回车确定），再在练习中按『开始』："));
    m_note = label(QStringLiteral("note"));
    m_note->setWordWrap(true);

    const ReviewExercise exercises[] = {ReviewExercise::ChooseWord, ReviewExercise::ChooseMeaning,
                                        ReviewExercise::HearChooseWord, ReviewExercise::Dictation,
                                        ReviewExercise::Listening};
    // The index joins three things: the control fushibtn(i), the slot m_start[i] and exercises[i],
    // so their orders must agree. The exercise is copied into the lambda because the array is gone
    // once the constructor returns.
    for (int i = 0; i < 5; ++i) {
        m_start[size_t(i)] = button(QStringLiteral("fushibtn(%1)").arg(i));
        connect(m_start[size_t(i)], &ButtonEx::Click, this, [this, e = exercises[i]] { emit startRequested(e); });
    }
    m_xinci = button(QStringLiteral("xincibtn"));
    connect(m_xinci, &ButtonEx::Click, this, &ReviewPanel::newWordsRequested);
    // retentionbtn(1), stored at index 0, asks for +1 and retentionbtn(2) for -1; the tab chain
    // below visits the lowering button first.
    for (int i = 0; i < 2; ++i) {
        m_retentionButtons[size_t(i)] = button(QStringLiteral("retentionbtn(%1)").arg(i + 1));
        connect(m_retentionButtons[size_t(i)], &ButtonEx::Click, this, [this, i] { emit retentionStepped(i == 0 ? 1 : -1); });
    }
    setTabChain({m_start[0], m_start[1], m_start[2], m_start[3], m_start[4], m_xinci, m_retentionButtons[1],
                 m_retentionButtons[0]});
}

void ReviewPanel::showReview(const QString &note)
{
    const int due = int(m_review.due().size());
    const int added = int(m_review.added().size());
    QString text = due > 0 ? QStringLiteral("今天到期 %1 个单词，来自 %2 个课程，最容易忘的排在前面。")
                                 .arg(due)
                                 .arg(m_review.courseCount())
                           : QStringLiteral("今天没有到期的单词。");
    if (added > 0)
        text += QStringLiteral("另加新词 %1 个。").arg(added);
    // Only when nothing is due and nothing was added does the text point to the button for new
    // words.
    if (due + added == 0)
        text += QStringLiteral("可以点击『加入新词』学习从未练过的单词。");
    m_duetext->setText(text);
    // Retention is held as a fraction, 0.9 being shown as 90%; rounding keeps a product that falls
    // just under a whole number from losing one percent.
    m_retention->setText(QStringLiteral("%1%").arg(qRound(m_review.retention() * 100)));
    m_xincitext->setText(QStringLiteral("每天最多 %1 个新词（从当前课程开始）").arg(m_review.newPerDay()));
    m_note->setText(note);
}

void ReviewPanel::focusFirst()
{
    m_start[0]->setFocus(Qt::OtherFocusReason);
}

QString ReviewPanel::note() const
{
    return m_note->text();
}

} // namespace wf
