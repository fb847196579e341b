#pragma once
#include <QString>
#include <vector>

#include "core/maker/coursedraft.h"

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
// Consecutive cues (in time order) may overlap by this much; the overlap is cut at its midpoint.
constexpr double MaxCueOverlapSeconds = 0.5;

// A file with times: SubRip, WebVTT, LRC or an Audacity label track, told apart by content and
// name. Each cue is a row with its marks, in time order whatever the file's order; two consecutive
// cues overlapping by up to MaxCueOverlapSeconds meet at the overlap's midpoint (to the millisecond).
// False with *error, naming the line, on broken times, a larger overlap or a text over MaxFieldChars.
// Lines may end in LF, CRLF or a lone CR.
// `recordingSeconds` (> 0 when known) ends the last line of an LRC file; unknown, it ends
// LrcLastLineSeconds after its start.
bool readCueFile(const QString &path, std::vector<DraftRow> *rows, QString *error, double recordingSeconds = 0);
constexpr double LrcLastLineSeconds = 5.0;

// A word list without times: TSV/CSV or one word a line (UTF-8 with or without BOM, or GBK),
// columns Japanese, reading, meaning; or a KVTML 2 file. Rows have no marks (-1). Lines may end in
// LF, CRLF or a lone CR. False with *error, naming the line, on a field over MaxFieldChars or a CSV
// quote that is never closed.
bool readWordList(const QString &path, std::vector<DraftRow> *rows, QString *error);

// The Japanese, reading and meaning of a cue's or line's text: fields separated by a tab or " | "
// are taken in that order (of two fields, the second is the reading when it is all kana, else the
// meaning); of several lines, the first is Japanese, a next line all in kana the reading, a line with
// kana more Japanese, and a line without kana the meaning. Control characters are dropped.
DraftRow splitCueText(const QStringList &lines);

// Whether a text is written in kana alone (hiragana, katakana, the long-vowel mark, blanks and
// punctuation), with at least one kana.
bool isKanaOnly(const QString &text);

// A reading as stored: without the brackets around it (【】, （）, (), [] or 「」) and blanks.
QString plainReading(const QString &reading);

} // namespace wf
