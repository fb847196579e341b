/*
 * Converts accents between their stored, typed and displayed forms. The style and the type each
 * have a pair of functions to and from text, and the settings functions go through the style pair.
 * accentNotation takes the morae from splitMorae and the pitches from accentPattern, then walks
 * the original reading to lay both out as segments, keeping the characters that splitMorae skips.
 */
#include "core/accent/notation.h"
#include "core/accent/morae.h"
#include "core/base/settingsfile.h"

namespace wf {

QString accentStyleText(AccentStyle style)
{
    return style == AccentStyle::Digits ? QStringLiteral("digits") : QStringLiteral("line");
}

AccentStyle accentStyleFromText(const QString &text)
{
    return text.trimmed().compare(QLatin1String("digits"), Qt::CaseInsensitive) == 0 ? AccentStyle::Digits
                                                                                     : AccentStyle::Line;
}

AccentStyle readAccentStyle(const SettingsFile &settings, QString *error)
{
    return accentStyleFromText(
        settings.read(QString::fromLatin1(AccentSection), QString::fromLatin1(AccentNotationEntry), {}, error));
}

bool writeAccentStyle(SettingsFile &settings, AccentStyle style, QString *error)
{
    return settings.write(QString::fromLatin1(AccentSection), QString::fromLatin1(AccentNotationEntry),
                          accentStyleText(style), error);
}

QString accentText(std::optional<int> type)
{
    // A negative type is written as empty, the same as none, since accentFromText rejects a minus
    // sign.
    return type && *type >= 0 ? QString::number(*type) : QString();
}

std::optional<int> accentFromText(const QString &text, bool *ok)
{
    // A character's index here is its digit value, and indexOf gives -1 for anything else.
    static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    // Empty text also returns none but leaves *ok true; only *ok separates it from invalid text.
    if (t.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : t) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'０' && c <= u'９')
            digit = c.unicode() - u'０';
        else
            digit = int(superscripts.indexOf(c));
        // The length test covers the whole text, so three digits fail at the first character.
        if (digit < 0 || t.size() > 2) {
            if (ok)
                *ok = false;
            return std::nullopt;
        }
        // Digit forms may be mixed: "１2" gives 1, then 1 * 10 + 2 = 12.
        value = value * 10 + digit;
    }
    return value;
}

QString AccentNotation::reading() const
{
    QString out;
    for (const AccentSegment &s : segments)
        out += s.text;
    return out;
}

std::optional<AccentNotation> accentNotation(const QString &reading, std::optional<int> type)
{
    if (!type)
        return std::nullopt;
    const QStringList morae = splitMorae(reading);
    const std::optional<AccentPattern> pattern = accentPattern(*type, int(morae.size()));
    if (morae.isEmpty() || !pattern)
        return std::nullopt;
    AccentNotation n;
    n.type = *type;
    n.morae = int(morae.size());
    n.name = accentTypeName(n.type, n.morae);
    n.digits = accentDigits(n.type);
    // Walk the reading, taking each mora where it stands and whatever lies between them as it is.
    qsizetype at = 0;
    // "はな し" with type 2 gives は low, な high with the drop, the space without pitch, then し low.
    for (qsizetype i = 0; i < morae.size(); ++i) {
        // Searching from `at` makes a repeated mora, as in もも, match its next occurrence and not
        // the first again.
        const qsizetype found = reading.indexOf(morae[i], at);
        if (found > at)
            n.segments.push_back({reading.mid(at, found - at), false, false, false});
        // Type 0 equals no i + 1, so a flat word gets no drop mark.
        n.segments.push_back({morae[i], true, bool(pattern->high[size_t(i)]), n.type == i + 1});
        at = found + morae[i].size();
    }
    // Skipped characters after the last mora, such as a trailing space, are kept too.
    if (at < reading.size())
        n.segments.push_back({reading.mid(at), false, false, false});
    return n;
}

} // namespace wf
