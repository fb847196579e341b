#pragma once
#include <QList>
#include <QString>

#include "coursesource.h"

namespace demo {

// One prepared multiple-choice question (a row of the practice table).
struct Question
{
    QString idd;
    QString timu;       // prompt
    QString options[4]; // a, b, c, d
    QString xuanxiang;  // letter of the right option, "a" to "d"
    QString daan;       // text of the right option
    const Entry *word = nullptr; // the asked word: its clip is the question's clip
};

// The three directions, by their direction word: "中选日" (meaning shown, choose the word),
// "日选中" (word shown, choose the meaning), "音选中" (hear the word, choose the word).
QStringList directionWords();

// One question per word of the course, in word order. The three wrong options are other words of
// the same course; the choice of distractors and of the right letter is pseudo-random but fixed by
// the course key and the direction, so every build writes the same questions.
QList<Question> buildQuestions(const Course &course, const QString &directionWord);

// The prompt of a listening question.
QString listeningPrompt();

} // namespace demo
