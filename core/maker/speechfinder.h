#pragma once
#include <array>
#include <vector>

#include "core/maker/pcm.h"

namespace wf {

// How the words of a recording are told from its pauses. The defaults suit a word list read aloud
// with pauses of a fifth of a second or more between the words.
struct SpeechOptions
{
    double frameSeconds = 0.010;    // the energy is measured in frames this long
    double minSpeechSeconds = 0.05; // louder stretches shorter than this are clicks, not words
    double minPauseSeconds = 0.17;  // quieter stretches shorter than this lie inside a word
    double leadSeconds = 0.12;      // kept before a word's onset (a soft consonant may start under the noise)
    double trailSeconds = 0.12;     // kept after its end (a fading or devoiced ending)
    double floorPercentile = 0.05;  // the noise floor: this share of the frames is quieter
};

// Finds the stretches of speech in a recording: the clip of each, with the margins before and after
// so that no consonant is cut, never reaching into a neighbour's sound and never overlapping a
// neighbour's clip. `wanted` > 0 asks for exactly that many stretches (of a recording that is not
// empty): the clearest pauses win (a long and quiet pause between words beats a short one inside a
// word), and when fewer are found, the longest stretches are split at their deepest dips. A
// recording without speech is then divided evenly. 0 gives every stretch found.
std::vector<Mark> findSpeech(const Pcm &pcm, int wanted, const SpeechOptions &options = {});

} // namespace wf

namespace wf {

// A stretch of speech: its own sound, without margins, in seconds.
struct SpeechStretch
{
    double start = 0, end = 0;
    double peakDb = 0; // its loudest moment (10 ms), dB relative to full scale
    // Its outline: the level (dB under its peak) and the share of zero crossings (how hissy it is)
    // at evenly spaced moments; two readings of one word by one voice have nearly the same.
    static constexpr int kOutline = 12;
    std::array<float, kOutline> level{}, hiss{};
    double seconds() const { return end - start; }
    // Whether it sounds like `other`: as long, as loud and of the same outline.
    bool sameAs(const SpeechStretch &other) const;
};

// The stretches of speech of a recording at any detection level. The level is in dB above a running
// floor (the quiet of the few seconds around each moment, so that music or hum that comes and goes
// does not hide the pauses); blips much shorter than the rest (clicks at a file's junction, a
// breath) are dropped, and each stretch reaches out to where its sound falls below its own peak by
// a fixed amount (a soft onset or a devoiced ending stays inside).
class StretchDetector
{
public:
    explicit StretchDetector(const Pcm &pcm);
    // Nothing louder than noise in the recording.
    bool silent() const { return m_silent; }
    double seconds() const { return m_seconds; }
    // The levels worth trying, lowest first.
    static std::vector<double> levels();
    std::vector<SpeechStretch> at(double levelDb) const;
    // The level whose count of stretches holds over the widest range of levels (for a recording
    // without a list).
    double steadyLevel() const;

private:
    double m_seconds = 0;
    double m_frameSeconds = 0.01;
    bool m_silent = true;
    double m_loud = 0;
    std::vector<float> m_level; // dB, smoothed over three frames
    std::vector<float> m_floor; // dB, the running floor
    std::vector<float> m_hiss;  // share of zero crossings in each frame
};

// Clips around stretches: `lead` before and `trail` after each chosen stretch, never reaching into
// any other stretch of `all` (whether chosen or not), shared in their proportion where a pause is
// too short for both.
std::vector<Mark> clipsAround(const std::vector<SpeechStretch> &chosen, const std::vector<SpeechStretch> &all,
                              double seconds, double lead, double trail);

} // namespace wf
