/*
 * Turns the review settings into text and back, between a settings file and a ReviewSettings
 * value. Reading starts from the defaults and replaces each one only when its stored text parses
 * and lies in range, so one bad entry does not cost the others. Writing checks the whole set
 * first, then reads the stored settings back and writes just the entries that differ. The
 * parameters travel as one comma-separated text, whose two conversion functions serve both
 * directions.
 */
#include "core/review/reviewsettings.h"
#include "core/base/errors.h"
#include "core/base/settingsfile.h"

#include <QStringList>

namespace wf {
namespace {

QString entry(const char *key)
{
    return QString::fromLatin1(key);
}

QString invalid(const char *key, const QString &text)
{
    return QStringLiteral("设置 [review] %1=%2 无效，使用默认值").arg(entry(key), text);
}

bool retentionAllowed(double r)
{
    // Kept as read, so that 0.97 from the file counts as 0.97.
    return r >= ReviewSettings::MinRetention - 1e-9 && r <= ReviewSettings::MaxRetention + 1e-9;
}

} // namespace

// Keeps six significant digits, so 0.1234567 becomes 0.123457; sets that agree to that precision
// give the same text, which write() relies on to detect a change.
QString parametersText(const FsrsParameters &w)
{
    QStringList parts;
    for (double v : w)
        parts << QString::number(v, 'g', 6);
    return parts.join(QLatin1Char(','));
}

std::optional<FsrsParameters> parseParameters(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // split keeps empty parts, so a trailing comma makes 22 and the text is refused; the indexing
    // below needs exactly 21.
    if (parts.size() != 21)
        return std::nullopt;
    FsrsParameters w{};
    for (int i = 0; i < 21; ++i) {
        bool ok = false;
        w[size_t(i)] = parts[i].trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!withinBounds(w))
        return std::nullopt;
    return w;
}

ReviewSettings ReviewSettings::read(const SettingsFile &settings, QString *error)
{
    ReviewSettings s;
    QStringList problems;
    // Empty means absent or blank, and the caller then keeps the default without reporting a
    // problem.
    auto text = [&](const char *key) {
        QString problem;
        const QString value = settings.read(entry(Section), entry(key), QString(), &problem).trimmed();
        if (!problem.isEmpty())
            problems << problem;
        return value;
    };
    if (const QString t = text("parameters"); !t.isEmpty()) {
        if (const std::optional<FsrsParameters> w = parseParameters(t))
            s.parameters = *w;
        else
            problems << invalid("parameters", t);
    }
    if (const QString t = text("retention"); !t.isEmpty()) {
        bool ok = false;
        const double r = t.toDouble(&ok);
        if (ok && retentionAllowed(r))
            s.retention = r;
        else
            problems << invalid("retention", t);
    }
    if (const QString t = text("newPerDay"); !t.isEmpty()) {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (ok && n >= 0 && n <= MaxNewPerDay)
            s.newPerDay = n;
        else
            problems << invalid("newPerDay", t);
    }
    if (const QString t = text("dayStarts"); !t.isEmpty()) {
        bool ok = false;
        const int h = t.toInt(&ok);
        if (ok && h >= 0 && h <= 23)
            s.dayStarts = h;
        else
            problems << invalid("dayStarts", t);
    }
    // A problem with the same message for several keys is reported once.
    problems.removeDuplicates();
    if (!problems.isEmpty())
        fail(error, problems.join(QLatin1Char(' ')));
    return s;
}

bool ReviewSettings::write(SettingsFile &settings, QString *error) const
{
    if (!withinBounds(parameters) || !retentionAllowed(retention) || newPerDay < 0 || newPerDay > MaxNewPerDay
        || dayStarts < 0 || dayStarts > 23)
        return fail(error, QStringLiteral("复习设置超出允许范围，未保存"));
    // Absent entries read as defaults, so a value equal to its default is not added to the file.
    const ReviewSettings stored = read(settings);
    QList<std::pair<const char *, QString>> entries;
    if (parametersText(parameters) != parametersText(stored.parameters))
        entries << std::pair{"parameters", parametersText(parameters)};
    if (QString::number(retention) != QString::number(stored.retention))
        entries << std::pair{"retention", QString::number(retention)};
    if (newPerDay != stored.newPerDay)
        entries << std::pair{"newPerDay", QString::number(newPerDay)};
    if (dayStarts != stored.dayStarts)
        entries << std::pair{"dayStarts", QString::number(dayStarts)};
    // Stops at the first failure; entries before it have already been handed to settings.write.
    for (const auto &[key, value] : entries) {
        if (!settings.write(entry(Section), entry(key), value, error))
            return false;
    }
    return true;
}

} // namespace wf
