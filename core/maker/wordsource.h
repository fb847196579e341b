#pragma once
// The readers of the files a course is made of besides its recording: cue files with times
// (cuefile.h), word lists without them (wordlist.h), and the rules that make a row of a line of
// text (rowtext.h). The limits below hold for every one of them.
#include <QtGlobal>

namespace wf {

// The most rows a course may have; a file with more is refused with a message.
constexpr int MaxCourseRows = 20000;
// The largest word or cue file read (a bigger one is no word list).
constexpr qint64 MaxWordFileBytes = 32 * 1024 * 1024;
// The most lines such a file may have (a course of MaxCourseRows cues in SubRip takes about 100,000).
constexpr int MaxWordFileLines = 1000000;
// The longest Japanese, reading or meaning a row may have, in characters; a file with a longer one is
// refused, naming its line (no word is that long, and the speech synthesizer would be asked to say it).
constexpr int MaxFieldChars = 200;

} // namespace wf

#include "core/maker/cuefile.h"
#include "core/maker/rowtext.h"
#include "core/maker/wordlist.h"
