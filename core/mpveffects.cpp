/*
 * Plays one sound file at a time on its own libmpv handle; a new file replaces the one still
 * sounding.
 */
#include "core/mpveffects.h"

#include <QFile>
#include <QFileInfo>

namespace wf {

MpvEffectOutput::MpvEffectOutput(const MpvOptions &options, QObject *parent)
    : QObject(parent)
    , m_mpv(std::make_unique<MpvHandle>(this, options,
          std::initializer_list<std::pair<const char *, const char *>>{{"keep-open", "no"}},
          [](const mpv_event &) {})) // errors of an effect are not looked at
{
}

MpvEffectOutput::~MpvEffectOutput() = default;

void MpvEffectOutput::playFile(const QString &path)
{
    const QFileInfo info(path);
    if (m_mpv->isUnavailable() || !info.isFile())
        return;
    // Counts the files handed to libmpv; a path that is no file leaves it unchanged.
    ++m_started;
    m_mpv->command({"loadfile", QFile::encodeName(info.absoluteFilePath()), "replace"});
}

} // namespace wf
