#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "core/maker/pcm.h"
#include "core/shadowing/shadowing.h"

namespace wf {

// How closely an attempt follows the pitch pattern of its model, 0 to 100.
//
// Both recordings are cut to their speech (the frames within 35 dB of their loudest), described
// every 10 ms by 12 mel cepstra (mean removed, so the voice and the microphone matter little) and
// aligned in time by dynamic time warping on those. Each pitch contour is taken in semitones from
// its own median, so a higher or lower voice is the same pattern. Along the alignment every model
// frame that is voiced scores 1 - |difference| / 3 semitones (at least 0) when the attempt is
// voiced there too, and 0 when it is not; the figure is the mean of those scores times 100.
// Empty when either recording holds no voiced speech, or is longer than `longestClip` seconds (the
// alignment's table grows with the product of the lengths).
constexpr double longestClip = 30;
std::optional<int> pitchSimilarity(const Pcm &model, const Pcm &attempt);

// The same for two recordings on disk (decoded at 16 kHz); *error says why when empty.
std::optional<int> pitchSimilarity(const QString &model, const QString &attempt, QString *error);

// The model drawn, and with an attempt the attempt aligned to it with the same figure, and the
// notes of the attempt's falls the model does not make (core/shadowing). Both at 16 kHz.
ShadowingAnalysis analyseShadowing(const Pcm &model, const Pcm *attempt);

} // namespace wf
