#pragma once
#include <array>
#include <utility>
#include <QtGlobal>

namespace wf {

// The memory model that schedules reviews (FSRS-6: difficulty, stability and a power forgetting
// curve): pure functions, the clock always passed in. Time counts in whole days.
enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

using FsrsParameters = std::array<double, 21>;
// The published defaults of the 21 parameters.
const FsrsParameters &defaultFsrsParameters();
// The range each parameter is kept in when fitted (lower, upper).
const std::array<std::pair<double, double>, 21> &fsrsParameterBounds();
// Whether every parameter is a number within its range.
bool withinBounds(const FsrsParameters &w);

struct MemoryState
{
    double stability = 0;  // days until recall falls to 90 %, 0.001 .. 36500
    double difficulty = 0; // 1..10
    bool operator==(const MemoryState &) const = default;
};

constexpr qint64 SecondsPerDay = 86400;
constexpr int MaxInterval = 36500;

// The state of a word after a review `days` whole days after its previous one (`previous` is null
// for the first review), days counted on the learner's days (ReviewDays); 0 days is a review on
// the same day, whose stability never falls for Hard, Good or Easy.
MemoryState nextMemoryState(const FsrsParameters &w, const MemoryState *previous, qint64 days, Rating rating);
// The chance of recall `days` after the last review.
double retrievability(const FsrsParameters &w, double stability, double days);
// The interval in whole days (1..36500) after which recall falls to `retention`.
int nextInterval(const FsrsParameters &w, double stability, double retention);
// The intervals each rating of a review `days` after `previous` (null: a first review) would give,
// Again to Easy, kept in order: Hard's at most Good's, Good's at least Hard's + 1, Easy's at least
// Good's + 1.
std::array<int, 4> ratingIntervals(const FsrsParameters &w, const MemoryState *previous, qint64 days, double retention);

} // namespace wf
