#include "core/pitch/pitchtracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

namespace {

// The YIN variant: yinfast gives the plain YIN's values (its difference function by FFT), faster;
// aubio's yinfft gives no confidence to decide voicing on.
const char *const method = "yinfast";
// YIN's threshold on the normalized difference: the first dip below it is the period.
constexpr double yinTolerance = 0.10;
// Frames whose periodicity (aubio's confidence) is below this are unvoiced.
constexpr double voicingThreshold = 0.70;
// Frames whose peak is below this share of the recording's peak are silence.
constexpr double silenceShare = 0.05;
// Voiced stretches shorter than this many frames are clicks or breath, not voice.
constexpr int shortestVoiced = 3;

// Three periods of the lowest voice, as Praat takes: a window of two periods follows the pitch
// less steadily (measured: twice the frames more than a semitone off Praat's).
std::size_t analysisWindow(int rate, double floorHz)
{
    const double needed = 3.0 * rate / std::max(floorHz, 20.0);
    std::size_t n = 64;
    while (double(n) < needed)
        n *= 2;
    return n;
}

// One-frame octave jumps: a frame an octave off both voiced neighbours takes their octave.
void correctOctaveJumps(std::vector<float> &hz)
{
    for (std::size_t i = 1; i + 1 < hz.size(); ++i) {
        const float a = hz[i - 1], b = hz[i], c = hz[i + 1];
        if (a <= 0 || b <= 0 || c <= 0)
            continue;
        const double ratio = b / std::sqrt(double(a) * c);
        if (ratio > 1.7 && ratio < 2.3)
            hz[i] = b / 2;
        else if (ratio > 0.43 && ratio < 0.59)
            hz[i] = b * 2;
    }
}

// Short voiced islands are clicks or breath.
void removeShortIslands(std::vector<float> &hz)
{
    for (std::size_t i = 0; i < hz.size();) {
        if (hz[i] <= 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < hz.size() && hz[end] > 0)
            ++end;
        if (end - i < std::size_t(shortestVoiced))
            std::fill(hz.begin() + long(i), hz.begin() + long(end), 0.f);
        i = end;
    }
}

// The peak over the central part of the window of the frame centred on sample `centre`.
float localPeak(const Pcm &pcm, long long centre, long long hop)
{
    const long long total = (long long)pcm.samples.size();
    float local = 0.f;
    for (long long at = std::max(0LL, centre - hop * 2); at < std::min(total, centre + hop * 2); ++at)
        local = std::max(local, std::fabs(pcm.samples[std::size_t(at)]));
    return local;
}

// aubio's tracker over frames first .. first + frames - 1 of `pcm`, into track->hz.
void runTracker(const Pcm &pcm, const PitchSettings &settings, std::size_t first, PitchTrack *track)
{
    const std::size_t hop = std::size_t(std::lround(pcm.rate * PitchTrack::step));
    const std::size_t buf = analysisWindow(pcm.rate, settings.floorHz);
    const long long total = (long long)pcm.samples.size(), frames = (long long)track->hz.size();
    aubio_pitch_t *tracker = new_aubio_pitch(method, uint_t(buf), uint_t(hop), uint_t(pcm.rate));
    if (!tracker)
        return;
    aubio_pitch_set_unit(tracker, "Hz");
    aubio_pitch_set_silence(tracker, -120);
    aubio_pitch_set_tolerance(tracker, yinTolerance);
    fvec_t *in = new_fvec(uint_t(hop));
    fvec_t *out = new_fvec(1);
    // aubio keeps the last `buf` samples and analyses them after each hop: after the k-th call
    // (from 0) it has been fed (k + 1) * hop samples and its window centres on fed sample
    // (k + 1) * hop - buf / 2. Feeding from sample `offset` on makes call k's window centre on
    // frame k - shift.
    const long long shift = (long long)((buf / 2 + hop - 1) / hop);
    const long long offset = ((long long)first - shift - 1) * (long long)hop + (long long)(buf / 2);
    float peak = 0.f;
    for (const float s : pcm.samples)
        peak = std::max(peak, std::fabs(s));
    const float silence = float(silenceShare) * peak;
    for (long long k = 0; k < frames + shift; ++k) {
        const long long begin = offset + k * (long long)hop;
        for (std::size_t j = 0; j < hop; ++j) {
            const long long at = begin + (long long)j;
            in->data[j] = at >= 0 && at < total ? pcm.samples[std::size_t(at)] : 0.f;
        }
        aubio_pitch_do(tracker, in, out);
        const long long frame = k - shift;
        if (frame < 0 || frame >= frames)
            continue;
        const float local = localPeak(pcm, (long long)((first + std::size_t(frame)) * hop), (long long)hop);
        const float f0 = out->data[0];
        const float conf = aubio_pitch_get_confidence(tracker);
        if (local >= silence && conf >= voicingThreshold && f0 >= settings.floorHz && f0 <= settings.ceilingHz)
            track->hz[std::size_t(frame)] = f0;
    }
    del_fvec(in);
    del_fvec(out);
    del_aubio_pitch(tracker);
}

} // namespace

double semitones(double hz) { return hz > 0 ? 12.0 * std::log2(hz / 100.0) : 0.0; }

PitchTrack trackPitch(const Pcm &pcm, const PitchSettings &settings)
{
    PitchTrack track;
    if (pcm.rate <= 0 || pcm.rate % 100 != 0 || pcm.samples.empty())
        return track;
    const std::size_t hop = std::size_t(std::lround(pcm.rate * PitchTrack::step));
    std::size_t first = settings.from > 0 ? std::size_t(std::lround(settings.from / PitchTrack::step)) : 0;
    std::size_t last = pcm.samples.size() / hop; // the last frame centred inside the recording
    if (settings.to >= 0)
        last = std::min(last, std::size_t(std::floor(settings.to / PitchTrack::step + 1e-9)));
    if (first > last)
        return track;
    track.start = double(first) * PitchTrack::step;
    track.hz.assign(last - first + 1, 0.f);
    runTracker(pcm, settings, first, &track);
    correctOctaveJumps(track.hz);
    removeShortIslands(track.hz);
    return track;
}

std::vector<float> semitoneContour(const Pcm &pcm)
{
    const PitchTrack track = trackPitch(pcm);
    std::vector<float> out(track.hz.size(), std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 0; i < out.size(); ++i)
        if (track.hz[i] > 0)
            out[i] = float(semitones(track.hz[i]));
    return out;
}

} // namespace wf
