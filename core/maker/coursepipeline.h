#pragma once
// The one road from the files a course is made of to its rows with their marks, taken by the maker
// window (on its worker) and by `wordfern --make-course` alike: read the words, propose the readings
// they lack, speak them when there is no recording or decode the recording, and place the marks.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/maker/coursedraft.h"
#include "core/maker/pcm.h"
#include "core/maker/wordaligner.h"

namespace wf {

// Samples a second a recording is decoded to for finding the words (and drawing its waveform).
constexpr int AnalysisRate = 16000;
// The marks of a file with times may reach this far past the recording's decoded end.
constexpr double MarksPastTheEnd = 0.5;

// How the words file is read: as a file with times or a word list, told apart by its content and
// name; or as the one kind only.
enum class WordsFile { ByContent, WordList, Cues };

// The suffixes a file with times goes by; such a file is never read as a word list.
QStringList cueFileSuffixes();
// The suffixes of word lists (one word a line, TSV, CSV, KVTML).
QStringList wordListSuffixes();

// What a course is made of.
struct CourseRequest
{
    QString recording;                          // empty: the words are spoken by the synthesizer
    QString words;                              // a word list or a file with times; empty: the recording alone
    WordsFile wordsAs = WordsFile::ByContent;
    std::optional<std::vector<DraftRow>> rows;  // rows kept as they are (an existing course's)
    QString synthFolder;                        // where a synthesized recording goes
};

// Progress and cancel of the long steps, as the caller sees them; every part may be empty.
struct MakingProgress
{
    std::function<bool()> cancelled;
    std::function<void(double fraction, const QString &stage)> stage;
    // While the recording decodes: the first `decoded` samples of `pcm` are final (see decodeAudio);
    // `complete` once, at the end, with every sample.
    std::function<void(const Pcm &pcm, std::size_t decoded, bool complete)> decoded;

    bool stopped() const { return cancelled && cancelled(); }
    void report(double fraction, const QString &what) const
    {
        if (stage)
            stage(fraction, what);
    }
};

struct CourseResult
{
    bool ok = false;
    bool cancelled = false;
    QString error;
    QStringList notes;  // what the learner should know (synthesizer used, words not found ...)
    QString recording;  // the recording the rows' marks refer to; empty for cues without one
    std::vector<DraftRow> rows;
    std::shared_ptr<const Pcm> pcm; // the recording decoded at AnalysisRate; null when not decoded
    QString engine;     // the speech synthesizer that spoke the words; empty when none did
    std::optional<WordPlacement> placement; // when the words were found in the recording
    std::vector<float> contour; // the recording's pitch in semitones, where the maker window asks for it

    // Rows whose place in the recording may not hold their word (the list and the recording do not fit).
    bool doubtful() const { return placement && !rows.empty() && !placement->fits(); }
    QString note() const { return notes.join(QLatin1Char(' ')); }
};

// Makes the rows of `request`: the rows given, or the words file's (empty: refused); the readings
// they lack proposed by the reading dictionary; spoken by the synthesizer when there is no
// recording (a file with times without one is read alone, its rows waiting for their recording);
// the recording decoded; the words found in it: as many stretches as words for a word list, every
// stretch of speech for a recording alone, the cues' own marks for a file with times (refused
// when one ends past the recording). False `ok` with `error`, or `cancelled`, and nothing else
// to use.
CourseResult makeCourseRows(const CourseRequest &request, const MakingProgress &progress = {});

// Places `rows` (none: one row per stretch of speech) in a decoded recording, with the note a
// learner should read of it; refused when the recording holds no speech. The result has no `pcm`.
CourseResult findWords(const Pcm &pcm, std::vector<DraftRow> rows, const MakingProgress &progress = {});

} // namespace wf
