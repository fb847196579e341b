#pragma once
#include <QString>
#include <vector>

#include "core/maker/pcm.h"

namespace wf {

// The fundamental frequency of speech, one value every 10 ms.
struct PitchTrack
{
    static constexpr double step = 0.010; // seconds between frames; frame i is centred at start + i * step
    double start = 0;                     // seconds, the time of frame 0
    std::vector<float> hz;                // 0 where unvoiced
};

struct PitchSettings
{
    double floorHz = 75, ceilingHz = 600; // the range of a speaking voice
    double from = 0, to = -1;             // seconds of the recording to track; to < 0: to its end
};

// aubio's YIN (yinfast) on every 10 ms of `pcm`, with a voicing decision from the YIN
// periodicity and the frame's level, short voiced islands removed and octave jumps of one frame
// corrected. The rate must be a multiple of 100 (whole samples every 10 ms; else the track is
// empty); 16000 is what the tracker is tuned for.
PitchTrack trackPitch(const Pcm &pcm, const PitchSettings &settings = {});

// Semitones of `hz` above 100 Hz (the unit contours are compared in).
double semitones(double hz);

// The contour drawn over a recording's waveform: semitones above 100 Hz every 10 ms from the
// recording's start, NaN where unvoiced.
std::vector<float> semitoneContour(const Pcm &pcm);

} // namespace wf
