#pragma once
// Recordings that tell the time (a different sine tone in every second) and analysis of what a
// player wrote to a raw PCM file (mono, 16 bit, 44.1 kHz).
#include <QList>
#include <QString>
#include <QVector>

namespace wf::tone {

constexpr int kRate = 44100;

int hertz(int second);          // the tone of that second
double sample(qint64 index);    // the recording's signal at a sample index, in -1..1

// Writes a wave file of `seconds` seconds and encodes it with lame (constant or variable bit
// rate). Returns the MP3's path, or an empty string and *error.
QString makeMp3(const QString &dir, const QString &baseName, int seconds, bool vbr, QString *error);
// A wave file of the same kind (for effects).
bool writeWave(const QString &path, int seconds);

QVector<float> readPcm(const QString &path); // raw mono s16 -> -1..1

// The second whose tone dominates a window, and the share of the window's energy in that tone.
struct Dominant
{
    int second = -1; // modulo the number of distinct tones
    double share = 0;
};
Dominant dominant(const float *samples, int count);
int distinctTones();

// What was heard of each clip, found by aligning the output sample-exactly with the recording:
// the output is taken as the clips one after another (start, end marks in whole seconds, each at
// least 2 s long, the next one not starting where the tones would have gone on: end - next start
// not a multiple of distinctTones()); each clip's heard start and end are in seconds of the recording.
struct Heard
{
    double start = 0;
    double end = 0;
    double worstWindow = 0; // largest difference to the recording in a 10 ms window, relative to the tone
};
QList<Heard> heardClips(const QVector<float> &output, const QList<QPair<int, int>> &clips);

} // namespace wf::tone
