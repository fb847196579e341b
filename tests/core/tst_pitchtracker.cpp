// The pitch tracker on tones and on speech the tests make (espeak-ng, sox).
#include "core/pitch/pitchtracker.h"
#include "speechrecording.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using wf::Pcm;
using wf::PitchTrack;

namespace {

constexpr int rate = 16000;

// Tones of `hz` (0: silence) for the given seconds, one after another, with a few harmonics as a
// voice has.
Pcm tones(const std::vector<std::pair<double, double>> &parts)
{
    Pcm pcm;
    pcm.rate = rate;
    double phase = 0;
    for (const auto &[hz, seconds] : parts) {
        const auto n = std::size_t(std::lround(seconds * rate));
        for (std::size_t i = 0; i < n; ++i) {
            phase += 2 * std::numbers::pi * hz / rate;
            pcm.samples.push_back(hz > 0 ? float(0.4 * std::sin(phase) + 0.2 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)) : 0.f);
        }
    }
    return pcm;
}

double at(const PitchTrack &t, double seconds)
{
    const auto i = std::size_t(std::lround((seconds - t.start) / PitchTrack::step));
    return i < t.hz.size() ? t.hz[i] : -1;
}

double medianSemitones(const PitchTrack &t)
{
    std::vector<double> st;
    for (const float hz : t.hz)
        if (hz > 0)
            st.push_back(wf::semitones(hz));
    if (st.empty())
        return 0;
    std::nth_element(st.begin(), st.begin() + long(st.size() / 2), st.end());
    return st[st.size() / 2];
}

} // namespace

class TestPitchTracker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A word spoken by espeak-ng, put through sox `effects` and read back at 16 kHz.
    Pcm spoken(const QString &word, const QStringList &effects)
    {
        const QString raw = m_dir.filePath(u"raw.wav"_qs), out = m_dir.filePath(u"out.wav"_qs);
        QString error;
        if (!wf::testing::runTool(u"espeak-ng"_qs, {u"-v"_qs, u"ja"_qs, u"-w"_qs, raw, word}, &error)
            || !wf::testing::runTool(u"sox"_qs, QStringList{raw, u"-r"_qs, u"16000"_qs, out} + effects, &error))
            qFatal("%s", qPrintable(error));
        Pcm pcm;
        if (!wf::testing::readWave(out, &pcm, &error))
            qFatal("%s", qPrintable(error));
        return pcm;
    }

private slots:
    // Every 10 ms, voiced where the tone is and 0 in the silence, each frame at its own time.
    void tonesAndSilence()
    {
        const Pcm pcm = tones({{0, 0.5}, {150, 1.0}, {0, 0.5}, {240, 1.0}, {0, 0.3}});
        const PitchTrack t = wf::trackPitch(pcm);
        QCOMPARE(t.start, 0.0);
        QCOMPARE(int(t.hz.size()), 331); // 3.3 s: frames at 0.00 ... 3.30
        for (const auto &[from, to, hz] : {std::tuple{0.0, 0.45, 0.0}, {0.55, 1.45, 150.0}, {1.55, 1.95, 0.0}, {2.05, 2.95, 240.0}, {3.05, 3.3, 0.0}}) {
            for (double s = from; s <= to + 1e-9; s += PitchTrack::step) {
                const double got = at(t, s);
                if (hz == 0)
                    QVERIFY2(got == 0, qPrintable(QStringLiteral("%1 Hz at %2 s in silence").arg(got).arg(s)));
                else
                    QVERIFY2(got > 0 && std::fabs(wf::semitones(got) - wf::semitones(hz)) < 0.2,
                             qPrintable(QStringLiteral("%1 Hz at %2 s, not %3").arg(got).arg(s).arg(hz)));
            }
        }
    }

    void stretch_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("frames");
        QTest::newRow("whole") << 0.0 << -1.0 << 0.0 << 201;
        QTest::newRow("a stretch") << 0.5 << 1.0 << 0.5 << 51;
        QTest::newRow("to beyond the end") << 1.5 << 9.0 << 1.5 << 51;
        QTest::newRow("from beyond the end") << 5.0 << -1.0 << 0.0 << 0;
        QTest::newRow("to before from") << 1.0 << 0.5 << 0.0 << 0;
    }
    void stretch()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, start);
        QFETCH(int, frames);
        const Pcm pcm = tones({{200, 2.0}});
        const PitchTrack t = wf::trackPitch(pcm, {75, 600, from, to});
        QCOMPARE(int(t.hz.size()), frames);
        if (frames > 0) {
            QCOMPARE(t.start, start);
            QVERIFY(std::fabs(at(t, start + 0.2) - 200) < 2);
        }
    }

    void outsideTheVoiceRange()
    {
        // A hum of 50 Hz and a whistle of 1500 Hz are no voice.
        for (const double hz : {50.0, 1500.0}) {
            const PitchTrack t = wf::trackPitch(tones({{hz, 1.0}}));
            QVERIFY(std::all_of(t.hz.begin(), t.hz.end(), [](float v) { return v == 0; }));
        }
    }

    void nothingToTrack()
    {
        QVERIFY(wf::trackPitch(Pcm{}).hz.empty());
        Pcm odd = tones({{200, 1.0}});
        odd.rate = 22050; // 10 ms is no whole number of samples
        QVERIFY(wf::trackPitch(odd).hz.empty());
    }

    // Speech: voiced frames in it, and a voice shifted up by four semitones tracked four higher.
    void speechShifted()
    {
        QVERIFY(m_dir.isValid());
        const PitchTrack plain = wf::trackPitch(spoken(u"ありがとう"_qs, {}));
        const PitchTrack higher = wf::trackPitch(spoken(u"ありがとう"_qs, {u"pitch"_qs, u"400"_qs}));
        const auto voiced = [](const PitchTrack &t) { return std::count_if(t.hz.begin(), t.hz.end(), [](float v) { return v > 0; }); };
        QVERIFY2(voiced(plain) >= 20, qPrintable(QString::number(voiced(plain))));
        QVERIFY2(voiced(higher) >= 20, qPrintable(QString::number(voiced(higher))));
        const double shift = medianSemitones(higher) - medianSemitones(plain);
        QVERIFY2(std::fabs(shift - 4) < 0.7, qPrintable(QStringLiteral("shifted by %1 semitones").arg(shift)));
    }
};

QTEST_GUILESS_MAIN(TestPitchTracker)
#include "tst_pitchtracker.moc"
