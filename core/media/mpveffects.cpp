#include "core/media/mpveffects.h"
#include "core/base/regularfile.h"

#include <QFile>
#include <QFileInfo>

namespace wf {

MpvEffectOutput::MpvEffectOutput(const MpvOptions &options, QObject *parent)
    : QObject(parent)
    , m_mpv(std::make_unique<MpvHandle>(this, options,
          // An ended effect stays loaded without pausing: going idle would first play out what the
          // audio output still holds, and a handle being destroyed waits for that.
          std::initializer_list<std::pair<const char *, const char *>>{{"keep-open", "yes"}, {"keep-open-pause", "no"}},
          [](const mpv_event &) {})) // errors of an effect are not looked at
{
}

MpvEffectOutput::~MpvEffectOutput() = default;

void MpvEffectOutput::playFile(const QString &path)
{
    // Only a regular file is handed to libmpv: a FIFO in its place would block its reader.
    if (m_mpv->isUnavailable() || !isRegularFile(path, nullptr))
        return;
    const QFileInfo info(path);
    ++m_started;
    m_mpv->command({"loadfile", QFile::encodeName(info.absoluteFilePath()), "replace"});
}

} // namespace wf
