#pragma once
#include <QString>

#include "core/db/lessonschema.h" // Direction, AllDirections, directionWord

namespace wf {

// The direction as the learner names it ("看词义选单词", "看单词选词义", "听读音选单词").
QString directionTitle(Direction direction);

// The kind of an exercise. The values are the order of the names the history stores.
enum class ExerciseKind : int { Choice = 0, Dictation = 1, Game = 2 };

// `lianxikind`, which set the results score: 1 the practice and the game, 2 the dictation.
constexpr int lianxikindOf(ExerciseKind kind) { return kind == ExerciseKind::Dictation ? 2 : 1; }

} // namespace wf
