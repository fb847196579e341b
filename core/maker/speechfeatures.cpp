#include "core/maker/speechfeatures.h"
#include "core/maker/audiodecoder.h"
#include "core/maker/synthesizer.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace wf {
namespace {

constexpr int kBands = 26;
constexpr double kLowHz = 100, kHighHz = 7000;

double mel(double hz)
{
    return 2595 * std::log10(1 + hz / 700);
}

double hzOf(double m)
{
    return 700 * (std::pow(10.0, m / 2595) - 1);
}

void fft(std::vector<std::complex<float>> &x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / double(len);
        const std::complex<float> step(float(std::cos(angle)), float(std::sin(angle)));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<float> w(1, 0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<float> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

SpeechFeatures::SpeechFeatures(const Pcm &pcm) : m_pcm(pcm)
{
    if (pcm.rate <= 0)
        return;
    m_hop = std::max(1, int(std::lround(pcm.rate * kHop)));
    m_window = std::max(2, int(std::lround(pcm.rate * 0.025)));
    m_fft = 1;
    while (m_fft < m_window)
        m_fft <<= 1;
    m_frames = int(pcm.samples.size() / std::size_t(m_hop));
    m_window_.resize(std::size_t(m_window));
    for (int j = 0; j < m_window; ++j)
        m_window_[std::size_t(j)] = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * j / (m_window - 1));
    const double high = std::min(kHighHz, pcm.rate / 2.0), low = std::min(kLowHz, high / 2);
    const double mLow = mel(low), mHigh = mel(high);
    const int bins = m_fft / 2 + 1;
    for (int b = 0; b < kBands; ++b) {
        const double left = hzOf(mLow + (mHigh - mLow) * b / (kBands + 1));
        const double centre = hzOf(mLow + (mHigh - mLow) * (b + 1) / (kBands + 1));
        const double right = hzOf(mLow + (mHigh - mLow) * (b + 2) / (kBands + 1));
        std::vector<float> weights;
        int first = -1;
        for (int k = 0; k < bins; ++k) {
            const double hz = double(k) * pcm.rate / m_fft;
            const double w = hz <= left || hz >= right ? 0 : hz <= centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
            if (w > 0) {
                if (first < 0)
                    first = k;
                weights.resize(std::size_t(k - first + 1), 0.f);
                weights.back() = float(w);
            }
        }
        m_filterFirst.push_back(std::max(0, first));
        m_filters.push_back(std::move(weights));
    }
    m_values.assign(std::size_t(m_frames) * kCepstra, 0.f);
    m_energy.assign(std::size_t(m_frames), -120.f);
    m_done.assign(std::size_t(m_frames), false);
}

int SpeechFeatures::frameAt(double seconds) const
{
    return std::clamp(int(std::floor(seconds / kHop)), 0, m_frames);
}

const float *SpeechFeatures::frame(int i) const
{
    if (!m_done[std::size_t(i)])
        compute(i);
    return m_values.data() + std::size_t(i) * kCepstra;
}

double SpeechFeatures::energyDb(int i) const
{
    if (!m_done[std::size_t(i)])
        compute(i);
    return m_energy[std::size_t(i)];
}

void SpeechFeatures::compute(int i) const
{
    std::vector<std::complex<float>> x(std::size_t(m_fft), 0);
    const long long centre = (long long)i * m_hop + m_hop / 2;
    double energy = 0;
    float previous = 0;
    for (int j = 0; j < m_window; ++j) {
        const long long at = centre - m_window / 2 + j;
        const float s = at >= 0 && at < (long long)m_pcm.samples.size() ? m_pcm.samples[std::size_t(at)] : 0.f;
        energy += double(s) * s;
        x[std::size_t(j)] = float((s - 0.97f * previous) * m_window_[std::size_t(j)]); // pre-emphasis
        previous = s;
    }
    fft(x);
    double logBands[kBands];
    for (int b = 0; b < kBands; ++b) {
        double sum = 0;
        const std::vector<float> &w = m_filters[std::size_t(b)];
        for (std::size_t k = 0; k < w.size(); ++k)
            sum += w[k] * std::norm(x[std::size_t(m_filterFirst[std::size_t(b)]) + k]);
        logBands[b] = std::log(sum + 1e-10);
    }
    float *out = m_values.data() + std::size_t(i) * kCepstra;
    for (int c = 1; c <= kCepstra; ++c) {
        double sum = 0;
        for (int b = 0; b < kBands; ++b)
            sum += logBands[b] * std::cos(std::numbers::pi * c * (b + 0.5) / kBands);
        out[c - 1] = float(sum);
    }
    m_energy[std::size_t(i)] = float(10 * std::log10(energy / m_window + 1e-12));
    m_done[std::size_t(i)] = true;
}

double warpDistance(const SpeechFeatures &a, int aFrom, int aTo, const SpeechFeatures &b, int bFrom, int bTo)
{
    constexpr int c = SpeechFeatures::kCepstra;
    aFrom = std::max(0, aFrom);
    bFrom = std::max(0, bFrom);
    aTo = std::min(aTo, a.frames());
    bTo = std::min(bTo, b.frames());
    const int rows = aTo - aFrom, cols = bTo - bFrom;
    if (rows <= 0 || cols <= 0)
        return std::numeric_limits<double>::infinity();
    auto centred = [&](const SpeechFeatures &f, int from, int count) {
        std::vector<float> v(std::size_t(count) * c);
        float mean[c] = {};
        for (int i = 0; i < count; ++i) {
            const float *p = f.frame(from + i);
            std::copy(p, p + c, v.begin() + std::ptrdiff_t(i) * c);
            for (int k = 0; k < c; ++k)
                mean[k] += p[k] / float(count);
        }
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < c; ++k)
                v[std::size_t(i) * c + std::size_t(k)] -= mean[k];
        return v;
    };
    const std::vector<float> x = centred(a, aFrom, rows), y = centred(b, bFrom, cols);
    // Cumulative cost and path length, a row at a time; steps across, down and diagonal.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> prev(std::size_t(cols), inf), cur(std::size_t(cols), inf);
    std::vector<int> prevLen(std::size_t(cols), 0), curLen(std::size_t(cols), 0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            double d = 0;
            for (int k = 0; k < c; ++k) {
                const double e = x[std::size_t(i) * c + std::size_t(k)] - y[std::size_t(j) * c + std::size_t(k)];
                d += e * e;
            }
            d = std::sqrt(d);
            double best = (i == 0 && j == 0) ? 0 : inf;
            int len = 0;
            if (i > 0 && prev[std::size_t(j)] < best) {
                best = prev[std::size_t(j)];
                len = prevLen[std::size_t(j)];
            }
            if (j > 0 && cur[std::size_t(j - 1)] < best) {
                best = cur[std::size_t(j - 1)];
                len = curLen[std::size_t(j - 1)];
            }
            if (i > 0 && j > 0 && prev[std::size_t(j - 1)] <= best) {
                best = prev[std::size_t(j - 1)];
                len = prevLen[std::size_t(j - 1)];
            }
            cur[std::size_t(j)] = best + d;
            curLen[std::size_t(j)] = len + 1;
        }
        std::swap(prev, cur);
        std::swap(prevLen, curLen);
    }
    return prev[std::size_t(cols - 1)] / prevLen[std::size_t(cols - 1)];
}

bool speakModels(const QStringList &readings, int rate, std::vector<SpokenModel> *models, QString *error)
{
    models->assign(std::size_t(readings.size()), {});
    QStringList texts;
    std::vector<std::size_t> owner;
    for (qsizetype i = 0; i < readings.size(); ++i)
        if (!readings[i].trimmed().isEmpty()) {
            texts << readings[i].trimmed();
            owner.push_back(std::size_t(i));
        }
    if (texts.isEmpty())
        return true;
    QTemporaryDir work;
    Synthesis spoken;
    Pcm all;
    if (!work.isValid() || !synthesizeWith(OpenJTalk{}, texts, work.path(), &spoken, {}, error)
        || !decodeAudio(spoken.file, rate, &all, {}, error))
        return false;
    constexpr double kMargin = 0.05;
    for (std::size_t t = 0; t < spoken.marks.size() && t < owner.size(); ++t) {
        const Mark &m = spoken.marks[t];
        const std::size_t from = std::size_t(std::max(0.0, m.start - kMargin) * rate);
        const std::size_t to = std::min(all.samples.size(), std::size_t((m.end + kMargin) * rate));
        SpokenModel &model = (*models)[owner[t]];
        model.pcm.rate = rate;
        if (from < to)
            model.pcm.samples.assign(all.samples.begin() + std::ptrdiff_t(from), all.samples.begin() + std::ptrdiff_t(to));
        model.start = m.start - double(from) / rate;
        model.end = m.end - double(from) / rate;
    }
    return true;
}

} // namespace wf
