#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "core/db/lessonschema.h"

namespace wf {

// The words a course's multiple-choice sets are made of.
struct ChoiceWord
{
    QString jp; // Japanese writing
    QString cn; // Chinese meaning
};

// One prepared multiple-choice question (a row of lianxi).
struct ChoiceQuestion
{
    QString idd;        // 1, 2, ... in the order of the words asked
    QString timu;       // prompt
    QString options[4]; // a, b, c, d
    QString xuanxiang;  // letter of the right option, "a" to "d"
    QString daan;       // text of the right option
    int word = -1;      // index of the asked word: its clip is the question's clip
};

// The direction words of the three directions, in the order of AllDirections: "中选日" (meaning
// shown, choose the word), "日选中" (word shown, choose the meaning), "音选中" (hear the word, choose
// the word).
QStringList directionWords();

// The prompt of a listening question.
QString listeningPrompt();

// A set needs this many different option texts, one right and three wrong.
constexpr int ChoiceOptions = 4;

// One question per word that has the prompt and the option text of the direction (a word without a
// meaning is asked in "音选中" only), in word order. The three wrong options are texts of other words
// of the course, each different from the right one and from each other, so the right answer never
// stands twice, also where two words share a text; nor is a word offered that the prompt fits as
// well (another word of the same meaning under a meaning prompt, of the same writing under a word
// prompt). A word that cannot get three such options is not asked in that direction. The choice of
// distractors and of the right letter is pseudo-random but fixed by the course key and the direction,
// so the same course always gets the same questions. Empty when the course has fewer than four
// different option texts for the direction.
std::vector<ChoiceQuestion> buildQuestions(const QString &courseKey, const std::vector<ChoiceWord> &words,
                                           Direction direction);
// The same by the direction's word; none for a text that names no direction.
std::vector<ChoiceQuestion> buildQuestions(const QString &courseKey, const std::vector<ChoiceWord> &words,
                                           const QString &directionWord);

} // namespace wf
