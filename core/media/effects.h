#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/base/datatree.h"

namespace wf {

// Where an effect sound goes: the libmpv effect player, or a recording fake in tests. Starting a
// file cuts off the one still sounding.
class EffectOutput
{
public:
    virtual ~EffectOutput() = default;
    virtual void playFile(const QString &path) = 0;
};

// The effect codes: each value is the code the effect routine knows the sound by.
enum class Effect : int {
    Clique = 61,    // Clique.wav: minimise, exit, start, next, hand in, closing the results
    Wrong = 62,     // wrong.wav: a wrong answer
    Click = 63,     // click.wav: a right answer, a click in the word list or the course dialog
    WordRight = 64, // WordRight.wav: a dictated word found right
    Miss = 65,      // tuoba.wav: a shot beside the right target
    Hit = 66,       // zhongba.wav: the right target hit
};

constexpr Effect AllEffects[] = {Effect::Clique, Effect::Wrong,    Effect::Click,
                                 Effect::WordRight, Effect::Miss, Effect::Hit};

// The names of the effects' sound files without ".wav", in the order of AllEffects. They lie in
// the folder of the recordings, so no course's recording may take one of these names.
QStringList effectSoundNames();

inline size_t qHash(Effect effect, size_t seed = 0) noexcept
{
    return ::qHash(int(effect), seed);
}

// The effect routine (`mo`): plays a short sound by its code, fire and forget.
// Each program knows a set of effects (the trainer 61 to 66, the mini reader 61 to 63); other codes
// and everything while the switch `soundon` is off play nothing. A missing file simply does not sound.
class Effects
{
public:
    Effects(DataTree tree, QSet<Effect> known, EffectOutput *output);

    static QSet<Effect> trainerEffects() // every Effect
    {
        return {Effect::Clique, Effect::Wrong, Effect::Click, Effect::WordRight, Effect::Miss, Effect::Hit};
    }
    static QSet<Effect> readerEffects() { return {Effect::Clique, Effect::Wrong, Effect::Click}; }
    static QString fileFor(Effect effect); // empty for an unknown code

    void setSoundOn(bool on) { m_soundOn = on; } // `soundon`
    bool soundOn() const { return m_soundOn; }
    void play(Effect effect);

private:
    DataTree m_tree;
    QSet<Effect> m_known;
    EffectOutput *m_output;
    bool m_soundOn = false;
};

} // namespace wf
