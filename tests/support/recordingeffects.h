#pragma once
#include <QStringList>

#include "core/media/effects.h"

namespace wf {

// An effect output that only records what was asked of it.
class RecordingEffectOutput : public EffectOutput
{
public:
    void playFile(const QString &path) override { played << path; }
    QStringList played;
};

} // namespace wf
