#include "core/maker/wordaligner.h"
#include "core/maker/coursedraft.h"

#include <QStringList>

#include <memory>
#include <unordered_map>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {
namespace {

constexpr double kLengthSpread = 0.35;  // a length off by this factor (in ln) costs 1
constexpr double kJoinCost = 0.5;       // taking one more stretch into a word
constexpr double kJoinPause = 4;        // ... and for a pause as long as the pauses between words, growing
                                        // with the square of the pause
constexpr double kSkipCost = 1.5;       // leaving a stretch out (as loud as the words)
constexpr double kLoudnessSpread = 6;   // dB that words' peaks differ by
constexpr double kSoftSkip = 6;         // leaving out a softer stretch costs less: by e every this many dB
constexpr double kSoftTake = 3;         // taking it costs more: by 1 every this many dB
constexpr double kMissCost = 8;         // a word that takes no stretch
constexpr double kRepeatSkipCost = 0.3; // leaving out a second reading
constexpr double kRepeatTakeCost = 1.5; // a word beginning with one
constexpr int kMostStretches = 3;       // a word takes at most this many
constexpr int kBand = 120;              // stretches either side of a word's expected place
constexpr double kDoubtfulCost = 4.5;   // a word's own cost above this is doubtful
constexpr double kGroupings[] = {1, 1.25, 1.5, 2, 3}; // groups a word, tried besides the stretches alone
constexpr double kFastestPace = 0.07, kSlowestPace = 0.22; // seconds a mora (of the morae and one more)
constexpr std::size_t kRefits = 4;     // the best fits aligned again with the words' models
constexpr double kUnlikeReach = 20;     // seconds from where the lengths placed a word that its model is heard
constexpr double kWarpRatio = 2.5;      // a choice this many times longer or shorter than the model is unlike it
constexpr double kUnlikeFloor = 30;     // a warp distance up to this costs nothing (a word and its model: about 35,
                                        // a word and the next word's model: about 41)
constexpr double kUnlikeCap = 20;       // ... and one past floor and cap no more
constexpr double kUnlikeWeight = 0.25;  // cost per unit of warp distance
constexpr double kRepeatUnlike = 4;     // a stretch this much more unlike a word's model is not a reading of it
constexpr double kEntryShare = 0.8;     // a pause inside an entry is at most this share of the one parting it from the next
constexpr double kPhrasePause = 0.35;   // of the pause between entries: shorter pauses lie inside a phrase
constexpr double kPhraseLength = 2.5;   // a phrase this many times as long as a word is a sentence, not a part of one
constexpr double kEntryMargin = 1.3;    // the pauses parting entries are this many times longer than those inside
constexpr double kEntryLongest = 4;     // an entry (parted by pauses or joined of parts) is at most this many times as long as the typical word
constexpr double kPartBelowWord = 20;   // dB: a part of an entry is at most this much softer than its word,
constexpr double kPartLongest = 1.5;    // and at most this many times as long
constexpr double kFragmentLength = 0.25; // a piece shorter than this, alone ...
constexpr double kFragmentApart = 0.3;   // ... by this much on both sides, is no part of an entry
constexpr double kFragmentBelowWord = 6; // unless as loud as the words (a syllable beyond a long closure),
constexpr double kClickBelowPeak = 20;   // nor is one whose middle level lies this many dB under its peak,
constexpr double kFaintLength = 0.4, kFaintBelowWord = 15; // nor a short one this much softer than the words,
constexpr double kFaintSpread = 10;      // or a longer one that mostly lies this far under its own peak
constexpr double kInf = std::numeric_limits<double>::infinity();

enum Step : unsigned char { None, Skip, Miss, Take1, Take2, Take3 };

double square(double x)
{
    return x * x;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// How much softer than the words a stretch is, in dB past what words differ by.
double softness(const SpeechStretch &s, double loud)
{
    return std::max(0.0, loud - s.peakDb - kLoudnessSpread);
}

double skipCost(const SpeechStretch &s, double loud)
{
    return kSkipCost * std::exp(-softness(s, loud) / kSoftSkip);
}

double takeCost(const std::vector<SpeechStretch> &s, int first, int last, double expected, double loud, double pause)
{
    const double length = std::max(1e-3, s[std::size_t(last)].end - s[std::size_t(first)].start);
    const double off = std::log(length / expected) / kLengthSpread;
    double peak = -1e9;
    for (int j = first; j <= last; ++j)
        peak = std::max(peak, s[std::size_t(j)].peakDb);
    double cost = off * off + softness({0, 0, peak}, loud) / kSoftTake;
    for (int j = first; j < last; ++j) {
        const double gap = (s[std::size_t(j + 1)].start - s[std::size_t(j)].end) / pause;
        cost += kJoinCost + kJoinPause * gap * gap;
    }
    return cost;
}

// The pace of the recording if every stretch were a word: its median length per expected mora.
double guessPace(const std::vector<SpeechStretch> &stretches, const std::vector<double> &morae)
{
    std::vector<double> lengths;
    for (const SpeechStretch &s : stretches)
        lengths.push_back(s.seconds());
    std::vector<double> m = morae;
    return std::clamp(median(lengths) / (median(m) + 1), kFastestPace, kSlowestPace);
}

double paceOf(const Alignment &a, const std::vector<SpeechStretch> &s, const std::vector<double> &morae)
{
    std::vector<double> paces;
    for (std::size_t i = 0; i < a.words.size(); ++i)
        if (a.words[i].first >= 0)
            paces.push_back((s[std::size_t(a.words[i].last)].end - s[std::size_t(a.words[i].first)].start) / (morae[i] + 1));
    return paces.empty() ? 0 : std::clamp(median(paces), kFastestPace, kSlowestPace);
}

// The pause between words: of the longest pauses, as many as there are words, the shortest (the
// pause a list read with nothing else between its words would be cut at).
double pauseOf(const std::vector<SpeechStretch> &stretches, std::size_t words)
{
    std::vector<double> gaps;
    for (std::size_t j = 0; j + 1 < stretches.size(); ++j)
        gaps.push_back(stretches[j + 1].start - stretches[j].end);
    if (gaps.empty() || words < 2)
        return 1;
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    return std::max(0.05, gaps[std::min(gaps.size(), words - 1) - 1]);
}

double loudnessOf(const std::vector<SpeechStretch> &stretches, std::size_t words)
{
    // The peak of the words: of the loudest stretches, as many as there are words, the middle one.
    std::vector<double> peaks;
    for (const SpeechStretch &s : stretches)
        peaks.push_back(s.peakDb);
    std::sort(peaks.begin(), peaks.end(), std::greater<>());
    if (peaks.empty())
        return 0;
    return peaks[std::min(peaks.size() - 1, std::max<std::size_t>(1, words) / 2)];
}

// Leaving a stretch out: cheaper the softer it is, and cheap for a second reading (as long and as
// loud as the stretch before it).
std::vector<double> leaveOutCosts(const std::vector<SpeechStretch> &stretches, double loud, const std::vector<bool> &repeat)
{
    std::vector<double> leaveOut(stretches.size());
    for (std::size_t j = 0; j < stretches.size(); ++j)
        leaveOut[j] = repeat[j] ? kRepeatSkipCost : skipCost(stretches[j], loud);
    return leaveOut;
}

// The cells of the alignment's table that are worked out: row i (words placed) holds the columns
// (stretches used) within kBand of where i words would end if every word took as many.
class Band
{
public:
    Band(int words, int stretches) : m_lo(std::size_t(words + 1)), m_hi(std::size_t(words + 1)), m_offset(std::size_t(words + 2), 0)
    {
        for (int i = 0; i <= words; ++i) {
            const int centre = int(std::lround(double(i) * stretches / std::max(1, words)));
            m_lo[std::size_t(i)] = std::max(0, centre - kBand);
            m_hi[std::size_t(i)] = std::min(stretches, centre + kBand);
            m_offset[std::size_t(i + 1)] = m_offset[std::size_t(i)] + std::size_t(m_hi[std::size_t(i)] - m_lo[std::size_t(i)] + 1);
        }
    }
    int lo(int i) const { return m_lo[std::size_t(i)]; }
    int hi(int i) const { return m_hi[std::size_t(i)]; }
    std::size_t size() const { return m_offset.back(); }
    // The cell of (i, j), -1 outside the band.
    std::ptrdiff_t at(int i, int j) const
    {
        if (j < lo(i) || j > hi(i))
            return -1;
        return std::ptrdiff_t(m_offset[std::size_t(i)] + std::size_t(j - lo(i)));
    }

private:
    std::vector<int> m_lo, m_hi;
    std::vector<std::size_t> m_offset;
};

} // namespace

bool WordPlacement::fits() const
{
    return std::none_of(doubtful.begin(), doubtful.end(), [](bool d) { return d; });
}

int moraCount(const QString &reading)
{
    static const QString small = QStringLiteral("ゃゅょぁぃぅぇぉゎャュョァィゥェォヮ");
    int count = 0;
    for (const QChar c : reading) {
        const char16_t u = c.unicode();
        const bool kana = (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC;
        if (kana && !small.contains(c))
            ++count;
    }
    return count;
}

double expectedMorae(const QString &reading, const QString &word)
{
    if (const int m = moraCount(reading); m > 0)
        return m;
    if (const int m = moraCount(word); m > 0)
        return m;
    return std::max(1.0, 1.5 * double(word.trimmed().size()));
}

Alignment alignWords(const std::vector<SpeechStretch> &stretches, const std::vector<double> &morae, double secondsPerMora,
                     const Unlikeness &unlike)
{
    const int n = int(morae.size()), count = int(stretches.size());
    const double loud = loudnessOf(stretches, morae.size());
    const double pause = pauseOf(stretches, morae.size());
    Alignment result;
    result.words.resize(std::size_t(n));
    if (n == 0)
        return result;
    std::vector<bool> repeat(stretches.size(), false); // a second reading of the stretch before it
    for (std::size_t j = 1; j < stretches.size(); ++j)
        repeat[j] = stretches[j].sameAs(stretches[j - 1]);
    const std::vector<double> leaveOut = leaveOutCosts(stretches, loud, repeat);
    // What a word's length does not decide of taking the k stretches that end before j: their
    // length (ln), and the cost of their softness and of the pauses they bridge.
    std::vector<double> spanLog(std::size_t(count + 1) * kMostStretches, 0), spanCost(spanLog.size(), kInf);
    for (int j = 1; j <= count; ++j)
        for (int k = 1; k <= kMostStretches && k <= j; ++k) {
            const std::size_t at = std::size_t(j) * kMostStretches + std::size_t(k - 1);
            spanLog[at] = std::log(std::max(1e-3, stretches[std::size_t(j - 1)].end - stretches[std::size_t(j - k)].start));
            spanCost[at] = takeCost(stretches, j - k, j - 1, 1.0, loud, pause) - square(spanLog[at] / kLengthSpread);
        }
    const Band band(n, count);
    std::vector<double> cost(band.size(), kInf);
    std::vector<unsigned char> step(band.size(), None);
    const auto at = [&band](int i, int j) { return band.at(i, j); };
    for (int i = 0; i <= n; ++i) {
        const double expectedLog = i > 0 ? std::log(secondsPerMora * (morae[std::size_t(i - 1)] + 1)) : 0;
        for (int j = band.lo(i); j <= band.hi(i); ++j) {
            const std::ptrdiff_t here = at(i, j);
            double best = (i == 0 && j == 0) ? 0 : kInf;
            unsigned char how = None;
            if (i > 0)
                for (int k = 1; k <= kMostStretches && k <= j; ++k)
                    if (const std::ptrdiff_t from = at(i - 1, j - k); from >= 0 && cost[std::size_t(from)] < kInf) {
                        const std::size_t span = std::size_t(j) * kMostStretches + std::size_t(k - 1);
                        double c = cost[std::size_t(from)] + square((spanLog[span] - expectedLog) / kLengthSpread) + spanCost[span]
                                   + (repeat[std::size_t(j - k)] ? kRepeatTakeCost : 0);
                        if (unlike && c < best)
                            c += unlike(i - 1, j - k, j - 1);
                        if (c < best) {
                            best = c;
                            how = Step(Take1 + k - 1);
                        }
                    }
            if (j > 0)
                if (const std::ptrdiff_t from = at(i, j - 1); from >= 0 && cost[std::size_t(from)] + leaveOut[std::size_t(j - 1)] <= best) {
                    best = cost[std::size_t(from)] + leaveOut[std::size_t(j - 1)];
                    how = Skip;
                }
            if (i > 0)
                if (const std::ptrdiff_t from = at(i - 1, j); from >= 0 && cost[std::size_t(from)] + kMissCost < best) {
                    best = cost[std::size_t(from)] + kMissCost;
                    how = Miss;
                }
            cost[std::size_t(here)] = best;
            step[std::size_t(here)] = how;
        }
    }
    result.cost = cost[std::size_t(at(n, count))];
    for (int i = n, j = count; i > 0 || j > 0;) {
        const unsigned char how = step[std::size_t(at(i, j))];
        if (how == Skip) {
            --j;
        } else if (how == Miss) {
            result.words[std::size_t(i - 1)] = {-1, -1, kMissCost};
            --i;
        } else if (how >= Take1) {
            const int k = how - Take1 + 1;
            const double expected = secondsPerMora * (morae[std::size_t(i - 1)] + 1);
            result.words[std::size_t(i - 1)] = {j - k, j - 1, takeCost(stretches, j - k, j - 1, expected, loud, pause)};
            j -= k;
            --i;
        } else {
            break; // unreachable: the band always holds a path
        }
    }
    return result;
}

namespace {

// Unplaced words (marks -1): the pause between the neighbours' clips.
void fillUnplaced(WordPlacement *placed, double seconds)
{
    for (std::size_t i = 0; i < placed->marks.size(); ++i) {
        if (placed->marks[i].start >= 0)
            continue;
        double from = 0, to = seconds;
        for (std::size_t k = i; k-- > 0;)
            if (placed->marks[k].start >= 0) {
                from = placed->marks[k].end;
                break;
            }
        for (std::size_t k = i + 1; k < placed->marks.size(); ++k)
            if (placed->marks[k].start >= 0) {
                to = placed->marks[k].start;
                break;
            }
        placed->marks[i] = {from, std::max(from, to)};
    }
}

} // namespace

namespace {

// Every stretch at the steadiest level a mark, for a recording opened without a list. A pause
// shorter than a word's least lies inside a word (a closure before a doubled consonant).
WordPlacement placeWithoutList(const StretchDetector &detector, const SpeechOptions &options)
{
    WordPlacement placed;
    if (detector.silent())
        return placed;
    const std::vector<SpeechStretch> all = detector.at(detector.steadyLevel());
    std::vector<SpeechStretch> words;
    for (const SpeechStretch &x : all) {
        if (!words.empty() && x.start - words.back().end < options.minPauseSeconds) {
            words.back().end = x.end;
            words.back().peakDb = std::max(words.back().peakDb, x.peakDb);
        } else {
            words.push_back(x);
        }
    }
    placed.stretches = int(words.size());
    placed.marks = clipsAround(words, all, detector.seconds(), options.leadSeconds, options.trailSeconds);
    placed.doubtful.assign(placed.marks.size(), false);
    return placed;
}

// The list spread evenly over the recording, every mark doubtful.
WordPlacement spreadEvenly(double seconds, int n)
{
    WordPlacement placed;
    for (int i = 0; i < n; ++i)
        placed.marks.push_back({seconds * i / n, seconds * (i + 1) / n});
    placed.doubtful.assign(std::size_t(n), true);
    return placed;
}

std::ptrdiff_t poorWords(const Alignment &a)
{
    return std::count_if(a.words.begin(), a.words.end(), [](const AlignedWord &w) { return w.first < 0 || w.cost > kDoubtfulCost; });
}

// One way of reading the recording: the stretches at a level, grouped or not, with the words'
// alignment to them at a pace. `entries`: the groups are the list's entries parted by their pauses.
struct Fit
{
    double cost, pace;
    std::vector<SpeechStretch> groups, all;
    double level;
    bool entries = false;
    std::ptrdiff_t poor = 0; // words its alignment gives far too little (or nothing)
};

// The chosen reading: its alignment, the stretches it aligns to and every stretch at its level.
struct Choice
{
    Alignment best;
    std::vector<SpeechStretch> chosen, chosenAll;
    double level = 0;
    std::vector<SpeechStretch> spans; // each word's entry (start -1: none)
    bool entries = false;             // the level's pauses parted the list's entries: one to each word
};

// The groupings of one level's stretches: the stretches themselves, and the stretches joined across
// every pause but the longest ones (as many as the words, or a few times as many): entries of a
// list read aloud lie farther apart than the parts of one entry.
std::vector<std::vector<SpeechStretch>> groupingsOf(const std::vector<SpeechStretch> &stretches, int n)
{
    std::vector<double> gaps;
    for (std::size_t j = 0; j + 1 < stretches.size(); ++j)
        gaps.push_back(stretches[j + 1].start - stretches[j].end);
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    std::vector<std::vector<SpeechStretch>> groupings{stretches};
    for (double share : kGroupings) {
        const std::size_t cuts = std::size_t(std::lround(share * n)) - 1;
        if (cuts >= gaps.size())
            continue;
        const double least = gaps[cuts]; // pauses longer than this part the groups
        std::vector<SpeechStretch> groups;
        for (const SpeechStretch &x : stretches) {
            if (!groups.empty() && x.start - groups.back().end <= least) {
                groups.back().end = x.end;
                groups.back().peakDb = std::max(groups.back().peakDb, x.peakDb);
            } else {
                groups.push_back(x);
            }
        }
        groupings.push_back(std::move(groups));
    }
    return groupings;
}

// Whether the pauses of a level's stretches part them into as many entries as the list has words:
// the n - 1 longest pauses are clearly longer than every other one (those lie inside an entry: a
// word said in two forms, a variant, a doubled consonant). A word read twice, a sentence or a
// title between the words leaves no such margin, as their pauses are as long as those between
// entries.
bool partsIntoEntries(const std::vector<SpeechStretch> &stretches, std::size_t n)
{
    if (n < 2 || stretches.size() < n)
        return false;
    std::vector<double> gaps;
    for (std::size_t j = 0; j + 1 < stretches.size(); ++j)
        gaps.push_back(stretches[j + 1].start - stretches[j].end);
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    const double parting = gaps[n - 2], inside = gaps.size() >= n ? gaps[n - 1] : 0;
    return parting >= kEntryMargin * inside;
}

// No group far longer than the typical one (a sentence or a title joined to a word), nor much
// softer (a breath or noise taken for an entry).
bool plausibleEntries(const std::vector<SpeechStretch> &groups)
{
    std::vector<double> lengths, peaks;
    for (const SpeechStretch &g : groups) {
        lengths.push_back(g.seconds());
        peaks.push_back(g.peakDb);
    }
    const double typical = median(lengths), loud = median(peaks);
    return std::all_of(groups.begin(), groups.end(), [&](const SpeechStretch &g) {
        return g.seconds() <= kEntryLongest * typical && g.peakDb >= loud - kPartBelowWord;
    });
}

// The words an alignment gives nothing or far less than their expected length: a length that alone
// would make a word doubtful.
std::ptrdiff_t tooShort(const Alignment &a, const std::vector<SpeechStretch> &s, const std::vector<double> &morae, double secondsPerMora)
{
    const double least = std::exp(-kLengthSpread * std::sqrt(kDoubtfulCost));
    std::ptrdiff_t count = 0;
    for (std::size_t i = 0; i < a.words.size(); ++i) {
        const AlignedWord &w = a.words[i];
        count += w.first < 0
                 || s[std::size_t(w.last)].end - s[std::size_t(w.first)].start < least * secondsPerMora * (morae[i] + 1);
    }
    return count;
}

// Each word takes the entry of its place.
Alignment entryByEntry(const std::vector<SpeechStretch> &entries, const std::vector<double> &morae, double secondsPerMora)
{
    const double loud = loudnessOf(entries, morae.size()), pause = pauseOf(entries, morae.size());
    Alignment a;
    for (std::size_t i = 0; i < morae.size() && i < entries.size(); ++i) {
        const double cost = takeCost(entries, int(i), int(i), secondsPerMora * (morae[i] + 1), loud, pause);
        a.words.push_back({int(i), int(i), cost});
        a.cost += cost;
    }
    return a;
}

// The stretches at each detection level, lowest first.
struct LevelStretches
{
    double level;
    std::vector<SpeechStretch> stretches;
};
using Levels = std::vector<LevelStretches>;

// The reading of a fit: its words' alignment and the stretches it aligns to.
Choice choiceOf(const Fit &f, const std::vector<double> &morae)
{
    Choice c;
    c.best = f.entries ? entryByEntry(f.groups, morae, f.pace) : alignWords(f.groups, morae, f.pace);
    c.chosen = f.groups;
    c.chosenAll = f.all;
    c.level = f.level;
    c.entries = f.entries;
    return c;
}

// The level, grouping and pace that fit the list best by the words' lengths; every fit tried but
// the entries stays in `fits`, every level's stretches go into `levels`.
Choice fitLengths(const StretchDetector &detector, const std::vector<double> &morae, std::vector<Fit> *fits, Levels *levels)
{
    Choice c;
    c.best.cost = kInf;
    for (double level : StretchDetector::levels()) {
        levels->push_back({level, detector.at(level)});
        const std::vector<SpeechStretch> &stretches = levels->back().stretches;
        if (stretches.empty())
            continue;
        for (const std::vector<SpeechStretch> &groups : groupingsOf(stretches, int(morae.size()))) {
            double pace = guessPace(groups, morae);
            Alignment a = alignWords(groups, morae, pace);
            // Once more at the pace the alignment itself shows, when that fits better.
            const double refined = paceOf(a, groups, morae);
            if (refined > 0 && std::abs(refined - pace) >= 1e-3 * pace) {
                Alignment b = alignWords(groups, morae, refined);
                if (b.cost < a.cost) {
                    a = std::move(b);
                    pace = refined;
                }
            }
            fits->push_back({a.cost, pace, groups, stretches, level, false, tooShort(a, groups, morae, pace)});
            if (groups.size() == morae.size() && partsIntoEntries(stretches, morae.size()) && plausibleEntries(groups)) {
                const Alignment e = entryByEntry(groups, morae, pace);
                fits->push_back({e.cost, pace, groups, stretches, level, true, tooShort(e, groups, morae, pace)});
            }
        }
    }
    // Where some level parts the recording into the list's entries, one of those is taken, unless
    // some other reading leaves fewer words far too short (fragments of speech under music parted
    // as entries; an entry of two forms is long, never short).
    std::ptrdiff_t fewestPoor = std::numeric_limits<std::ptrdiff_t>::max();
    for (const Fit &f : *fits)
        if (!f.entries)
            fewestPoor = std::min(fewestPoor, f.poor);
    const bool anyEntries = std::any_of(fits->begin(), fits->end(), [&](const Fit &f) { return f.entries && f.poor <= fewestPoor; });
    const auto cheaper = [](const Fit &a, const Fit &b) { return a.cost < b.cost; };
    std::vector<Fit> entries;
    for (const Fit &f : *fits)
        if (f.entries && f.poor <= fewestPoor)
            entries.push_back(f);
    // The readings that are not the entries stay in `fits`, for hearing the words against.
    fits->erase(std::remove_if(fits->begin(), fits->end(), [](const Fit &f) { return f.entries; }), fits->end());
    const auto best = anyEntries ? std::min_element(entries.begin(), entries.end(), cheaper) : std::min_element(fits->begin(), fits->end(), cheaper);
    if (best != (anyEntries ? entries.end() : fits->end()))
        c = choiceOf(*best, morae);
    return c;
}

// How unlike a stretch of the recording sounds to each word's spoken model, measured once per
// word and frames.
class WordHearing
{
public:
    WordHearing(const Pcm &pcm, const std::vector<SpokenModel> &models, std::size_t words)
    {
        bool any = false;
        for (std::size_t i = 0; models.size() == words && i < models.size(); ++i) {
            const SpokenModel &m = models[i]; // the features refer to its sound
            m_spoken.push_back(m.pcm.samples.empty() ? nullptr : std::make_unique<SpeechFeatures>(m.pcm));
            m_frames.push_back(m_spoken.back() ? std::pair{m_spoken.back()->frameAt(m.start), m_spoken.back()->frameAt(m.end)}
                                               : std::pair{0, 0});
            any = any || (m_spoken.back() && m_frames.back().second > m_frames.back().first);
        }
        // The recording's own features, only when there are models to hear it against.
        if (any)
            m_heard = std::make_unique<SpeechFeatures>(pcm);
    }

    bool any() const { return m_heard != nullptr; }

    // How unlike the speech from..to sounds to a word's model; NaN without one.
    double distance(int word, double start, double end)
    {
        const SpeechFeatures *model = any() ? m_spoken[std::size_t(word)].get() : nullptr;
        const auto [from, to] = any() ? m_frames[std::size_t(word)] : std::pair{0, 0};
        if (!model || to <= from)
            return std::numeric_limits<double>::quiet_NaN();
        const int a = m_heard->frameAt(start), b = m_heard->frameAt(end);
        const double ratio = double(b - a) / double(to - from);
        if (ratio > kWarpRatio || ratio * kWarpRatio < 1)
            return kInf;
        const std::uint64_t key = (std::uint64_t(word) << 42) | (std::uint64_t(a) << 21) | std::uint64_t(b);
        auto it = m_known.find(key);
        if (it == m_known.end())
            it = m_known.emplace(key, warpDistance(*model, from, to, *m_heard, a, b)).first;
        return it->second;
    }

private:
    std::vector<std::unique_ptr<SpeechFeatures>> m_spoken;
    std::vector<std::pair<int, int>> m_frames;
    std::unique_ptr<SpeechFeatures> m_heard;
    std::unordered_map<std::uint64_t, double> m_known;
};

// The few best fits again, with how unlike each choice sounds to its word's model. The likest-
// sounding fit is taken, unless its lengths make more words doubtful than the lengths' own choice:
// then that one stands (speech unlike every model, as a recording of tones or speech under music
// is, says nothing, and the next likest fit is no likelier).
void refitByHearing(std::vector<Fit> fits, const std::vector<double> &morae, WordHearing &hearing, Choice *c)
{
    std::sort(fits.begin(), fits.end(), [](const Fit &a, const Fit &b) { return a.cost < b.cost; });
    const auto plainPoor = poorWords(c->best);
    const Choice plain = *c;
    // Each word is heard only near where the lengths placed it (the cost stays linear).
    std::vector<double> near(morae.size(), 0);
    for (std::size_t w = 0, last = 0; w < plain.best.words.size(); ++w) {
        if (plain.best.words[w].first >= 0)
            last = std::size_t(plain.best.words[w].first);
        near[w] = plain.chosen.empty() ? 0 : plain.chosen[std::min(last, plain.chosen.size() - 1)].start;
    }
    c->best.cost = kInf;
    bool likestPoor = false; // the likest-sounding fit makes more words doubtful than the lengths' own
    // A choice costs by how much more unlike it is than the likest choice of that word seen (the
    // floor, at most kUnlikeFloor: a voice near the synthesizer's is near its models).
    std::vector<double> floors(morae.size(), kUnlikeFloor), likest(morae.size(), kInf);
    for (std::size_t f = 0; f < fits.size() && f < kRefits; ++f) {
        const Fit &fit = fits[f];
        const Unlikeness unlike = [&](int word, int first, int last) {
            if (std::abs(fit.groups[std::size_t(first)].start - near[std::size_t(word)]) > kUnlikeReach)
                return kUnlikeWeight * kUnlikeCap;
            const double d = hearing.distance(word, fit.groups[std::size_t(first)].start, fit.groups[std::size_t(last)].end);
            if (std::isnan(d))
                return 0.0;
            if (d == kInf)
                return kUnlikeWeight * kUnlikeCap;
            likest[std::size_t(word)] = std::min(likest[std::size_t(word)], d);
            return kUnlikeWeight * std::min(kUnlikeCap, std::max(0.0, d - floors[std::size_t(word)]));
        };
        if (f == 0) { // the floors first, from the best fit's choices
            alignWords(fit.groups, morae, fit.pace, unlike);
            for (std::size_t w = 0; w < floors.size(); ++w)
                floors[w] = std::min(kUnlikeFloor, likest[w]);
        }
        Alignment a = alignWords(fit.groups, morae, fit.pace, unlike);
        if (a.cost < c->best.cost) {
            likestPoor = poorWords(a) > plainPoor;
            c->best = std::move(a);
            c->chosen = fit.groups;
            c->chosenAll = fit.all;
            c->level = fit.level;
        }
    }
    if (c->best.cost == kInf || likestPoor)
        *c = plain;
}

// How many words sound likest their own entry, and how many likest the entry before or after it
// (a reading that takes speech outside the list for an entry puts every later word one place off).
struct EntryHearing
{
    int own = 0, before = 0, after = 0;
    bool shifted() const { return std::max(before, after) > own; }
};

EntryHearing hearEntries(const Choice &c, WordHearing &hearing)
{
    EntryHearing h;
    const auto heard = [&](std::size_t word, std::size_t entry) {
        if (entry >= c.chosen.size())
            return kInf;
        const double d = hearing.distance(int(word), c.chosen[entry].start, c.chosen[entry].end);
        return std::isnan(d) ? kInf : d;
    };
    for (std::size_t i = 0; i < c.best.words.size() && i < c.chosen.size(); ++i) {
        const double own = heard(i, i), before = i > 0 ? heard(i, i - 1) : kInf, after = heard(i, i + 1);
        if (own == kInf && before == kInf && after == kInf)
            continue;
        if (own <= std::min(before, after))
            ++h.own;
        else if (before < after)
            ++h.before;
        else
            ++h.after;
    }
    return h;
}

// A word read twice: the clip holds the first reading. A stretch left out just before a word's own,
// standing alone and as long as it, is that reading, unless the word's model tells them apart
// (another word of its length and outline).
void takeFirstReadings(Choice *c, WordHearing &hearing)
{
    const std::vector<SpeechStretch> &chosen = c->chosen;
    std::vector<bool> taken(chosen.size(), false);
    for (const AlignedWord &w : c->best.words)
        for (int j = w.first; j >= 0 && j <= w.last; ++j)
            taken[std::size_t(j)] = true;
    std::vector<double> pauses;
    for (std::size_t j = 0; j + 1 < chosen.size(); ++j)
        pauses.push_back(chosen[j + 1].start - chosen[j].end);
    const double pause = median(pauses);
    for (std::size_t i = 0; i < c->best.words.size(); ++i) {
        AlignedWord &w = c->best.words[i];
        if (w.first <= 0 || w.first != w.last || taken[std::size_t(w.first - 1)])
            continue;
        const SpeechStretch &own = chosen[std::size_t(w.first)], &before = chosen[std::size_t(w.first - 1)];
        const double gapBefore = w.first >= 2 ? before.start - chosen[std::size_t(w.first - 2)].end : kInf;
        const bool alone = own.start - before.end >= 0.5 * pause && gapBefore >= 0.5 * pause;
        const double ownUnlike = hearing.distance(int(i), own.start, own.end);
        const double beforeUnlike = hearing.distance(int(i), before.start, before.end);
        const bool told = ownUnlike < kInf && beforeUnlike > ownUnlike + kRepeatUnlike;
        if (alone && before.sameAs(own) && !told) {
            taken[std::size_t(w.first)] = false;
            --w.first;
            --w.last;
            taken[std::size_t(w.first)] = true;
        }
    }
}

// Each word's stretches as one (start -1 for a word without any).
std::vector<SpeechStretch> spansOf(const Choice &c)
{
    std::vector<SpeechStretch> spans;
    for (const AlignedWord &w : c.best.words) {
        SpeechStretch span = w.first >= 0 ? c.chosen[std::size_t(w.first)] : SpeechStretch{-1, -1};
        for (int j = w.first + 1; w.first >= 0 && j <= w.last; ++j) {
            span.end = c.chosen[std::size_t(j)].end;
            span.peakDb = std::max(span.peakDb, c.chosen[std::size_t(j)].peakDb);
        }
        spans.push_back(span);
    }
    return spans;
}

// The stretches of the most sensitive level below `chosenLevel` none of which reaches into two
// words; `fallback` when every one does.
std::vector<SpeechStretch> finestApart(const Levels &levels, double chosenLevel, const std::vector<SpeechStretch> &spans,
                                       const std::vector<SpeechStretch> &fallback)
{
    for (const auto &[level, at] : levels) {
        if (level >= chosenLevel)
            break;
        bool apart = true;
        for (std::size_t j = 0, w = 0; apart && j < at.size(); ++j) {
            while (w < spans.size() && (spans[w].start < 0 || spans[w].end <= at[j].start))
                ++w;
            std::size_t k = w + 1;
            while (k < spans.size() && spans[k].start < 0)
                ++k;
            apart = w >= spans.size() || k >= spans.size() || spans[k].start >= at[j].end;
        }
        if (apart)
            return at;
    }
    return fallback;
}

// The speech left out between two entries (either may be missing: the recording's edge), and which
// of it joins either.
class EntryGap
{
public:
    EntryGap(SpeechStretch *left, SpeechStretch *right, std::vector<SpeechStretch> pieces)
        : m_left(left), m_right(right), m_pieces(std::move(pieces)), m_count(int(m_pieces.size()))
    {
    }

    // What stays out: pieces `repeat` says are a second reading, and runs of pieces with pauses
    // shorter than `phrasePause` that last longer than `phraseLength` (a sentence, a title).
    template<typename Repeat> void keepOut(const Repeat &repeat, double phrasePause, double phraseLength)
    {
        m_out.assign(std::size_t(m_count), false);
        for (int j = 0; j < m_count; ++j)
            m_out[std::size_t(j)] = repeat(m_pieces[std::size_t(j)]);
        for (int a = 0; a < m_count;) {
            int b = a + 1;
            while (b < m_count && gap(b) < phrasePause)
                ++b;
            if (m_pieces[std::size_t(b - 1)].end - m_pieces[std::size_t(a)].start > phraseLength)
                std::fill(m_out.begin() + a, m_out.begin() + b, true);
            a = b;
        }
    }

    // The pieces on either side of the longest pause join their word, when every pause they bridge
    // is at most kEntryShare of it and of `entryPause`, none is much softer or longer than the word,
    // and the entry grows no longer than `longestEntry`.
    void join(double entryPause, double longestEntry)
    {
        int leftEnd = 0, rightBegin = m_count; // up to the first piece that stays out
        while (leftEnd < m_count && !m_out[std::size_t(leftEnd)])
            ++leftEnd;
        while (rightBegin > 0 && !m_out[std::size_t(rightBegin - 1)])
            --rightBegin;
        int leftTo = 0; // pieces 0..leftTo-1 joined to the left word
        if (m_left && leftEnd > 0) {
            const int cut = longestBefore(0, leftEnd);
            if (cut > 0 && widest(0, cut - 1) <= kEntryShare * std::min(gap(cut), entryPause) && mayJoin(0, cut, *m_left)
                && m_pieces[std::size_t(cut - 1)].end - m_left->start <= longestEntry) {
                m_left->end = m_pieces[std::size_t(cut - 1)].end;
                leftTo = cut;
            }
        }
        if (m_right && rightBegin < m_count) {
            const int cut = std::max(leftTo, longestBefore(rightBegin, m_count));
            if (cut < m_count && widest(cut + 1, m_count) <= kEntryShare * std::min(gap(cut), entryPause)
                && mayJoin(cut, m_count, *m_right) && m_right->end - m_pieces[std::size_t(cut)].start <= longestEntry)
                m_right->start = m_pieces[std::size_t(cut)].start;
        }
    }

private:
    // The pause before piece j (0..count); the edges of the recording are the longest of all.
    double gap(int j) const
    {
        if (j == 0)
            return m_left ? m_pieces[0].start - m_left->end : kInf;
        if (j == m_count)
            return m_right ? m_right->start - m_pieces[std::size_t(m_count - 1)].end : kInf;
        return m_pieces[std::size_t(j)].start - m_pieces[std::size_t(j - 1)].end;
    }
    int longestBefore(int a, int b) const // of the pauses before a..b
    {
        int cut = a;
        for (int j = a; j <= b; ++j)
            if (gap(j) > gap(cut))
                cut = j;
        return cut;
    }
    double widest(int a, int b) const
    {
        double most = 0;
        for (int j = a; j <= b; ++j)
            most = std::max(most, gap(j));
        return most;
    }
    bool mayJoin(int a, int b, const SpeechStretch &word) const
    {
        for (int j = a; j < b; ++j)
            if (m_pieces[std::size_t(j)].peakDb < word.peakDb - kPartBelowWord || m_pieces[std::size_t(j)].seconds() > kPartLongest * word.seconds())
                return false;
        return true;
    }

    SpeechStretch *m_left, *m_right;
    std::vector<SpeechStretch> m_pieces;
    int m_count;
    std::vector<bool> m_out;
};

// A piece that stands apart from everything around it and is shorter than a syllable and softer
// than the words, a click, or far softer than the louder word beside it and either short or mostly
// far under its own peak (a burst in a murmur) is a fragment of another take left at a file's edge
// or a click, not a part of an entry. A short piece as loud as the words is a syllable beyond a
// long closure.
void dropFragments(std::vector<SpeechStretch> *pieces, const SpeechStretch *left, const SpeechStretch *right)
{
    std::vector<SpeechStretch> kept;
    for (std::size_t j = 0; j < pieces->size(); ++j) {
        const SpeechStretch &p = (*pieces)[j];
        const double before = j > 0 ? (*pieces)[j - 1].end : left ? left->end : -kInf;
        const double after = j + 1 < pieces->size() ? (*pieces)[j + 1].start : right ? right->start : kInf;
        std::vector<double> outline(p.level.begin(), p.level.end());
        const bool click = median(outline) < -kClickBelowPeak; // one loud moment in quiet
        const bool apart = p.start - before >= kFragmentApart && after - p.end >= kFragmentApart;
        const double words = std::max(left ? left->peakDb : -kInf, right ? right->peakDb : -kInf);
        const bool faint = p.peakDb < words - kFaintBelowWord && (p.seconds() < kFaintLength || median(outline) < -kFaintSpread);
        const bool fragment = p.seconds() < kFragmentLength && p.peakDb < words - kFragmentBelowWord;
        if (!apart || (!fragment && !click && !faint))
            kept.push_back(p);
    }
    *pieces = std::move(kept);
}

// The parts of one entry: a word said in two forms, or with a variant or a cut-off syllable beside
// it, is one entry of the list, so short speech left out beside a word, nearer to it than to
// anything else, belongs to its clip. The parts are looked for among the stretches of the most
// sensitive level that still keeps the words apart. Between two words the entries part at the
// longest pause; a part joins a word only when every pause it bridges is clearly shorter than that
// one and than the pause between entries, and when it is about as loud as the word. A second
// reading (of the word's outline) and a sentence or title (speech much longer than a word) stay
// out, and nothing beyond them joins; nor does a part that would make the entry longer than four
// typical words (the last phrase of a sentence, nearer the next word than the rest of it).
void takeWholeEntries(const Levels &levels, Choice *c)
{
    std::vector<SpeechStretch> &spans = c->spans;
    spans = spansOf(*c);
    const std::vector<SpeechStretch> fine = finestApart(levels, c->level, spans, c->chosenAll);
    std::vector<std::vector<SpeechStretch>> own(spans.size()); // each word at both levels
    std::vector<double> gaps, lengths;
    for (std::size_t i = 0, previous = spans.size(), f = 0; i < spans.size(); ++i) {
        if (spans[i].start < 0)
            continue;
        while (f < fine.size() && fine[f].end <= spans[i].start)
            ++f;
        for (std::size_t g = f; g < fine.size() && fine[g].start < spans[i].end; ++g)
            own[i].push_back(fine[g]);
        own[i].push_back(spans[i]);
        lengths.push_back(spans[i].seconds());
        if (previous < spans.size())
            gaps.push_back(spans[i].start - spans[previous].end);
        previous = i;
    }
    if (gaps.empty())
        return;
    const double entryPause = median(gaps), wordLength = median(lengths);
    std::size_t next = 0; // the first fine stretch not yet passed
    for (std::size_t i = 0; i <= spans.size(); ++i) {
        SpeechStretch *left = i > 0 ? &spans[i - 1] : nullptr, *right = i < spans.size() ? &spans[i] : nullptr;
        if ((left && left->start < 0) || (right && right->start < 0))
            continue; // beside a word without a stretch nothing is known of where the entries lie
        while (next < fine.size() && left && fine[next].end <= left->end)
            ++next;
        // Much softer than both words is no part and parts nothing: a breath, noise, the pause itself.
        const double softest = std::min(left ? left->peakDb : kInf, right ? right->peakDb : kInf) - kPartBelowWord;
        std::vector<SpeechStretch> pieces;
        for (; next < fine.size() && (!right || fine[next].end <= right->start); ++next)
            if ((!left || fine[next].start >= left->end) && fine[next].peakDb >= softest)
                pieces.push_back(fine[next]);
        dropFragments(&pieces, left, right);
        if (pieces.empty())
            continue;
        EntryGap between(left, right, std::move(pieces));
        const auto repeat = [&](const SpeechStretch &piece) {
            const auto like = [&](const SpeechStretch &o) { return piece.sameAs(o); };
            return (left && std::any_of(own[i - 1].begin(), own[i - 1].end(), like))
                   || (right && std::any_of(own[i].begin(), own[i].end(), like));
        };
        between.keepOut(repeat, kPhrasePause * entryPause, kPhraseLength * wordLength);
        between.join(entryPause, kEntryLongest * wordLength);
    }
}

// The clips of the chosen reading; a word without a stretch gets the pause between its neighbours.
// Words beside an unexplained stretch are doubtful: the list may lack a word there, or hold one too
// many. A stretch just after a word and of its length is taken for a second reading of it.
WordPlacement marksOf(const Choice &c, double seconds, const SpeechOptions &options)
{
    const std::vector<SpeechStretch> &chosen = c.chosen;
    const std::vector<AlignedWord> &words = c.best.words;
    WordPlacement placed;
    placed.stretches = int(chosen.size());
    std::vector<SpeechStretch> taken;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].first >= 0)
            taken.push_back(i < c.spans.size() ? c.spans[i]
                                               : SpeechStretch{chosen[std::size_t(words[i].first)].start, chosen[std::size_t(words[i].last)].end});
    const std::vector<Mark> clips = clipsAround(taken, c.chosenAll, seconds, options.leadSeconds, options.trailSeconds);
    std::vector<bool> used(chosen.size(), false); // taken by a word, or inside its entry
    for (const AlignedWord &w : words)
        for (int j = w.first; j >= 0 && j <= w.last; ++j)
            used[std::size_t(j)] = true;
    for (std::size_t t = 0, j = 0; t < taken.size(); ++t) {
        while (j < chosen.size() && chosen[j].start < taken[t].start - 1e-9)
            ++j;
        for (; j < chosen.size() && chosen[j].end <= taken[t].end + 1e-9; ++j)
            used[j] = true;
    }
    std::vector<double> takenLengths;
    for (const SpeechStretch &t : taken)
        takenLengths.push_back(t.seconds());
    const double typical = median(takenLengths);
    // A stretch left out that could be a word: as long as the words are, with pauses around it.
    auto wordLike = [&](int j) {
        if (j < 0 || j >= int(chosen.size()) || used[std::size_t(j)])
            return false;
        const double length = chosen[std::size_t(j)].seconds();
        return length >= 0.5 * typical && length <= 2 * typical;
    };
    std::size_t next = 0;
    for (const AlignedWord &w : words) {
        if (w.first >= 0) {
            placed.marks.push_back(clips[next++]);
            placed.doubtful.push_back(w.cost > kDoubtfulCost);
        } else {
            placed.marks.push_back({-1, -1});
            placed.doubtful.push_back(true);
        }
    }
    std::vector<double> pauses;
    for (std::size_t i = 0; i + 1 < taken.size(); ++i)
        pauses.push_back(taken[i + 1].start - taken[i].end);
    const double pause = median(pauses);
    auto alone = [&](int j) {
        const double before = j > 0 ? chosen[std::size_t(j)].start - chosen[std::size_t(j - 1)].end : kInf;
        const double after = j + 1 < int(chosen.size()) ? chosen[std::size_t(j + 1)].start - chosen[std::size_t(j)].end : kInf;
        return std::min(before, after) >= 0.5 * pause;
    };
    // Each such stretch marks the word before it (the first word, before the list begins).
    std::vector<int> owner(chosen.size(), -1); // the word taking each stretch, or the last one before
    for (std::size_t i = 0, j = 0; j < chosen.size(); ++j) {
        while (i + 1 < words.size() && words[i + 1].first >= 0 && words[i + 1].first <= int(j))
            ++i;
        owner[j] = words[i].first >= 0 && words[i].first <= int(j) ? int(i) : (i == 0 ? 0 : int(i));
    }
    for (int j = 0; j < int(chosen.size()); ++j) {
        if (!wordLike(j) || !alone(j))
            continue;
        const bool repeat = j > 0 && used[std::size_t(j - 1)] && chosen[std::size_t(j)].sameAs(chosen[std::size_t(j - 1)]);
        if (!repeat)
            placed.doubtful[std::size_t(owner[std::size_t(j)])] = true;
    }
    fillUnplaced(&placed, seconds);
    return placed;
}

} // namespace

WordPlacement placeWords(const Pcm &pcm, const std::vector<double> &morae, const SpeechOptions &options,
                         const std::vector<SpokenModel> &models)
{
    const StretchDetector detector(pcm);
    const double seconds = detector.seconds();
    const int n = int(morae.size());
    if (n == 0)
        return placeWithoutList(detector, options);
    if (detector.silent() || seconds <= 0)
        return spreadEvenly(seconds, n);
    std::vector<Fit> fits;
    Levels levels;
    Choice c = fitLengths(detector, morae, &fits, &levels);
    WordHearing hearing(pcm, models, morae.size());
    if (hearing.any() && c.entries && !fits.empty()) {
        const EntryHearing h = hearEntries(c, hearing);
        if (h.shifted())
            c = choiceOf(*std::min_element(fits.begin(), fits.end(), [](const Fit &a, const Fit &b) { return a.cost < b.cost; }), morae);
    }
    if (hearing.any() && !fits.empty() && !c.entries)
        refitByHearing(std::move(fits), morae, hearing, &c);
    if (c.chosen.empty()) {
        WordPlacement placed = spreadEvenly(seconds, n);
        placed.stretches = 0;
        return placed;
    }
    takeFirstReadings(&c, hearing);
    takeWholeEntries(levels, &c);
    return marksOf(c, seconds, options);
}

WordPlacement placeRows(const Pcm &pcm, std::vector<DraftRow> *rows)
{
    std::vector<double> morae;
    QStringList readings;
    for (const DraftRow &r : *rows) {
        morae.push_back(expectedMorae(r.fy, r.jp));
        readings << (moraCount(r.fy) > 0 ? r.fy : moraCount(r.jp) > 0 ? r.jp : QString());
    }
    // Hearing the words costs about a second per hundred words (speaking them, then warping): a
    // lesson's list is heard, a list longer than a few lessons is placed by lengths alone, as it is
    // when no synthesizer works.
    constexpr std::size_t MaxHeardWords = 200;
    std::vector<SpokenModel> models;
    if (!rows->empty() && rows->size() <= MaxHeardWords && !speakModels(readings, pcm.rate, &models, nullptr))
        models.clear();
    const WordPlacement placed = placeWords(pcm, morae, {}, models);
    if (rows->empty())
        rows->resize(placed.marks.size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        DraftRow &r = (*rows)[i];
        r.start = i < placed.marks.size() ? placed.marks[i].start : -1;
        r.end = i < placed.marks.size() ? placed.marks[i].end : -1;
        r.placeDoubtful = i < placed.doubtful.size() && placed.doubtful[i];
    }
    return placed;
}

QString doubtfulRowNames(const std::vector<DraftRow> &rows)
{
    QStringList names;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].placeDoubtful)
            names << QStringLiteral("第 %1 行（%2）").arg(i + 1).arg(rows[i].jp);
    return names.join(QStringLiteral("、"));
}

} // namespace wf
