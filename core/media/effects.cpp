#include "core/media/effects.h"

namespace wf {

Effects::Effects(DataTree tree, QSet<Effect> known, EffectOutput *output)
    : m_tree(std::move(tree))
    , m_known(std::move(known))
    , m_output(output)
{
}

QString Effects::fileFor(Effect effect)
{
    switch (effect) {
    case Effect::Clique: return QStringLiteral("Clique.wav");
    case Effect::Wrong: return QStringLiteral("wrong.wav");
    case Effect::Click: return QStringLiteral("click.wav");
    case Effect::WordRight: return QStringLiteral("WordRight.wav");
    case Effect::Miss: return QStringLiteral("tuoba.wav");
    case Effect::Hit: return QStringLiteral("zhongba.wav");
    }
    return {};
}

QStringList effectSoundNames()
{
    QStringList names;
    for (Effect e : AllEffects)
        names << Effects::fileFor(e).chopped(4); // without ".wav"
    return names;
}

void Effects::play(Effect effect)
{
    if (!m_soundOn || !m_known.contains(effect) || !m_output)
        return;
    m_output->playFile(m_tree.effectFile(fileFor(effect)));
}

} // namespace wf
