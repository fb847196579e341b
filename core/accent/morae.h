#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace wf {

// Kana rules of the pitch accent, without a dictionary.

// The morae of a reading in hiragana or katakana: a kana with the small ゃゅょ (ぁぃぅぇぉゎ) after
// it is one mora; っ, ん and the long mark ー are morae of their own. Spaces and ・ are skipped. Empty
// for a text with anything else in it (kanji, Latin letters), so a count is never a guess.
QStringList splitMorae(const QString &kana);

// Katakana written as hiragana and back; other characters stay as they are.
QString toHiragana(const QString &text);
QString toKatakana(const QString &text);

// The Tokyo accent of a word: `type` is the mora after which the pitch falls (0: it never falls).
struct AccentPattern
{
    std::vector<bool> high; // one per mora
    bool particleHigh = false; // the pitch of a particle said after the word
};

// The high and low morae of accent `type` on a word of `morae` morae: type 0 rises after the first
// mora and stays high (a particle too), type 1 starts high and falls after the first, type n rises
// after the first and falls after the n-th. Empty when the type does not fit the count.
std::optional<AccentPattern> accentPattern(int type, int morae);

// The name a screen reader says for the accent: "平板型 0", "頭高型 1", "中高型 n" (1 < n < morae),
// "尾高型 n" (n = morae). Empty when the type does not fit the count.
QString accentTypeName(int type, int morae);

// The digit form of the accent, as superscript digits after the reading: 0 is "⁰", 12 is "¹²".
QString accentDigits(int type);

// One word of a compound as the dictionary gives it, to find the accent of the whole.
struct AccentPart
{
    QString pos;             // part of speech (the dictionary's first feature), such as "名詞"
    std::optional<int> type; // the part's own accent type, if known
    int morae = 0;
    QString pronunciation;   // in katakana ("ギンコー"), to keep a moved fall off a special mora
    QString rule;            // its combination rule with what comes before it ("C1", "F2@0", "名詞%F1/動詞%F2@1", "*")
};

// The accent of a word written as several dictionary words, by the combination rules of its parts
// after the first: F (the part is dependent: F1 keeps the accent, F2@x moves an accent-less one to
// x morae after the part's start, F3@x moves a present one, F4@x moves it always, F5 makes it 0),
// C (the part is the head of a compound noun: C1 puts the fall at the part's own accent, C2 on its
// first mora, C3 just before it, C4 makes it 0, C5 keeps it) and P (P1, P2, P6, P14 for a prefix
// before the part). A fall a rule puts on a special mora (ー, ン, ッ) moves to the mora before it
// (銀行 ギンコー + 員 C3: 3, not 4). A rule may depend on the part of speech before it ("名詞%F1/動詞%F2@0"). Empty
// when a part has no type where the rule needs one, or a rule the combination does not know: no
// type rather than a guess.
std::optional<int> combineAccent(const std::vector<AccentPart> &parts);

} // namespace wf
