#pragma once
#include "core/media/effects.h"
#include "core/media/mpvhandle.h"

#include <QObject>
#include <memory>

namespace wf {

// The effect sounds of one program on their own libmpv handle: a new effect replaces (cuts off)
// the one still sounding. A missing or unplayable file simply does not sound.
class MpvEffectOutput : public QObject, public EffectOutput
{
    Q_OBJECT
public:
    explicit MpvEffectOutput(const MpvOptions &options = MpvOptions::fromEnvironment(), QObject *parent = nullptr);
    ~MpvEffectOutput() override;

    void playFile(const QString &path) override;
    int started() const { return m_started; } // effects handed to libmpv
    bool isAvailable() const { return !m_mpv->isUnavailable(); } // libmpv not (yet) found missing

private:
    std::unique_ptr<MpvHandle> m_mpv;
    int m_started = 0;
};

} // namespace wf
