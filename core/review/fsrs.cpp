/*
 * Turns a rating into a new memory state and a state into a review interval, with the formulas of
 * fsrsmodel.h and parameters passed in by the caller. ratingIntervals() joins the two steps:
 * nextMemoryState() for each rating, then nextInterval() on the resulting stability. Nothing is
 * kept between calls but two constant tables.
 */
#include "core/review/fsrs.h"
#include "core/review/fsrsmodel.h"

#include <algorithm>
#include <cmath>

namespace wf {

const FsrsParameters &defaultFsrsParameters()
{
    static const FsrsParameters w{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
                                  1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
    return w;
}

const std::array<std::pair<double, double>, 21> &fsrsParameterBounds()
{
    static const std::array<std::pair<double, double>, 21> bounds{{
        {0.001, 100}, {0.001, 100}, {0.001, 100}, {0.001, 100}, // initial stabilities
        {1, 10},       {0.001, 4},   {0.001, 4},   {0.001, 0.75}, // difficulty
        {0, 4.5},      {0, 0.8},     {0.001, 3.5},                // recall
        {0.001, 5},    {0.001, 0.25}, {0.001, 0.9}, {0, 4},      // lapse
        {0, 1},        {1, 6},                                    // hard penalty, easy bonus
        {0, 2},        {0, 2},       {0.01, 0.8},                 // same day
        {0.1, 0.8},                                               // decay
    }};
    return bounds;
}

bool withinBounds(const FsrsParameters &w)
{
    const auto &bounds = fsrsParameterBounds();
    for (size_t i = 0; i < w.size(); ++i) {
        // NaN compares false with both bounds, so it needs the separate test.
        if (!std::isfinite(w[i]) || w[i] < bounds[i].first || w[i] > bounds[i].second)
            return false;
    }
    return true;
}

MemoryState nextMemoryState(const FsrsParameters &w, const MemoryState *previous, qint64 days, Rating rating)
{
    const model::Formulas<double> f{w};
    // A negative day count is taken as 0, which selects the same-day formula.
    const auto s = previous ? f.next({previous->stability, previous->difficulty}, double(std::max<qint64>(days, 0)), int(rating))
                            : f.first(int(rating));
    return {s.stability, s.difficulty};
}

double retrievability(const FsrsParameters &w, double stability, double days)
{
    // The lower bound on stability avoids a division by zero.
    return model::Formulas<double>{w}.retrievability(std::max(days, 0.0), std::max(stability, model::MinStability));
}

int nextInterval(const FsrsParameters &w, double stability, double retention)
{
    // I = S / factor * (r^(-1/w20) - 1), the inverse of the forgetting curve.
    const double factor = model::Formulas<double>{w}.factor();
    // At a retention of 0.9 the bracket equals factor, so a stability of 10 gives 10 days; a
    // higher retention gives fewer.
    const double days = stability / factor * (std::pow(retention, -1.0 / w[20]) - 1.0);
    // A retention of 0 makes the power infinite, and such a value must not reach the conversion to
    // int.
    if (!std::isfinite(days))
        return MaxInterval;
    return int(std::clamp<double>(std::round(days), 1, MaxInterval));
}

std::array<int, 4> ratingIntervals(const FsrsParameters &w, const MemoryState *previous, qint64 days, double retention)
{
    std::array<int, 4> i{};
    for (int g = 1; g <= 4; ++g)
        i[g - 1] = nextInterval(w, nextMemoryState(w, previous, days, Rating(g)).stability, retention);
    // Hard is lowered first, then Good and Easy are pushed up from it: 1, 9, 7, 7 becomes 1, 7, 8,
    // 9.
    i[1] = std::min(i[1], i[2]);
    i[2] = std::max(i[2], i[1] + 1);
    i[3] = std::max(i[3], i[2] + 1);
    for (int &days : i) // the longest interval stays the longest, even where the order pushes past it
        days = std::min(days, MaxInterval);
    return i;
}

} // namespace wf
