#include "core/maker/questionsets.h"

#include <QSet>
#include <random>

namespace wf {
namespace {

quint32 seedFor(const QString &text)
{
    quint32 h = 2166136261u; // FNV-1a over the UTF-8 bytes
    for (char c : text.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

// Up to this many askable words, each question shuffles all the others and takes the first fitting
// ones; above it, distractors are drawn one by one, so that a long course costs no more per question.
constexpr size_t FullShuffleLimit = 64;

} // namespace

QStringList directionWords()
{
    QStringList words;
    for (Direction d : AllDirections)
        words << directionWord(d);
    return words;
}

QString listeningPrompt()
{
    return QStringLiteral("请听录音，选择听到的单词");
}

std::vector<ChoiceQuestion> buildQuestions(const QString &courseKey, const std::vector<ChoiceWord> &words,
                                           const QString &directionWord)
{
    const std::optional<Direction> direction = directionOfWord(directionWord);
    return direction ? buildQuestions(courseKey, words, *direction) : std::vector<ChoiceQuestion>{};
}

std::vector<ChoiceQuestion> buildQuestions(const QString &courseKey, const std::vector<ChoiceWord> &words,
                                           Direction direction)
{
    const bool meaningShown = direction == Direction::MeaningToWord;
    const bool chooseMeaning = direction == Direction::WordToMeaning;
    const auto optionText = [&](const ChoiceWord &w) -> const QString & { return chooseMeaning ? w.cn : w.jp; };

    std::vector<int> askable; // words with the texts this direction shows and offers
    QSet<QString> texts;
    for (size_t i = 0; i < words.size(); ++i) {
        const ChoiceWord &w = words[i];
        if (w.jp.trimmed().isEmpty() || ((meaningShown || chooseMeaning) && w.cn.trimmed().isEmpty()))
            continue;
        askable.push_back(int(i));
        texts.insert(optionText(w));
    }
    if (texts.size() < ChoiceOptions)
        return {};

    // std::mt19937 gives the same numbers everywhere; the distributions of <random> do not, so
    // numbers are reduced by hand.
    std::mt19937 rng(seedFor(courseKey + directionWord(direction)));
    const size_t n = askable.size();
    std::vector<ChoiceQuestion> questions;
    questions.reserve(n);
    std::vector<size_t> others;
    for (size_t i = 0; i < n; ++i) {
        const ChoiceWord &word = words[size_t(askable[i])];
        ChoiceQuestion q;
        q.idd = QString::number(questions.size() + 1);
        q.timu = meaningShown ? word.cn : chooseMeaning ? word.jp : listeningPrompt();
        q.daan = optionText(word);
        q.word = askable[i];

        // A wrong option is a text other than the right one, of a word that the prompt does not fit
        // as well (two words with the same meaning make no pair of options of a meaning prompt).
        QStringList wrong;
        const auto take = [&](size_t j) {
            const ChoiceWord &other = words[size_t(askable[j])];
            const QString &t = optionText(other);
            if (j != i && t != q.daan && !wrong.contains(t)
                && !(meaningShown && other.cn == word.cn) && !(chooseMeaning && other.jp == word.jp))
                wrong << t;
        };
        int right = 0;
        if (n <= FullShuffleLimit) {
            others.clear();
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    others.push_back(j);
            for (size_t k = others.size() - 1; k > 0; --k) // Fisher-Yates
                std::swap(others[k], others[size_t(rng() % quint32(k + 1))]);
            right = int(rng() % 4u);
            for (size_t j : others)
                if (wrong.size() < ChoiceOptions - 1)
                    take(j);
        } else {
            right = int(rng() % 4u);
            for (int tries = 0; wrong.size() < ChoiceOptions - 1 && tries < 64; ++tries)
                take(size_t(rng() % quint32(n)));
            const size_t from = size_t(rng() % quint32(n)); // many words sharing texts: look at each
            for (size_t k = 0; wrong.size() < ChoiceOptions - 1 && k < n; ++k)
                take((from + k) % n);
        }
        if (wrong.size() < ChoiceOptions - 1)
            continue; // every other word fits this prompt too: the word is not asked this way
        q.xuanxiang = QString(QLatin1Char(char('a' + right)));
        for (int slot = 0, next = 0; slot < ChoiceOptions; ++slot)
            q.options[slot] = slot == right ? q.daan : wrong.value(next++);
        questions.push_back(q);
    }
    return questions;
}

} // namespace wf
