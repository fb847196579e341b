#pragma once
#include <QString>
#include <memory>
#include <optional>

namespace wf {

// The accent of a word as the dictionary proposes it.
struct WordAccent
{
    QString reading;         // hiragana: the given reading, else the dictionary's; empty when unknown
    std::optional<int> type; // the Tokyo accent type; none when the dictionary cannot tell
    int morae = 0;           // of the reading (0 when there is none)
};

// Open JTalk's NAIST dictionary read through MeCab: each entry's features end with its reading,
// pronunciation, "accent/morae" and its combination rule. The installed dictionary has no dicrc, so
// it is opened through a private folder of links to its files with one of its own.
class AccentDictionary
{
public:
    // The dictionary folder: $WORDFERN_NAIST_DIC, else where Debian installs it.
    AccentDictionary();
    explicit AccentDictionary(const QString &folder);
    ~AccentDictionary();
    AccentDictionary(const AccentDictionary &) = delete;
    AccentDictionary &operator=(const AccentDictionary &) = delete;

    bool available() const;
    QString error() const; // why it is not available, for the learner

    // The accent of `word`. With a reading, the dictionary's analysis whose readings spell it is
    // used (日本 にほん, not にっぽん), among its best few; none matching gives no type. A word the
    // dictionary does not know whole (a part unknown to it) gets no type; a word it splits into
    // several gets the combination of their rules, or none.
    WordAccent lookup(const QString &word, const QString &reading = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wf
