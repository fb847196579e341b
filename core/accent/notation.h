#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace wf {

class SettingsFile;

// How the windows mark a reading's accent: a line over the high morae with a drop mark after the
// nucleus, or the type as superscript digits after the reading (はし²).
enum class AccentStyle { Line, Digits };

// The stored form of the style in the settings file ([accent] notation): "line" or "digits".
QString accentStyleText(AccentStyle style);
// The style a stored text names; the line for an empty or unknown text.
AccentStyle accentStyleFromText(const QString &text);
// The learner's choice as the settings file holds it; the line where it holds none. *error (may
// be null) says why the file could not be read.
AccentStyle readAccentStyle(const SettingsFile &settings, QString *error = nullptr);
bool writeAccentStyle(SettingsFile &settings, AccentStyle style, QString *error = nullptr);
inline constexpr const char *AccentSection = "accent";
inline constexpr const char *AccentNotationEntry = "notation";

// An accent type as stored with a word: the digits of the type ("0", "3"); empty for none.
QString accentText(std::optional<int> type);
// The type a stored or typed text names: ASCII, full-width or superscript digits, blanks around
// them ignored (at most 2 digits). None for an empty text; `ok` (may be null) is false for any
// other text (such as "高" or "-1").
std::optional<int> accentFromText(const QString &text, bool *ok = nullptr);

// A piece of a reading as the notation draws it: a mora, or a character between morae (a space,
// ・) that has no pitch of its own.
struct AccentSegment
{
    QString text;
    bool mora = true;
    bool high = false;      // the line runs over it
    bool dropAfter = false; // the pitch falls after it (the accent nucleus): the drop mark
};

// The accent of a reading laid out for showing: its pieces in order, the type, the mora count, the
// name a screen reader says ("中高型 3") and the digit form ("³").
struct AccentNotation
{
    std::vector<AccentSegment> segments;
    int type = 0;
    int morae = 0;
    QString name;
    QString digits;

    QString reading() const; // the segments' texts, joined
    // What a screen reader says for the reading with its accent: "せんせい 中高型 3".
    QString spoken() const { return reading() + QLatin1Char(' ') + name; }
    // The reading with the accent as digits: "せんせい³".
    QString withDigits() const { return reading() + digits; }
};

// The notation of accent `type` on `reading` (kana; spaces and ・ between them allowed). None when
// there is no type, the reading is not kana alone, or the type does not fit its mora count.
std::optional<AccentNotation> accentNotation(const QString &reading, std::optional<int> type);

} // namespace wf
