/*
 * Decides which record each question of a run asks, by fixing questions one by one from the base
 * order or from the records waiting to be asked again, and by undoing them from the end.
 */
#include "core/exercise/runorder.h"

#include <algorithm>

namespace wf {

void RunOrder::begin(int itemtotal)
{
    *this = RunOrder();
    m_total = std::max(itemtotal, 0);
}

int RunOrder::record(int k, const QList<int> &orderlist, bool shuffle)
{
    if (k < 1)
        return 0;
    while (m_asked.size() < k) {
        const int next = int(m_asked.size()) + 1;
        // A record asked again comes back when its turn has come, or when the order has run out.
        auto due = std::min_element(m_waiting.begin(), m_waiting.end(),
                                    [](const Again &a, const Again &b) { return a.dueAt < b.dueAt; });
        // With a gap of 3, a repeat asked for at question 2 is due at 6. In a run of three records
        // the order is used up after question 3, so it comes back as question 4.
        if (due != m_waiting.end() && (due->dueAt <= next || m_baseUsed >= m_total)) {
            m_asked.append({due->record, 0, *due});
            m_waiting.erase(due);
        } else if (m_baseUsed < m_total) {
            const int base = ++m_baseUsed;
            const int record = shuffle && base <= orderlist.size() ? orderlist[base - 1] : base;
            m_asked.append({record, base, {}});
        } else {
            return 0;
        }
    }
    return m_asked[k - 1].record;
}

void RunOrder::askAgain(int k)
{
    if (k < 1 || k > m_asked.size() || asksAgain(k))
        return;
    m_waiting.append({m_asked[k - 1].record, k + AgainGap + 1, k});
    ++m_again;
}

bool RunOrder::asksAgain(int k) const
{
    const auto from = [k](const Again &a) { return a.from == k; };
    return std::any_of(m_waiting.begin(), m_waiting.end(), from)
           || std::any_of(m_asked.begin(), m_asked.end(), [&](const Asked &a) { return a.base == 0 && from(a.again); });
}

void RunOrder::dropAgain(int k)
{
    const qsizetype before = m_waiting.size();
    // Only a waiting repeat can be dropped; one already fixed as a question stays and still counts
    // in m_again.
    m_waiting.removeIf([k](const Again &a) { return a.from == k; });
    m_again -= int(before - m_waiting.size());
}

void RunOrder::back(int k)
{
    while (m_asked.size() > std::max(k, 0)) {
        const Asked last = m_asked.takeLast();
        // Places are handed out in rising order, so undoing from the end frees the highest first
        // and lowering the counter is enough.
        if (last.base > 0)
            --m_baseUsed;
        else
            m_waiting.append(last.again);
    }
}

} // namespace wf
