/*
 * Maps a direction to its fixed Chinese title; a value outside the three listed cases yields a
 * null string.
 */
#include "core/exercise/exercisecodes.h"

namespace wf {

QString directionTitle(Direction direction)
{
    switch (direction) {
    case Direction::MeaningToWord: return QStringLiteral("看词义选单词");
    case Direction::WordToMeaning: return QStringLiteral("看单词选词义");
    case Direction::SoundToWord: return QStringLiteral("听读音选单词");
    }
    return {};
}

} // namespace wf
