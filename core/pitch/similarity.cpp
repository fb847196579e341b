/*
 * Scores how closely the speech melody of an attempt follows that of a model recording. describe()
 * turns a recording into cepstra, which serve to align the two, and tones relative to the
 * speaker's median, which are compared. warpPath() gets the cepstra of both, and toneSimilarity()
 * scores the tones along the resulting path. analyseShadowing() also carries the attempt over to
 * the model's frames for drawing, and the variant that takes file names decodes both to 16 kHz
 * first.
 */
#include "core/pitch/similarity.h"
#include "core/maker/audiodecoder.h"
#include "core/pitch/pitchtracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace wf {

namespace {

constexpr int cepstra = 13;      // the first (the level) is dropped
constexpr double speechDb = 35;  // frames this far below the loudest are not speech

// mfcc and tone run in parallel: entry k of both belongs to frame first + k of the recording. Both
// stay empty while anyVoiced is false, though track may already be filled.
struct Frames
{
    std::vector<std::vector<float>> mfcc; // per speech frame, cepstra 1..12 less their mean
    std::vector<float> tone;              // per speech frame: semitones from the median, NaN where unvoiced
    std::size_t first = 0;                // the recording's frame of the first speech frame
    ShadowTrack track;                    // every frame of the recording, as drawn
    bool anyVoiced = false;
};

// 12 mel cepstra and the energy of every 10 ms frame of `pcm`.
void cepstraOf(const Pcm &pcm, std::size_t n, std::vector<std::vector<float>> *all, std::vector<double> *energy,
               std::vector<float> *peak)
{
    // At 16 kHz the hop is 160 samples and the window 400 (25 ms); the remaining 112 of the 512
    // stay zero. The window must not be longer than fftSize, or the loop below would write past
    // the frame.
    const std::size_t hop = std::size_t(pcm.rate / 100), window = std::size_t(pcm.rate / 40), fftSize = 512;
    energy->assign(n, 0);
    peak->assign(n, 0.f);
    all->resize(n);
    fvec_t *frame = new_fvec(uint_t(fftSize));
    cvec_t *spectrum = new_cvec(uint_t(fftSize));
    fvec_t *coefs = new_fvec(cepstra);
    aubio_fft_t *fft = new_aubio_fft(uint_t(fftSize));
    aubio_mfcc_t *mfcc = new_aubio_mfcc(uint_t(fftSize), 40, cepstra, uint_t(pcm.rate));
    for (std::size_t i = 0; i < n; ++i) {
        fvec_zeros(frame);
        // Frame i is centred on sample i * hop, as in trackPitch(), so both use the same index.
        // Positions outside the recording count as zero: at 16 kHz frame 0 covers samples -200 to
        // 199.
        const long long centre = (long long)(i * hop);
        double e = 0;
        float p = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const long long at = centre - (long long)(window / 2) + (long long)j;
            const float s = at >= 0 && at < (long long)pcm.samples.size() ? pcm.samples[std::size_t(at)] : 0.f;
            // A Hamming window, from 0.08 at the edges to 1 in the middle, for the spectrum.
            // Energy and peak are taken from the unweighted samples.
            const double w = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(j) / double(window - 1));
            frame->data[j] = float(s * w);
            e += double(s) * s;
            p = std::max(p, std::fabs(s));
        }
        (*energy)[i] = e;
        (*peak)[i] = p;
        aubio_fft_do(fft, frame, spectrum);
        aubio_mfcc_do(mfcc, spectrum, coefs);
        (*all)[i].assign(coefs->data + 1, coefs->data + cepstra);
    }
    del_aubio_mfcc(mfcc);
    del_aubio_fft(fft);
    del_fvec(coefs);
    del_cvec(spectrum);
    del_fvec(frame);
}

// Frames every 10 ms over the speech of `pcm` (at 16 kHz).
Frames describe(const Pcm &pcm)
{
    Frames out;
    const PitchTrack pitch = trackPitch(pcm);
    const std::size_t n = pitch.hz.size();
    if (n == 0)
        return out;
    std::vector<std::vector<float>> all;
    std::vector<double> energy;
    std::vector<float> peak;
    cepstraOf(pcm, n, &all, &energy, &peak);
    const float loudestPeak = *std::max_element(peak.begin(), peak.end());
    out.track.level.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.track.level[i] = loudestPeak > 0 ? peak[i] / loudestPeak : 0.f;
    out.track.tone.assign(n, std::numeric_limits<float>::quiet_NaN());

    const double loudest = *std::max_element(energy.begin(), energy.end());
    // Pure silence has no loudest frame to measure against, so it returns unvoiced, with levels of
    // 0 and tones of NaN.
    if (loudest <= 0)
        return out;
    // Energy is a sum of squares, hence the division by 10 and not 20: 35 dB down is about 0.0003
    // of the loudest frame.
    const double floor = loudest * std::pow(10.0, -speechDb / 10);
    // Trims the two ends; quiet frames between them, such as pauses, stay in. last is one past the
    // final speech frame.
    std::size_t first = 0, last = n;
    while (first < n && energy[first] < floor)
        ++first;
    while (last > first && energy[last - 1] < floor)
        --last;
    std::vector<double> voiced;
    for (std::size_t i = first; i < last; ++i)
        if (pitch.hz[i] > 0)
            voiced.push_back(semitones(pitch.hz[i]));
    if (voiced.empty())
        return out;
    // Puts just the middle value in its place, which is cheaper than sorting. With an even count
    // this is the upper of the two middle ones: index 2 of 4.
    std::nth_element(voiced.begin(), voiced.begin() + long(voiced.size() / 2), voiced.end());
    const double median = voiced[voiced.size() / 2];
    // Relative to the median, low and high voices become comparable: 200 Hz over a median of 100
    // and 400 Hz over a median of 200 both give 12.
    for (std::size_t i = 0; i < n; ++i)
        if (pitch.hz[i] > 0)
            out.track.tone[i] = float(semitones(pitch.hz[i]) - median);
    // Subtracting the mean over the speech takes out what is constant in a recording, such as the
    // colour of the microphone, so that the alignment follows the changing sounds.
    std::vector<float> mean(cepstra - 1, 0.f);
    for (std::size_t i = first; i < last; ++i)
        for (int c = 0; c < cepstra - 1; ++c)
            mean[std::size_t(c)] += all[i][std::size_t(c)] / float(last - first);
    for (std::size_t i = first; i < last; ++i) {
        std::vector<float> v = all[i];
        for (int c = 0; c < cepstra - 1; ++c)
            v[std::size_t(c)] -= mean[std::size_t(c)];
        out.mfcc.push_back(std::move(v));
        out.tone.push_back(out.track.tone[i]);
    }
    out.first = first;
    out.anyVoiced = true;
    return out;
}

} // namespace

std::optional<int> pitchSimilarity(const Pcm &model, const Pcm &attempt)
{
    if (model.seconds() > longestClip || attempt.seconds() > longestClip)
        return std::nullopt;
    const Frames m = describe(model), a = describe(attempt);
    if (!m.anyVoiced || !a.anyVoiced)
        return std::nullopt;
    return toneSimilarity(m.tone, a.tone, warpPath(m.mfcc, a.mfcc));
}

ShadowingAnalysis analyseShadowing(const Pcm &model, const Pcm *attempt)
{
    ShadowingAnalysis out;
    const Frames m = describe(model);
    out.model = m.track;
    if (!attempt)
        return out;
    const Frames a = describe(*attempt);
    if (!m.anyVoiced || !a.anyVoiced) {
        // When both recordings lack voiced speech, the message is about the attempt. The attempt
        // still gets one entry per model frame, so both tracks have the same length.
        out.problem = !a.anyVoiced ? QStringLiteral("录音里没有听到声音") : QStringLiteral("示范录音里没有可比较的声音");
        out.attempt = {std::vector<float>(out.model.size(), std::numeric_limits<float>::quiet_NaN()),
                       std::vector<float>(out.model.size(), 0.f)};
        return out;
    }
    WarpPath path = warpPath(m.mfcc, a.mfcc);
    // Must come before the path is shifted: the tone lists count from the first speech frame, as
    // the path does here.
    out.figure = toneSimilarity(m.tone, a.tone, path);
    // From the speech frames to the whole recordings' frames.
    for (auto &[i, j] : path) {
        // With speech starting at frame 12 in the model and 30 in the attempt, the pair (0, 0)
        // becomes (12, 30).
        i += int(m.first);
        j += int(a.first);
    }
    out.attempt = alignToModel(a.track, path, out.model.size());
    out.falls = unexpectedFalls(out.model.tone, out.attempt.tone);
    return out;
}

std::optional<int> pitchSimilarity(const QString &model, const QString &attempt, QString *error)
{
    Pcm m, a;
    if (!decodeAudio(model, 16000, &m, {}, error) || !decodeAudio(attempt, 16000, &a, {}, error))
        return std::nullopt;
    // Checked here although the call below refuses long clips too: that call gives no reason, and
    // its empty result would be reported as missing voiced speech.
    for (const auto &[pcm, path] : {std::pair{&m, &model}, std::pair{&a, &attempt}}) {
        if (pcm->seconds() > longestClip) {
            if (error)
                *error = QStringLiteral("%1 is %2 s long: compare clips of a word or a sentence, at most %3 s")
                             .arg(path->isEmpty() ? QString() : *path)
                             .arg(pcm->seconds(), 0, 'f', 1)
                             .arg(longestClip);
            return std::nullopt;
        }
    }
    const std::optional<int> figure = pitchSimilarity(m, a);
    if (!figure && error)
        *error = QStringLiteral("No voiced speech to compare in %1 or %2").arg(model, attempt);
    return figure;
}

} // namespace wf
