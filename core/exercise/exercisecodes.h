#pragma once
#include <QString>

namespace wf {

// The direction of a multiple-choice question. The values are the numbers the history stores.
enum class Direction : int {
    MeaningToWord = 0, // 中选日: the meaning shown, the word chosen
    WordToMeaning = 1, // 日选中: the word shown, the meaning chosen
    SoundToWord = 2,   // 音选中: the word heard, the meaning chosen
};
constexpr Direction AllDirections[] = {Direction::MeaningToWord, Direction::WordToMeaning, Direction::SoundToWord};

// The direction word of the question sets' ids ("中选日", "日选中", "音选中").
QString directionWord(Direction direction);
// The direction as the learner names it ("看词义选单词", "看单词选词义", "听读音选单词").
QString directionTitle(Direction direction);

// The kind of an exercise. The values are the order of the names the history stores.
enum class ExerciseKind : int { Choice = 0, Dictation = 1, Game = 2 };

// `lianxikind`, which set the results score: 1 the practice and the game, 2 the dictation.
constexpr int lianxikindOf(ExerciseKind kind) { return kind == ExerciseKind::Dictation ? 2 : 1; }

} // namespace wf
