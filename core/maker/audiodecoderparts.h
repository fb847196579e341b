#pragma once
#include "core/maker/audiodecoder.h"

namespace wf {

// decodeAudio with the number of parts chosen by the caller: a long MP3 recording is decoded in
// `parts` stretches on threads of their own (0: as many as suit its length and the machine; 1: one
// pass), joined to the very samples one pass gives. Other formats, and recordings too short for
// the parts, are decoded in one pass. The progress calls come from the calling thread, and
// `decoded` counts the samples final from the start.
bool decodeAudioInParts(const QString &path, int rate, int parts, Pcm *out, const DecodeProgress &progress,
                        QString *error);

} // namespace wf
