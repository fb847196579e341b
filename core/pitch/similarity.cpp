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
constexpr double fullOff = 3.0;  // semitones off that score 0

struct Frames
{
    std::vector<std::vector<float>> mfcc; // per frame, cepstra 1..12
    std::vector<double> tone;             // semitones from the median, NaN where unvoiced
    bool anyVoiced = false;
};

// Frames every 10 ms over the speech of `pcm` (at 16 kHz).
Frames describe(const Pcm &pcm)
{
    Frames out;
    const PitchTrack track = trackPitch(pcm);
    const std::size_t n = track.hz.size();
    if (n == 0)
        return out;
    const std::size_t hop = std::size_t(pcm.rate / 100), window = std::size_t(pcm.rate / 40), fftSize = 512;
    std::vector<double> energy(n, 0);
    std::vector<std::vector<float>> all(n);
    fvec_t *frame = new_fvec(uint_t(fftSize));
    cvec_t *spectrum = new_cvec(uint_t(fftSize));
    fvec_t *coefs = new_fvec(cepstra);
    aubio_fft_t *fft = new_aubio_fft(uint_t(fftSize));
    aubio_mfcc_t *mfcc = new_aubio_mfcc(uint_t(fftSize), 40, cepstra, uint_t(pcm.rate));
    for (std::size_t i = 0; i < n; ++i) {
        fvec_zeros(frame);
        const long long centre = (long long)(i * hop);
        double e = 0;
        for (std::size_t j = 0; j < window; ++j) {
            const long long at = centre - (long long)(window / 2) + (long long)j;
            const float s = at >= 0 && at < (long long)pcm.samples.size() ? pcm.samples[std::size_t(at)] : 0.f;
            const double w = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(j) / double(window - 1));
            frame->data[j] = float(s * w);
            e += double(s) * s;
        }
        energy[i] = e;
        aubio_fft_do(fft, frame, spectrum);
        aubio_mfcc_do(mfcc, spectrum, coefs);
        all[i].assign(coefs->data + 1, coefs->data + cepstra);
    }
    del_aubio_mfcc(mfcc);
    del_aubio_fft(fft);
    del_fvec(coefs);
    del_cvec(spectrum);
    del_fvec(frame);

    const double loudest = *std::max_element(energy.begin(), energy.end());
    if (loudest <= 0)
        return out;
    const double floor = loudest * std::pow(10.0, -speechDb / 10);
    std::size_t first = 0, last = n;
    while (first < n && energy[first] < floor)
        ++first;
    while (last > first && energy[last - 1] < floor)
        --last;
    std::vector<double> voiced;
    for (std::size_t i = first; i < last; ++i)
        if (track.hz[i] > 0)
            voiced.push_back(semitones(track.hz[i]));
    if (voiced.empty())
        return out;
    std::nth_element(voiced.begin(), voiced.begin() + long(voiced.size() / 2), voiced.end());
    const double median = voiced[voiced.size() / 2];
    std::vector<float> mean(cepstra - 1, 0.f);
    for (std::size_t i = first; i < last; ++i)
        for (int c = 0; c < cepstra - 1; ++c)
            mean[std::size_t(c)] += all[i][std::size_t(c)] / float(last - first);
    for (std::size_t i = first; i < last; ++i) {
        std::vector<float> v = all[i];
        for (int c = 0; c < cepstra - 1; ++c)
            v[std::size_t(c)] -= mean[std::size_t(c)];
        out.mfcc.push_back(std::move(v));
        out.tone.push_back(track.hz[i] > 0 ? semitones(track.hz[i]) - median : std::numeric_limits<double>::quiet_NaN());
    }
    out.anyVoiced = true;
    return out;
}

double distance(const std::vector<float> &a, const std::vector<float> &b)
{
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d += double(a[i] - b[i]) * double(a[i] - b[i]);
    return std::sqrt(d);
}

} // namespace

std::optional<int> pitchSimilarity(const Pcm &model, const Pcm &attempt)
{
    if (model.seconds() > longestClip || attempt.seconds() > longestClip)
        return std::nullopt;
    const Frames m = describe(model), a = describe(attempt);
    if (!m.anyVoiced || !a.anyVoiced)
        return std::nullopt;
    const std::size_t rows = m.mfcc.size(), cols = a.mfcc.size();
    // Cumulative cost, steps right, down and diagonal.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cost(rows * cols, inf);
    auto at = [&](std::size_t i, std::size_t j) -> double & { return cost[i * cols + j]; };
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            const double d = distance(m.mfcc[i], a.mfcc[j]);
            double best = (i == 0 && j == 0) ? 0 : inf;
            if (i > 0)
                best = std::min(best, at(i - 1, j));
            if (j > 0)
                best = std::min(best, at(i, j - 1));
            if (i > 0 && j > 0)
                best = std::min(best, at(i - 1, j - 1));
            at(i, j) = best + d;
        }
    }
    // Back along the cheapest path: for each model frame, the attempt frames it is matched with.
    double score = 0;
    int counted = 0;
    std::size_t i = rows - 1, j = cols - 1;
    while (true) {
        if (!std::isnan(m.tone[i])) {
            ++counted;
            if (!std::isnan(a.tone[j]))
                score += std::max(0.0, 1.0 - std::fabs(m.tone[i] - a.tone[j]) / fullOff);
        }
        if (i == 0 && j == 0)
            break;
        if (i == 0)
            --j;
        else if (j == 0)
            --i;
        else {
            const double diag = at(i - 1, j - 1), up = at(i - 1, j), left = at(i, j - 1);
            if (diag <= up && diag <= left) {
                --i;
                --j;
            } else if (up <= left) {
                --i;
            } else {
                --j;
            }
        }
    }
    if (counted == 0)
        return std::nullopt;
    return int(std::lround(100.0 * score / counted));
}

std::optional<int> pitchSimilarity(const QString &model, const QString &attempt, QString *error)
{
    Pcm m, a;
    if (!decodeAudio(model, 16000, &m, {}, error) || !decodeAudio(attempt, 16000, &a, {}, error))
        return std::nullopt;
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
