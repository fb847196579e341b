#include "core/maker/speechfinder.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace wf {
namespace {

// Levels in dB relative to full scale, of the mean square of a frame.
constexpr double kSilentDb = -100;
// The noise floor plus this is the edge of a word: quieter frames are pause.
constexpr double kEdgeAboveFloorDb = 3;
// Frames of a pause count as quiet below the floor plus this (stationary noise rarely gets there),
// or this far below the loud level.
constexpr double kQuietAboveFloorDb = 2;
constexpr double kQuietBelowLoudDb = 50;
// A word has frames this far above the floor (and within kCoreBelowLoudDb of the loud level).
constexpr double kCoreAboveFloorDb = 10;
constexpr double kCoreBelowLoudDb = 30;
// Nothing this far below the loud level counts, however quiet the pauses (codec noise, hum).
constexpr double kEdgeBelowLoudDb = 45;
// Less than this between the floor and the loud level: no speech at all, only noise.
constexpr double kMinRangeDb = 10;

struct Stretch
{
    int begin = 0, end = 0; // frames, end exclusive
};

// The stretches, those that touch or overlap (their edges grown into each other) made one.
std::vector<Stretch> mergedWhereTouching(const std::vector<Stretch> &stretches)
{
    std::vector<Stretch> merged;
    for (const Stretch &r : stretches) {
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return kSilentDb;
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

std::vector<double> frameLevels(const Pcm &pcm, std::size_t frame)
{
    std::vector<double> levels;
    levels.reserve(pcm.samples.size() / frame + 1);
    for (std::size_t at = 0; at < pcm.samples.size(); at += frame) {
        const std::size_t end = std::min(pcm.samples.size(), at + frame);
        double sum = 0;
        for (std::size_t i = at; i < end; ++i)
            sum += double(pcm.samples[i]) * pcm.samples[i];
        levels.push_back(std::max(kSilentDb, 10 * std::log10(sum / double(end - at) + 1e-30)));
    }
    return levels;
}

// Runs of frames above the edge that reach the core level somewhere. A run shorter than
// `minSpeech` frames with no other run within `minPause` frames is a click and left out.
std::vector<Stretch> speechRuns(const std::vector<double> &levels, double edge, double core, int minSpeech, int minPause)
{
    std::vector<Stretch> runs;
    const int count = int(levels.size());
    for (int i = 0; i < count;) {
        if (levels[std::size_t(i)] < edge) {
            ++i;
            continue;
        }
        Stretch run{i, i};
        bool loud = false;
        while (run.end < count && levels[std::size_t(run.end)] >= edge)
            loud = levels[std::size_t(run.end++)] >= core || loud;
        if (loud)
            runs.push_back(run);
        i = run.end;
    }
    std::vector<Stretch> kept;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool near = (i > 0 && runs[i].begin - runs[i - 1].end < minPause)
                          || (i + 1 < runs.size() && runs[i + 1].begin - runs[i].end < minPause);
        if (runs[i].end - runs[i].begin >= minSpeech || near)
            kept.push_back(runs[i]);
    }
    return kept;
}

// The clearest pauses win. A pause is as long as its quiet frames (below `quiet`): weak sound of a
// word under the noise (a consonant's burst between two closures) makes a gap inside a word shorter
// than it looks. Of two equally long pauses the quieter wins.
std::vector<Stretch> joinAcrossWeakPauses(const std::vector<Stretch> &runs, const std::vector<double> &levels,
                                          double quiet, int keptPauses, int minPause)
{
    struct Pause
    {
        std::size_t after; // the run before it
        int quietFrames;
        double strength;
    };
    std::vector<Pause> pauses;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        int quietFrames = 0;
        double sum = 0;
        for (int f = runs[i].end; f < runs[i + 1].begin; ++f) {
            quietFrames += levels[std::size_t(f)] < quiet;
            sum += levels[std::size_t(f)];
        }
        const double quietness = -sum / (runs[i + 1].begin - runs[i].end); // dB below full scale, on average
        pauses.push_back({i, quietFrames, quietFrames + quietness / 1000});
    }
    std::vector<bool> cut(runs.size(), false);
    if (keptPauses < 0) { // every pause long enough
        for (const Pause &p : pauses)
            cut[p.after] = p.quietFrames >= minPause;
    } else {
        std::sort(pauses.begin(), pauses.end(), [](const Pause &a, const Pause &b) { return a.strength > b.strength; });
        for (int i = 0; i < keptPauses && i < int(pauses.size()); ++i)
            cut[pauses[std::size_t(i)].after] = true;
    }
    std::vector<Stretch> joined;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i == 0 || cut[i - 1])
            joined.push_back(runs[i]);
        else
            joined.back().end = runs[i].end;
    }
    return joined;
}

// Where a stretch is best split: its deepest dip at least `minSide` frames from either end, and how
// far that dip lies below the louder side's quieter peak (0 when it cannot be split there).
struct Split
{
    int at = -1;
    double depth = -1;
};

Split bestSplit(const Stretch &s, const std::vector<double> &levels, int minSide)
{
    Split best;
    if (s.end - s.begin < 2 * minSide || s.end - s.begin < 2)
        return best;
    const int side = std::max(1, minSide);
    // Smoothed over three frames, so that one quiet frame in a vowel is no dip.
    auto smooth = [&](int f) {
        const int a = std::max(s.begin, f - 1), b = std::min(s.end - 1, f + 1);
        double sum = 0;
        for (int i = a; i <= b; ++i)
            sum += levels[std::size_t(i)];
        return sum / (b - a + 1);
    };
    std::vector<double> leftPeak(std::size_t(s.end - s.begin)), rightPeak(std::size_t(s.end - s.begin));
    double peak = kSilentDb;
    for (int f = s.begin; f < s.end; ++f)
        leftPeak[std::size_t(f - s.begin)] = peak = std::max(peak, levels[std::size_t(f)]);
    peak = kSilentDb;
    for (int f = s.end - 1; f >= s.begin; --f)
        rightPeak[std::size_t(f - s.begin)] = peak = std::max(peak, levels[std::size_t(f)]);
    for (int f = s.begin + side; f <= s.end - side; ++f) {
        const double depth = std::min(leftPeak[std::size_t(f - 1 - s.begin)], rightPeak[std::size_t(f - s.begin)]) - smooth(f);
        if (depth > best.depth)
            best = {f, depth};
    }
    return best;
}

// Splits stretches at their deepest dips until there are `wanted`; false when none can be split.
bool splitAtDips(std::vector<Stretch> *stretches, const std::vector<double> &levels, int wanted, int minSide)
{
    struct Candidate
    {
        Stretch stretch;
        Split split;
        bool operator<(const Candidate &o) const
        {
            if ((split.at < 0) != (o.split.at < 0))
                return split.at < 0;
            if (split.depth != o.split.depth)
                return split.depth < o.split.depth;
            return stretch.end - stretch.begin < o.stretch.end - o.stretch.begin;
        }
    };
    auto candidate = [&](const Stretch &s) {
        Split split = bestSplit(s, levels, minSide);
        if (split.at < 0 && s.end - s.begin >= 2) // too short for a clean split: halved, last of all
            split = {(s.begin + s.end) / 2, -1};
        return Candidate{s, split};
    };
    std::priority_queue<Candidate> queue;
    for (const Stretch &s : *stretches)
        queue.push(candidate(s));
    int count = int(stretches->size());
    while (count < wanted) {
        if (queue.empty() || queue.top().split.at < 0)
            return false;
        const Candidate c = queue.top();
        queue.pop();
        queue.push(candidate({c.stretch.begin, c.split.at}));
        queue.push(candidate({c.split.at, c.stretch.end}));
        ++count;
    }
    stretches->clear();
    while (!queue.empty()) {
        stretches->push_back(queue.top().stretch);
        queue.pop();
    }
    std::sort(stretches->begin(), stretches->end(), [](const Stretch &a, const Stretch &b) { return a.begin < b.begin; });
    return true;
}

std::vector<Mark> evenly(double seconds, int wanted)
{
    std::vector<Mark> marks;
    for (int i = 0; i < wanted; ++i)
        marks.push_back({seconds * i / wanted, seconds * (i + 1) / wanted});
    return marks;
}

} // namespace

std::vector<Mark> findSpeech(const Pcm &pcm, int wanted, const SpeechOptions &options)
{
    if (pcm.samples.empty() || pcm.rate <= 0)
        return {};
    const double seconds = pcm.seconds();
    const std::size_t frame = std::max<std::size_t>(1, std::size_t(std::lround(options.frameSeconds * pcm.rate)));
    const double frameSeconds = double(frame) / pcm.rate;
    const auto frames = [&](double s) { return int(std::ceil(s / frameSeconds - 1e-9)); };
    const std::vector<double> levels = frameLevels(pcm, frame);
    const int minPause = frames(options.minPauseSeconds);

    const double floor = percentile(levels, options.floorPercentile);
    std::vector<double> above;
    for (double level : levels)
        if (level >= floor + kCoreAboveFloorDb)
            above.push_back(level);
    const double loud = percentile(above, 0.9);
    std::vector<Stretch> stretches;
    if (!above.empty() && loud - floor >= kMinRangeDb) {
        const double edge = std::max(floor + kEdgeAboveFloorDb, loud - kEdgeBelowLoudDb);
        const double core = std::max(floor + kCoreAboveFloorDb, loud - kCoreBelowLoudDb);
        const std::vector<Stretch> runs = speechRuns(levels, edge, core, frames(options.minSpeechSeconds), minPause);
        const double quiet = std::min(edge, std::max(floor + kQuietAboveFloorDb, loud - kQuietBelowLoudDb));
        stretches = joinAcrossWeakPauses(runs, levels, quiet, wanted > 0 ? wanted - 1 : -1, minPause);
    }
    if (wanted > 0 && int(stretches.size()) < wanted
        && !splitAtDips(&stretches, levels, wanted, frames(options.minSpeechSeconds)))
        return evenly(seconds, wanted);

    // The margins: as much of the lead and trail as the pause allows, shared in their proportion
    // where a pause is shorter than both.
    std::vector<Mark> marks;
    const double lead = std::max(0.0, options.leadSeconds), trail = std::max(0.0, options.trailSeconds);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const double onset = stretches[i].begin * frameSeconds;
        const double end = std::min(seconds, stretches[i].end * frameSeconds);
        Mark m{std::max(0.0, onset - lead), std::min(seconds, end + trail)};
        if (i > 0) {
            const double before = stretches[i - 1].end * frameSeconds; // the previous word's end
            const double gap = onset - before;
            if (m.start < marks.back().end) {
                const double meet = before + (lead + trail > 0 ? gap * trail / (lead + trail) : gap / 2);
                marks.back().end = meet;
                m.start = meet;
            }
        }
        marks.push_back(m);
    }
    return marks;
}

} // namespace wf

namespace wf {
namespace {

constexpr double kSameLevelDb = 8, kSameHiss = 0.12; // outlines this far apart on average are not alike
constexpr int kFloorBlock = 10;        // frames whose quietest sets the floor of the block
constexpr int kFloorReach = 15;        // blocks either side that the running floor looks at
constexpr double kFloorShare = 0.2;    // the floor: this share of the blocks around is quieter
constexpr double kFloorBelowLoud = 60; // the floor is never lower than this under the loud level
constexpr double kCountedBelowLoud = 45;
constexpr double kEdgeBelowPeak = 30;  // a stretch reaches out while within this of its own peak
constexpr double kEdgeAboveFloor = 3;  // ... and above the floor by this
constexpr int kBridgedFrames = 3;      // gaps this short never part two stretches
constexpr double kBlipShare = 0.3;     // shorter than this share of the median stretch: a blip
constexpr double kBlipLeast = 0.05, kBlipMost = 0.12; // seconds: always a blip, never a blip
constexpr double kBlipJoins = 0.1;     // a blip this close to a stretch belongs to it

} // namespace

StretchDetector::StretchDetector(const Pcm &pcm)
{
    m_seconds = pcm.seconds();
    if (pcm.samples.empty() || pcm.rate <= 0)
        return;
    const std::size_t frame = std::max<std::size_t>(1, std::size_t(pcm.rate / 100));
    m_frameSeconds = double(frame) / pcm.rate;
    const std::vector<double> raw = frameLevels(pcm, frame);
    const std::size_t n = raw.size();
    m_hiss.resize(n);
    for (std::size_t f = 0; f < n; ++f) {
        const std::size_t a = f * frame, b = std::min(pcm.samples.size(), a + frame);
        int crossings = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            crossings += (pcm.samples[i] >= 0) != (pcm.samples[i - 1] >= 0);
        m_hiss[f] = b > a + 1 ? float(crossings) / float(b - a - 1) : 0.0f;
    }
    m_level.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i > 0 ? i - 1 : i, b = std::min(n - 1, i + 1);
        double sum = 0;
        for (std::size_t k = a; k <= b; ++k)
            sum += raw[k];
        m_level[i] = float(sum / double(b - a + 1));
    }
    m_loud = percentile(raw, 0.95);
    const double quiet = percentile(raw, 0.1);
    m_silent = m_loud - quiet < kMinRangeDb && percentile(raw, 0.99) - quiet < kMinRangeDb + 5;
    if (m_loud <= kSilentDb + 1)
        m_silent = true;

    const std::size_t blocks = (n + kFloorBlock - 1) / kFloorBlock;
    std::vector<double> blockMin(blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        double least = 1e9;
        for (std::size_t f = b * kFloorBlock; f < std::min(n, (b + 1) * kFloorBlock); ++f)
            least = std::min(least, double(m_level[f]));
        blockMin[b] = least;
    }
    std::vector<double> window;
    m_floor.resize(n);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t a = b >= kFloorReach ? b - kFloorReach : 0, e = std::min(blocks, b + kFloorReach + 1);
        window.assign(blockMin.begin() + std::ptrdiff_t(a), blockMin.begin() + std::ptrdiff_t(e));
        const double floor = std::max(percentile(window, kFloorShare), m_loud - kFloorBelowLoud);
        for (std::size_t f = b * kFloorBlock; f < std::min(n, (b + 1) * kFloorBlock); ++f)
            m_floor[f] = float(floor);
    }
}

std::vector<double> StretchDetector::levels()
{
    return {4, 6, 8, 10, 13, 16, 20, 25};
}

std::vector<SpeechStretch> StretchDetector::at(double levelDb) const
{
    if (m_silent)
        return {};
    const int n = int(m_level.size());
    const double counted = m_loud - kCountedBelowLoud;
    auto speech = [&](int f) { return m_level[std::size_t(f)] >= std::max(double(m_floor[std::size_t(f)]) + levelDb, counted); };
    std::vector<Stretch> runs;
    for (int f = 0; f < n;) {
        if (!speech(f)) {
            ++f;
            continue;
        }
        Stretch r{f, f};
        while (r.end < n && speech(r.end))
            ++r.end;
        if (!runs.empty() && r.begin - runs.back().end <= kBridgedFrames)
            runs.back().end = r.end;
        else
            runs.push_back(r);
        f = r.end;
    }
    // Blips: joined to a stretch close by, else dropped.
    std::vector<double> lengths;
    for (const Stretch &r : runs)
        lengths.push_back(r.end - r.begin);
    const double median = percentile(lengths, 0.5) * m_frameSeconds;
    const double blip = std::clamp(kBlipShare * median, kBlipLeast, kBlipMost);
    const int joins = int(std::lround(kBlipJoins / m_frameSeconds));
    auto isBlip = [&](const Stretch &r) { return (r.end - r.begin) * m_frameSeconds < blip; };
    std::vector<Stretch> kept;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!isBlip(runs[i])) {
            if (!kept.empty() && runs[i].begin - kept.back().end <= joins && isBlip(kept.back()))
                kept.back().end = runs[i].end; // a blip just before it
            else
                kept.push_back(runs[i]);
            continue;
        }
        if (!kept.empty() && !isBlip(kept.back()) && runs[i].begin - kept.back().end <= joins)
            kept.back().end = runs[i].end;
        else if (i + 1 < runs.size() && !isBlip(runs[i + 1]) && runs[i + 1].begin - runs[i].end <= joins)
            kept.push_back(runs[i]); // joined to the next one above
    }
    // The edges, at the stretch's own level.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Stretch &r = kept[i];
        float peak = -1e9f;
        for (int f = r.begin; f < r.end; ++f)
            peak = std::max(peak, m_level[std::size_t(f)]);
        auto above = [&](int f) {
            return m_level[std::size_t(f)] >= std::max(double(peak) - kEdgeBelowPeak, double(m_floor[std::size_t(f)]) + kEdgeAboveFloor);
        };
        const int before = i > 0 ? kept[i - 1].end : 0;
        while (r.begin > before && above(r.begin - 1))
            --r.begin;
        const int after = i + 1 < kept.size() ? kept[i + 1].begin : n;
        while (r.end < after && above(r.end))
            ++r.end;
    }
    std::vector<SpeechStretch> out;
    for (const Stretch &r : mergedWhereTouching(kept)) {
        SpeechStretch s{r.begin * m_frameSeconds, std::min(m_seconds, r.end * m_frameSeconds), -1e9};
        for (int f = r.begin; f < r.end; ++f)
            s.peakDb = std::max(s.peakDb, double(m_level[std::size_t(f)]));
        for (int k = 0; k < SpeechStretch::kOutline; ++k) {
            const int f = std::min(r.end - 1, r.begin + int(double(k + 0.5) * (r.end - r.begin) / SpeechStretch::kOutline));
            s.level[std::size_t(k)] = float(m_level[std::size_t(f)] - s.peakDb);
            s.hiss[std::size_t(k)] = m_hiss[std::size_t(f)];
        }
        out.push_back(s);
    }
    return out;
}

bool SpeechStretch::sameAs(const SpeechStretch &other) const
{
    if (std::abs(seconds() - other.seconds()) > 0.2 * std::max(seconds(), other.seconds()) || std::abs(peakDb - other.peakDb) > 6)
        return false;
    double levelOff = 0, hissOff = 0;
    for (int k = 0; k < kOutline; ++k) {
        levelOff += std::abs(level[std::size_t(k)] - other.level[std::size_t(k)]);
        hissOff += std::abs(hiss[std::size_t(k)] - other.hiss[std::size_t(k)]);
    }
    return levelOff / kOutline / kSameLevelDb + hissOff / kOutline / kSameHiss <= 1;
}

double StretchDetector::steadyLevel() const
{
    const std::vector<double> all = levels();
    std::vector<std::size_t> counts;
    for (double level : all)
        counts.push_back(at(level).size());
    std::size_t bestFrom = 0, bestLength = 0;
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j < counts.size() && counts[j] == counts[i])
            ++j;
        if (counts[i] > 0 && j - i > bestLength) {
            bestFrom = i;
            bestLength = j - i;
        }
        i = j;
    }
    return all[bestFrom + bestLength / 2];
}

std::vector<Mark> clipsAround(const std::vector<SpeechStretch> &chosen, const std::vector<SpeechStretch> &all,
                              double seconds, double lead, double trail)
{
    std::vector<Mark> marks;
    for (const SpeechStretch &s : chosen) {
        // The nearest sound of another stretch on either side.
        double before = 0, after = seconds;
        for (const SpeechStretch &o : all) {
            if (o.end <= s.start + 1e-9)
                before = std::max(before, o.end);
            else if (o.start >= s.end - 1e-9)
                after = std::min(after, o.start);
        }
        Mark m{std::max(0.0, s.start - lead), std::min(seconds, s.end + trail)};
        const bool anyBefore = before > 0 || std::any_of(all.begin(), all.end(), [&](const SpeechStretch &o) { return o.end <= s.start + 1e-9; });
        if (anyBefore && m.start < before + (s.start - before) * (trail / (lead + trail)))
            m.start = std::max(m.start, before + (s.start - before) * trail / (lead + trail));
        if (after < seconds && m.end > s.end + (after - s.end) * trail / (lead + trail))
            m.end = std::min(m.end, s.end + (after - s.end) * trail / (lead + trail));
        if (!marks.empty() && m.start < marks.back().end)
            m.start = marks.back().end;
        marks.push_back(m);
    }
    return marks;
}

} // namespace wf
