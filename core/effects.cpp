/*
 * Turns effect codes into sound files and hands them to an output.
 */
#include "core/effects.h"

namespace wf {

Effects::Effects(DataTree tree, QSet<int> knownCodes, EffectOutput *output)
    : m_tree(std::move(tree))
    , m_known(std::move(knownCodes))
    , m_output(output)
{
}

QString Effects::fileFor(int code)
{
    switch (code) {
    case 61: return QStringLiteral("Clique.wav");
    case 62: return QStringLiteral("wrong.wav");
    case 63: return QStringLiteral("click.wav");
    case 64: return QStringLiteral("WordRight.wav");
    case 65: return QStringLiteral("tuoba.wav");
    case 66: return QStringLiteral("zhongba.wav");
    default: return {};
    }
}

void Effects::play(int code)
{
    // Sound switched off, a code outside the known set or a null output all end in silence, with
    // no error to the caller. The output is not owned here.
    if (!m_soundOn || !m_known.contains(code) || !m_output)
        return;
    m_output->playFile(m_tree.effectFile(fileFor(code)));
}

} // namespace wf
