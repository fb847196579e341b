#pragma once
#include <QString>
#include <optional>

#include "core/review/fsrs.h"
#include "core/review/reviewdays.h"

namespace wf {

class SettingsFile;

// The settings of reviews, in section [review] of the settings file:
//   parameters  the model's 21 parameters, comma separated (default: the published ones)
//   retention   the desired retention, 0.70 .. 0.97 (default 0.90)
//   newPerDay   new words added to a day's review on request, 0 .. 1000 (default 20)
//   dayStarts   the hour the learner's day begins, 0 .. 23 (default 4): a review before it counts
//               for the day before
// An entry that is missing keeps its default; one that is not valid keeps it too and *error says
// which.
struct ReviewSettings
{
    static constexpr const char *Section = "review";
    static constexpr double DefaultRetention = 0.90, MinRetention = 0.70, MaxRetention = 0.97;
    static constexpr int DefaultNewPerDay = 20, MaxNewPerDay = 1000;

    FsrsParameters parameters = defaultFsrsParameters();
    double retention = DefaultRetention;
    int newPerDay = DefaultNewPerDay;
    int dayStarts = ReviewDays::DefaultDayStarts;

    // The learner's days: the desktop's time zone, beginning at dayStarts.
    ReviewDays days() const { return ReviewDays(dayStarts); }

    static ReviewSettings read(const SettingsFile &settings, QString *error = nullptr);
    // Writes the entries whose values differ from what the file gives (its entries or their
    // defaults); every other entry and section stays as it is. Values outside their range are
    // refused with nothing written.
    bool write(SettingsFile &settings, QString *error = nullptr) const;
    bool operator==(const ReviewSettings &) const = default;
};

// The parameters as the settings file keeps them: 21 numbers of six significant digits, comma
// separated; and back (nullopt unless 21 numbers within their ranges).
QString parametersText(const FsrsParameters &w);
std::optional<FsrsParameters> parseParameters(const QString &text);

} // namespace wf
