#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "core/maker/pcm.h"
#include "core/maker/speechfeatures.h"
#include "core/maker/speechfinder.h"

namespace wf {

// Where the words of a list lie in a recording of them.
struct WordPlacement
{
    std::vector<Mark> marks;    // one per word (or per stretch found, for a recording without a list)
    std::vector<bool> doubtful; // one per mark: the recording may not hold this word here
    int stretches = 0;          // stretches of speech at the level chosen
    bool fits() const;          // no mark doubtful
};

// The morae of a kana reading: every kana but the small ゃゅょぁぃぅぇぉゎ (and their katakana)
// counts one, so do っ, ん and ー; other characters count nothing.
int moraCount(const QString &reading);
// The morae a row is expected to take: its reading's, else about one and a half a character of
// the word, at least one.
double expectedMorae(const QString &reading, const QString &word);

// The list aligned to the stretches of speech, in order, allowing what is not in the list: each
// word takes one to three consecutive stretches (a word with a pause inside) or, when the
// recording has too few, none; stretches between may be left out (a click, a second reading, a
// sentence, a spoken title). A choice scores by how well its length fits the word's expected
// length (its morae at the recording's own pace), by its loudness and by the pauses it bridges;
// leaving out a stretch that sounds like the one before it (a second reading) costs little. The cost
// stays near linear: each word looks only at a band of stretches around its expected place.
// `unlike`, when given, adds to taking the stretches first..last for a word (0-based) how unlike
// they sound to that word.
using Unlikeness = std::function<double(int word, int first, int last)>;
struct AlignedWord
{
    int first = -1, last = -1; // the stretches taken, -1 when none
    double cost = 0;
};
struct Alignment
{
    std::vector<AlignedWord> words;
    double cost = 0;
};
Alignment alignWords(const std::vector<SpeechStretch> &stretches, const std::vector<double> &morae, double secondsPerMora,
                     const Unlikeness &unlike = {});

// Finds the stretches at the level (and grouping across pauses) that fits the list best, aligns the
// list to them and clips each word with the margins of `options`, never reaching into other speech;
// of a word read twice the clip holds the first reading. Marks doubtful the words whose choice is
// poor, that took no stretch, or that come just before a stretch left out that looks like a word of
// its own. Without a list
// (`morae` empty) every stretch at the steadiest level is a mark. A recording without speech gives
// no marks without a list, else the list spread evenly, every mark doubtful.
// With `models` (one per word, as speakModels() gives; an empty one says nothing), the few best
// fits are aligned again with how unlike each choice sounds to its word's model, and the best of
// those is taken: a sentence or a title then loses to the word it sounds unlike.
WordPlacement placeWords(const Pcm &pcm, const std::vector<double> &morae, const SpeechOptions &options = {},
                         const std::vector<SpokenModel> &models = {});

struct DraftRow;
// placeWords() for the rows of a draft (their readings' morae, and their readings spoken as models
// when a synthesizer works and the list has at most 200 words): their marks and doubts are set; a draft without rows gets one row per
// stretch. Returns the placement.
WordPlacement placeRows(const Pcm &pcm, std::vector<DraftRow> *rows);
// "第 3 行（いぬ）、第 7 行（ねこ）": the doubtful rows, for a message.
QString doubtfulRowNames(const std::vector<DraftRow> &rows);

} // namespace wf
