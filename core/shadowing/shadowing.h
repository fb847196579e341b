#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace wf {

// Shadowing: the learner says a clip after its model, and the attempt is compared with the model.
// Every track here has one frame every 10 ms.
constexpr double shadowFrameSeconds = 0.010;

// What is drawn of a recording: its pitch in semitones from its own median (NaN where unvoiced)
// and its level (the frame's peak against the recording's loudest, 0 to 1).
struct ShadowTrack
{
    std::vector<float> tone;
    std::vector<float> level;
    std::size_t size() const { return level.size(); }
};

// Dynamic time warping: pairs (model frame, attempt frame) of the cheapest alignment of two series
// of feature vectors by Euclidean distance, steps right, down and diagonal, from (0, 0) to the last
// pair, in order. Empty when either is empty.
using WarpPath = std::vector<std::pair<int, int>>;
WarpPath warpPath(const std::vector<std::vector<float>> &model, const std::vector<std::vector<float>> &attempt);

// The similarity figure, 0 to 100: along the path every model frame that is voiced scores
// 1 - |difference| / 3 semitones (at least 0) for each attempt frame matched with it that is voiced,
// 0 for one that is not; the figure is the mean of those scores times 100. Empty without a voiced
// model frame on the path.
constexpr double similarityFullOff = 3.0;
std::optional<int> toneSimilarity(const std::vector<float> &modelTone, const std::vector<float> &attemptTone,
                                  const WarpPath &path);

// The attempt on the model's time axis: each model frame takes the mean tone of the voiced attempt
// frames matched with it (NaN when none is) and the loudest of their levels. Model frames the path
// does not reach (before or after the speech) are unvoiced and silent.
ShadowTrack alignToModel(const ShadowTrack &attempt, const WarpPath &path, std::size_t modelFrames);

// Where the attempt's pitch falls and the model's does not: over at most fallSpanFrames frames the
// aligned attempt falls by at least fallSemitones while the model, voiced at both ends, falls by
// less than half of that (or rises). One note for each stretch of such frames, at its last frame:
// the last before the fall.
constexpr double fallSemitones = 2.0;
constexpr int fallSpanFrames = 15;
struct FallNote
{
    int frame = 0;     // the model frame where the fall starts
    double drop = 0;   // semitones the attempt falls
};
std::vector<FallNote> unexpectedFalls(const std::vector<float> &modelTone, const std::vector<float> &alignedTone);

// The comparison of one attempt with its model, as the pitch helper reports it.
struct ShadowingAnalysis
{
    ShadowTrack model;
    ShadowTrack attempt;         // aligned to the model (alignToModel); empty without an attempt
    std::optional<int> figure;   // empty without an attempt, or without voiced speech in either
    std::vector<FallNote> falls;
    QString problem;             // why there is no figure, for the learner
    // The word's accent as the accent dictionary proposes it (asked with the model): its type and
    // the reading in hiragana; none when the dictionary cannot tell.
    std::optional<int> accentType;
    QString accentReading;

    // The note under the figure: where the learner's pitch falls and the model's does not.
    QString fallText() const;
    // What the figure says, with the falls when there are any, or why there is no figure.
    QString verdict() const;
};
QJsonObject analysisToJson(const ShadowingAnalysis &analysis);
std::optional<ShadowingAnalysis> analysisFromJson(const QJsonObject &object, QString *why);

// How long the learner's voice is recorded after a clip of `clipSeconds`: the clip, a third more
// for a slower speaker, and a margin to start in; at most shadowLongest seconds.
constexpr double shadowMargin = 0.8;
constexpr double shadowLongest = 30.0;
double shadowingSeconds(double clipSeconds);

} // namespace wf
