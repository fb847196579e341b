#include "sounds.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "core/media/effects.h"
#include "tools.h"

namespace demo {
namespace {

constexpr int kLeadSeconds = 1; // silence before the first clip
constexpr int kGapSeconds = 1;  // silence between one clip's end mark and the next clip's start

struct WavShape
{
    int rate = 0;
    qint64 frames = 0;
};

// Sample rate and length of a 16-bit PCM wave file.
bool readWavShape(const QString &path, WavShape *shape, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("%1 is not a wave file").arg(path);
        return false;
    }
    int channels = 0, bits = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            break;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = f.read(size);
            channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            shape->rate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
            bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
        } else if (chunk.startsWith("data")) {
            // The size field may be a placeholder when the writer streamed; the file size is exact.
            const qint64 bytes = qMin<qint64>(size, f.size() - f.pos());
            if (channels <= 0 || bits != 16 || shape->rate <= 0)
                break;
            shape->frames = bytes / (channels * 2);
            return true;
        } else {
            f.skip(size + (size & 1));
        }
    }
    *error = QStringLiteral("%1: no 16-bit PCM data found").arg(path);
    return false;
}

} // namespace

bool makeRecording(const QList<Entry *> &entries, const QString &mp3Path, const QString &workDir, QString *error)
{
    QDir().mkpath(workDir);
    const auto file = [&](const char *kind, qsizetype i) {
        return workDir + QStringLiteral("/%1%2.wav").arg(QLatin1String(kind)).arg(i);
    };

    QList<ToolRun> speak;
    for (qsizetype i = 0; i < entries.size(); ++i)
        speak.append({QStringLiteral("espeak-ng"),
                      {QStringLiteral("-v"), QStringLiteral("ja"), QStringLiteral("-s"), QStringLiteral("140"),
                       QStringLiteral("-w"), file("speech", i), entries[i]->spoken}});
    if (!runTools(speak, error))
        return false;

    // Lay the clips out on whole seconds: one sox run joins the speech files and inserts, after each
    // one, the silence up to the next clip's start (pad positions count in the joined input).
    QStringList args;
    for (qsizetype i = 0; i < entries.size(); ++i)
        args << file("speech", i);
    const QString whole = workDir + QStringLiteral("/whole.wav");
    args << whole << QStringLiteral("pad");
    int second = kLeadSeconds;
    qint64 inputFrames = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        WavShape shape;
        if (!readWavShape(file("speech", i), &shape, error))
            return false;
        const qint64 rate = shape.rate;
        if (i == 0)
            args << QStringLiteral("%1s").arg(kLeadSeconds * rate);
        const qint64 speechEnd = second * rate + shape.frames;
        const int end = int((speechEnd + rate / 4 + rate - 1) / rate);
        entries[i]->start = second;
        entries[i]->end = end;
        inputFrames += shape.frames;
        const qint64 silence = (end + kGapSeconds) * rate - speechEnd;
        args << (i + 1 < entries.size() ? QStringLiteral("%1s@%2s").arg(silence).arg(inputFrames)
                                        : QStringLiteral("%1s").arg(silence)); // the last one goes at the end
        second = end + kGapSeconds;
    }

    return runTools({{QStringLiteral("sox"), args}}, error)
        && runTools({{QStringLiteral("lame"),
                      {QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("m"), QStringLiteral("-b"),
                       QStringLiteral("64"), whole, mp3Path}}},
                    error);
}

bool makeEffectSounds(const QString &musicDir, QString *error)
{
    // name, then the sox effects after "sox -n -r 44100 -c 1 -b 16 <file>"; every sound is short and
    // peaks well below full scale.
    const QList<QPair<QString, QString>> recipes = {
        // a soft click: a short damped mid tone
        {wf::Effects::fileFor(wf::Effect::Clique), QStringLiteral("synth 0.06 sine 900 fade q 0.002 0.06 0.05 gain -14")},
        // a low "wrong" buzz: two detuned low square tones, softened
        {wf::Effects::fileFor(wf::Effect::Wrong),
         QStringLiteral("synth 0.32 square 110 square 116 remix - gain -18 lowpass 900 fade q 0.01 0.32 0.12")},
        // a light click: a very short high tone
        {wf::Effects::fileFor(wf::Effect::Click), QStringLiteral("synth 0.03 sine 2400 fade q 0.001 0.03 0.025 gain -16")},
        // a soft typing tick: a burst of filtered noise
        {wf::Effects::fileFor(wf::Effect::WordRight),
         QStringLiteral("synth 0.025 whitenoise gain -14 highpass 2500 fade q 0.001 0.025 0.02")},
        // a dull "miss" thud: a falling low tone
        {wf::Effects::fileFor(wf::Effect::Miss), QStringLiteral("synth 0.25 sine 140:50 fade q 0.005 0.25 0.2 gain -12")},
        // a bright "hit" ping: a high tone with its octave, ringing out
        {wf::Effects::fileFor(wf::Effect::Hit),
         QStringLiteral("synth 0.4 sine 1568 sine 3136 remix - fade q 0.002 0.4 0.36 gain -14")},
    };
    QList<ToolRun> runs;
    for (const auto &[name, effects] : recipes)
        runs.append({QStringLiteral("sox"),
                     QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                 QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), musicDir + QLatin1Char('/') + name}
                         + effects.split(QLatin1Char(' '))});
    return runTools(runs, error);
}

} // namespace demo
