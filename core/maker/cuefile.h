#pragma once
#include <QString>
#include <vector>

#include "core/maker/coursedraft.h"

namespace wf {

// Consecutive cues (in time order) may overlap by this much; the overlap is cut at its midpoint.
constexpr double MaxCueOverlapSeconds = 0.5;
constexpr double LrcLastLineSeconds = 5.0;

// A file with times: SubRip, WebVTT, LRC or an Audacity label track, told apart by content and
// name. Each cue is a row with its marks, in time order whatever the file's order; two consecutive
// cues overlapping by up to MaxCueOverlapSeconds meet at the overlap's midpoint (to the millisecond).
// False with *error, naming the line, on broken times, a larger overlap or a text over MaxFieldChars.
// Lines may end in LF, CRLF or a lone CR.
// `recordingSeconds` (> 0 when known) ends the last line of an LRC file; unknown, it ends
// LrcLastLineSeconds after its start.
bool readCueFile(const QString &path, std::vector<DraftRow> *rows, QString *error, double recordingSeconds = 0);

} // namespace wf
