#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/datatree.h"
#include "core/review/reviewlog.h"
#include "core/review/reviewsettings.h"

namespace wf {

// The key of a word in tables of words of several courses: its course key and its Japanese text.
QString wordKey(const QString &course, const QString &word);

// How many words the log first reviews on the learner's day of `now` (the new words learned that
// day).
int firstAnsweredOn(const std::vector<Review> &log, qint64 now, const ReviewDays &days);

// Whether a course of the tree still holds a word (reviews of a word no course holds are kept, but
// the word is not due).
using HoldsWord = std::function<bool(const QString &course, const QString &word)>;

// The words due today and, of those not due today, the words due tomorrow.
struct DueCounts
{
    int today = 0, tomorrow = 0;
    bool operator==(const DueCounts &) const = default;
};

// The learner's memory of the words as every part of both programs sees it: the [review] settings
// of a tree and the review log of its history file read with them. The one door to the log above
// the review model: the windows, the command line, the due count, today's review and the fitting
// read through it, and the reviews of answers are written through it.
//
// Every word's memory is read once and kept until reload(); the due words and their counts are read
// from the log's cache when nothing else needs every word's memory.
class MemoryView
{
public:
    // Reads the tree's [review] settings; *settingsProblem says which entries were not valid (their
    // defaults are used).
    explicit MemoryView(DataTree tree, QString *settingsProblem = nullptr);
    // For writing reviews alone (no settings are read): `busyTimeoutMs` is how long a write waits for
    // another program's lock.
    explicit MemoryView(const QString &historyPath, int busyTimeoutMs = ReviewLog::DefaultBusyTimeoutMs);

    const ReviewSettings &settings() const { return m_settings; }
    ReviewDays days() const { return m_settings.days(); }
    // The retrievability of a word at `at`, after the learner's days since its last review.
    double retrievability(const WordMemory &memory, qint64 at) const;

    // Reads the settings again and forgets the memory read (the log is read again when next asked).
    void reload(QString *settingsProblem = nullptr);
    // Stores the desired retention (kept within its range, to whole percents) in the settings and
    // forgets the memory read. False with *error when it could not be stored; it is used all the same.
    bool setRetention(double retention, QString *error);
    // Stores fitted parameters in the settings, leaving every other entry as the file has it now.
    bool keepParameters(const FsrsParameters &parameters, QString *error);

    // Every reviewed word's memory, in due order; null with *error when the log cannot be read.
    const std::vector<WordMemory> *memory(QString *error);
    // The words due at `now` (on or before the learner's day of `now`), most forgotten first; those
    // `holds` says no course holds any longer are left out (none when it is empty).
    std::optional<std::vector<WordMemory>> due(qint64 now, const HoldsWord &holds, QString *error);
    // How many of those are due today and tomorrow; `holds` is asked only when some word is due.
    std::optional<DueCounts> dueCounts(qint64 now, const HoldsWord &holds, QString *error);
    // The number of words due on each of the `count` learner's days from the one of `now`.
    std::optional<QList<int>> forecast(qint64 now, int count, QString *error);
    // The share answered right of the reviews of words already learned on the `count` days up to `now`.
    std::optional<RecallShare> recentRecall(qint64 now, int count, QString *error);
    // How many reviews the log holds (at most `atMost` when it is not negative).
    std::optional<qint64> reviewCount(QString *error, qint64 atMost = -1);
    // The reviews of the log whose time lies outside 1970..9999, which every read leaves out.
    std::optional<int> ignoredReviews(QString *error);
    // Every review, oldest first.
    std::optional<std::vector<Review>> reviews(QString *error);
    // How many words were first answered on the learner's day of `now`.
    std::optional<int> firstAnsweredToday(qint64 now, QString *error);

    // Writing reviews, as ReviewLog does (see there).
    bool add(const QList<Review> &reviews, QString *error, QString *setAsideAs = nullptr, const QString &once = {});
    bool takeBack(const Review &review, QString *error);
    HistoryFile::Failure lastFailure() const { return m_log.lastFailure(); }
    const HistoryFile &file() const { return m_log.file(); }

private:
    DataTree m_tree;
    ReviewSettings m_settings;
    ReviewLog m_log;
    std::optional<std::vector<WordMemory>> m_memory;
};

} // namespace wf
