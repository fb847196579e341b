#pragma once
#include <QList>

namespace wf {

// Which record each question of a run asks. Question k asks the k-th record of the order: the
// drawn order (`orderlist`) when shuffled, else the query order, each read when the question comes,
// so that the shuffle box acts from the next question on. A record may be asked again: it then
// comes back after AgainGap other questions, or at the end when fewer are left, and the run grows
// by one question. Questions are fixed one after the other as the run reaches them; going back to
// a question (taking an answer back) lets the ones after it be fixed anew.
class RunOrder
{
public:
    static constexpr int AgainGap = 3;

    // A new run over `itemtotal` records, nothing asked again.
    void begin(int itemtotal);
    // The record (1-based place in the question list) that question k asks, fixing the questions
    // up to k; 0 past the end of the run or for k below 1.
    int record(int k, const QList<int> &orderlist, bool shuffle);
    // The questions of the run: the records, and those asked again.
    int length() const { return m_total + m_again; }
    int itemtotal() const { return m_total; }
    // The record of question k (fixed) is asked again after AgainGap other questions; once only
    // for each question.
    void askAgain(int k);
    // Whether question k has its record asked again later.
    bool asksAgain(int k) const;
    // The record question k was to ask again is not asked again after all (answered right).
    void dropAgain(int k);
    // Questions after k are no longer fixed (a record asked again among them waits again).
    void back(int k);

    bool operator==(const RunOrder &) const = default;

private:
    struct Again
    {
        int record = 0;
        int dueAt = 0; // the question it comes back as, at the earliest
        int from = 0;  // the question whose answer asked for it
        bool operator==(const Again &) const = default;
    };
    struct Asked
    {
        int record = 0;
        int base = 0;  // its place in the order; 0 for a record asked again
        Again again;   // for a record asked again: what asked for it
        bool operator==(const Asked &) const = default;
    };

    int m_total = 0;
    int m_again = 0;    // records asked again, fixed or waiting
    int m_baseUsed = 0; // places of the order fixed as questions
    QList<Asked> m_asked;   // question k is m_asked[k - 1]
    QList<Again> m_waiting; // asked again, not fixed yet
};

} // namespace wf
