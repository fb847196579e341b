#pragma once
#include <array>

#include "core/daily/reviewplan.h"
#include "ui/skin/skinnedpanel.h"

class QLabel;

namespace wf {

class ButtonEx;
class DailyReview;

// The panel of today's review (`reviewpic`, the main window's mode 9, the tenth): how many words are
// due and from how many courses, the desired retention with its two buttons, 加入新词, and one
// button for each exercise the review can be run in. It shows the review and forwards the clicks.
class ReviewPanel : public SkinnedPanel
{
    Q_OBJECT
public:
    ReviewPanel(DailyReview &review, QWidget *parent = nullptr);

    // Shows the review as it is now; `note`: why it cannot be run as it is (empty: nothing to say).
    void showReview(const QString &note = {});
    // The keyboard on the first way to review, where its mark shows.
    void focusFirst();
    QString note() const;

signals:
    void startRequested(wf::ReviewExercise exercise);
    void newWordsRequested();
    void retentionStepped(int hundredths); // +1 or -1

private:
    DailyReview &m_review;
    QLabel *m_duetext;
    QLabel *m_retention;
    QLabel *m_xincitext;
    QLabel *m_note;
    std::array<ButtonEx *, 5> m_start{};
    ButtonEx *m_xinci;
    std::array<ButtonEx *, 2> m_retentionButtons{};
};

} // namespace wf
