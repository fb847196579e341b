#include "tonefile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wf::tone {

namespace {

constexpr double kAmplitude = 0.5;
constexpr int kTones = 7;

void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Sum of squared differences between output[from, to) and the recording shifted by `offset`.
double difference(const QVector<float> &output, qint64 from, qint64 to, qint64 offset)
{
    double sum = 0;
    for (qint64 p = from; p < to; ++p) {
        const double d = output[p] - sample(p + offset);
        sum += d * d;
    }
    return sum;
}

// The shift (recording index minus output index) that best lines up the output around `at` with
// the recording, searched within +-50 ms of `expected`.
qint64 align(const QVector<float> &output, qint64 at, qint64 expected)
{
    const qint64 half = kRate / 10;
    const qint64 from = std::max<qint64>(0, at - half);
    const qint64 to = std::min<qint64>(output.size(), at + half);
    const qint64 reach = kRate / 20;
    // The recording once over the whole searched range, then every shift against it.
    QVector<double> recording(to - from + 2 * reach);
    for (qint64 i = 0; i < recording.size(); ++i)
        recording[i] = sample(from + expected - reach + i);
    qint64 best = expected;
    double bestSum = -1;
    for (qint64 shift = -reach; shift <= reach; ++shift) {
        double sum = 0;
        for (qint64 p = from; p < to; ++p) {
            const double d = output[p] - recording[p - from + reach + shift];
            sum += d * d;
        }
        if (bestSum < 0 || sum < bestSum) {
            bestSum = sum;
            best = expected + shift;
        }
    }
    return best;
}

} // namespace

int hertz(int second)
{
    // Whole numbers of cycles per second (no jump at a second's border) and pairwise without a
    // common period shorter than a second, so an alignment is unique.
    return 503 + 211 * (second % kTones);
}

int distinctTones()
{
    return kTones;
}

double sample(qint64 index)
{
    if (index < 0)
        return 0;
    const qint64 second = index / kRate;
    const double t = double(index - second * kRate) / kRate;
    return kAmplitude * std::sin(2 * std::numbers::pi * hertz(int(second)) * t);
}

bool writeWave(const QString &path, int seconds)
{
    const quint32 samples = quint32(seconds) * kRate;
    QByteArray wave;
    wave.reserve(44 + int(samples) * 2);
    wave.append("RIFF");
    putLe(wave, 36 + samples * 2, 4);
    wave.append("WAVEfmt ");
    putLe(wave, 16, 4);
    putLe(wave, 1, 2); // PCM
    putLe(wave, 1, 2); // mono
    putLe(wave, kRate, 4);
    putLe(wave, kRate * 2, 4);
    putLe(wave, 2, 2);
    putLe(wave, 16, 2);
    wave.append("data");
    putLe(wave, samples * 2, 4);
    for (quint32 i = 0; i < samples; ++i)
        putLe(wave, quint32(qint16(std::lround(sample(i) * 32767))) & 0xffff, 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size();
}

QString makeMp3(const QString &dir, const QString &baseName, int seconds, bool vbr, QString *error)
{
    const QString wave = QDir(dir).filePath(baseName + QStringLiteral(".wav"));
    const QString mp3 = QDir(dir).filePath(baseName + QStringLiteral(".mp3"));
    if (!writeWave(wave, seconds)) {
        *error = QStringLiteral("cannot write ") + wave;
        return {};
    }
    QStringList args{QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m")};
    args << (vbr ? QStringList{QStringLiteral("-V"), QStringLiteral("4")} : QStringList{QStringLiteral("-b"), QStringLiteral("128")});
    args << wave << mp3;
    QProcess lame;
    lame.start(QStringLiteral("lame"), args);
    if (!lame.waitForFinished(120000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0) {
        *error = QStringLiteral("lame failed: ") + QString::fromLocal8Bit(lame.readAllStandardError()) + lame.errorString();
        return {};
    }
    QFile::remove(wave);
    return mp3;
}

QVector<float> readPcm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QVector<float> out(bytes.size() / 2);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = float(qint16(quint16(data[2 * i] | (data[2 * i + 1] << 8)))) / 32768.0f;
    return out;
}

Dominant dominant(const float *samples, int count)
{
    double energy = 0;
    for (int i = 0; i < count; ++i)
        energy += double(samples[i]) * samples[i];
    Dominant result;
    if (energy <= 0)
        return result;
    for (int tone = 0; tone < kTones; ++tone) {
        // Least-squares fit of a sine of this tone with free phase; its share of the energy.
        const double w = 2 * std::numbers::pi * hertz(tone) / kRate;
        double xs = 0, xc = 0, ss = 0, cc = 0, sc = 0;
        for (int i = 0; i < count; ++i) {
            const double s = std::sin(w * i), c = std::cos(w * i);
            xs += samples[i] * s;
            xc += samples[i] * c;
            ss += s * s;
            cc += c * c;
            sc += s * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (xs * cc - xc * sc) / det;
        const double b = (xc * ss - xs * sc) / det;
        const double share = (a * xs + b * xc) / energy;
        if (share > result.share)
            result = {tone, share};
    }
    return result;
}

QList<Heard> heardClips(const QVector<float> &output, const QList<QPair<int, int>> &clips)
{
    const qint64 n = output.size();
    QList<qint64> shifts;
    QList<qint64> borders{0}; // output index where each clip begins, then the end of the output
    qint64 begin = 0;
    for (int i = 0; i < clips.size(); ++i) {
        const qint64 shift = align(output, begin + kRate, qint64(clips[i].first) * kRate - begin);
        if (i > 0) {
            // Where the previous clip gives way to this one: the split that fits both best.
            const qint64 previous = shifts.last();
            const qint64 from = std::max<qint64>(borders.last() + 1, begin - kRate / 20);
            const qint64 to = std::min<qint64>(n, begin + kRate / 20);
            double running = 0, best = 0;
            qint64 border = from;
            for (qint64 p = from; p < to; ++p) {
                const double a = output[p] - sample(p + previous), b = output[p] - sample(p + shift);
                running += a * a - b * b;
                if (running < best) { // everything before p+1 fits the previous clip better
                    best = running;
                    border = p + 1;
                }
            }
            borders << border;
        }
        shifts << shift;
        begin = qint64(clips[i].second) * kRate - shift; // expected start of the next clip
    }
    borders << n;

    QList<Heard> heard;
    const double toneRms = kAmplitude / std::sqrt(2.0);
    for (int i = 0; i < clips.size(); ++i) {
        Heard h;
        h.start = double(borders[i] + shifts[i]) / kRate;
        h.end = double(borders[i + 1] + shifts[i]) / kRate;
        const qint64 window = kRate / 100;
        for (qint64 p = borders[i]; p + window <= borders[i + 1]; p += window)
            h.worstWindow = std::max(h.worstWindow,
                                     std::sqrt(difference(output, p, p + window, shifts[i]) / window) / toneRms);
        heard << h;
    }
    return heard;
}

} // namespace wf::tone
