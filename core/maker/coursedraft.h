#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/db/lessonschema.h"
#include "core/maker/pcm.h"

namespace wf {

// One row of a course being made or corrected: a word with its clip.
struct DraftRow
{
    QString jp, fy, cn;            // Japanese, kana reading, Chinese meaning
    double start = -1, end = -1;   // the clip in seconds; -1 while unknown
    bool readingProposed = false;  // fy was filled in by the reading dictionary, not yet confirmed
    std::optional<int> accent;     // the accent type of the reading fy; none when not known
    bool accentProposed = false;   // the accent dictionary proposed it, not yet confirmed
    bool placeDoubtful = false;    // the clip found for it may not hold this word; cleared by moving a mark
};

// A course as the maker holds it until it is saved.
struct CourseDraft
{
    QString name;      // the course's name (kecheng)
    QString key;       // the course key (kb); the vocabulary set is key + "单词"
    QString list = FirstCourseList; // the course list, "1" or "2"
    QString recording; // the recording file to copy into the tree; empty when editing keeps the tree's own
    QString sound;     // the tree's recording name when the course exists already
    std::vector<DraftRow> rows;
};

class ReadingDictionary;

// Whether a row with Japanese has no reading.
bool lacksReadings(const std::vector<DraftRow> &rows);
// Fills the missing readings from the dictionary, marked as proposed. False when `cancelled`
// (checked before each row) said so; the rows done so far keep their readings.
bool proposeReadings(std::vector<DraftRow> *rows, const ReadingDictionary &dictionary,
                     const std::function<bool()> &cancelled = {});
// Proposes the accent of every row with a reading and no accent (marked as proposed), as the accent
// dictionary gives it for that reading; rows it cannot tell stay without. False with *error when the
// dictionary cannot be asked (the rows stay as they were); false without one when `cancelled` said so.
bool proposeAccents(std::vector<DraftRow> *rows, QString *error, const std::function<bool()> &cancelled = {});
// What a speech synthesizer says for each row: its reading where it has one (kana is read better
// than kanji), else its Japanese.
QStringList spokenTexts(const std::vector<DraftRow> &rows);
// Gives the rows the marks in order, as far as both go.
void placeMarks(std::vector<DraftRow> *rows, const std::vector<Mark> &marks);

} // namespace wf
