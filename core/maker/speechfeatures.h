#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "core/maker/pcm.h"

namespace wf {

// The spectral outline of a recording: 12 mel cepstra every 10 ms (25 ms Hamming windows, 26 mel
// bands from 100 Hz to 7 kHz), worked out a frame at a time when first asked for, so a long
// recording costs only the frames looked at.
class SpeechFeatures
{
public:
    static constexpr int kCepstra = 12;
    static constexpr double kHop = 0.010; // seconds a frame
    explicit SpeechFeatures(const Pcm &pcm);
    int frames() const { return m_frames; }
    int frameAt(double seconds) const; // the frame holding that moment, within 0..frames()
    const float *frame(int i) const;   // its cepstra
    double energyDb(int i) const;      // its level, dB (full scale)

private:
    void compute(int i) const;
    const Pcm &m_pcm;
    int m_frames = 0, m_window = 0, m_hop = 0, m_fft = 0;
    std::vector<std::vector<float>> m_filters; // per mel band, its weight for each FFT bin
    std::vector<int> m_filterFirst;            // the first bin each band weighs
    std::vector<double> m_window_;             // Hamming weights
    mutable std::vector<float> m_values;       // kCepstra per frame
    mutable std::vector<float> m_energy;
    mutable std::vector<bool> m_done;
};

// How unlike two stretches of speech sound, whatever their pace: the mean distance between their
// cepstra (each stretch's own mean taken off, so voice and microphone matter little) along the
// cheapest time warping of one onto the other. 0 for the same sound; infinite when a stretch is empty.
double warpDistance(const SpeechFeatures &a, int aFrom, int aTo, const SpeechFeatures &b, int bFrom, int bTo);

// A model of how a word sounds: its reading spoken by eSpeak NG (in this process, quick for a long
// list), cut to its speech.
struct SpokenModel
{
    Pcm pcm;
    double start = 0, end = 0; // its speech, seconds
};
// The models of `readings` (empty ones give an empty model), spoken at `rate`. False with *error
// when no synthesizer works.
bool speakModels(const QStringList &readings, int rate, std::vector<SpokenModel> *models, QString *error);

} // namespace wf
