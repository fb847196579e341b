#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace wf {

// The dictionary's accents, asked of the helper program wordfern-pitch (beside the program or in
// ../libexec/wordfern/): only it links MeCab with the accent dictionary, so no window loads them.

// The helper's path; empty when it is not there.
QString accentHelperPath();

struct AccentQuery
{
    QString word;    // the Japanese
    QString reading; // kana; the accent is that of this reading
};

// The accent type of each query, in their order: none where the dictionary cannot tell (a word it
// does not know whole, a reading its analyses do not spell, a compound its rules do not settle) or
// where the query has no word or no reading. False with *error when the helper is missing, cannot
// run or fails (its message); false without an error when `cancelled` (asked every 100 ms) said so.
bool lookUpAccents(const std::vector<AccentQuery> &queries, std::vector<std::optional<int>> *types,
                   QString *error, const std::function<bool()> &cancelled = {});

} // namespace wf
