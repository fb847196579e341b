/*
 * Keeps the named texts in a list and finds a name by a linear search that ignores case, so
 * reading and changing both go through indexOf. The typed readers parse the text at each call and
 * give the fallback when the name is missing or the text does not parse.
 */
#include "ui/widgets/propertybag.h"

#include "ui/widgets/controlvalues.h"

namespace wf {

int PropertyBag::indexOf(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool PropertyBag::contains(const QString &key) const
{
    return indexOf(key) >= 0;
}

QString PropertyBag::value(const QString &key, const QString &fallback) const
{
    const int i = indexOf(key);
    return i < 0 ? fallback : m_entries[i].second;
}

int PropertyBag::intValue(const QString &key, int fallback) const
{
    bool ok = false;
    // A missing name reads as empty text, which fails to parse just as "12px" does, so both give
    // the fallback rather than 0.
    const int v = value(key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool PropertyBag::boolValue(const QString &key, bool fallback) const
{
    const QString t = value(key).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("-1")
        || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    return fallback;
}

qint64 PropertyBag::colorValue(const QString &key, qint64 fallback) const
{
    bool ok = false;
    const qint64 v = parseColorValue(value(key), &ok);
    return ok ? v : fallback;
}

void PropertyBag::set(const QString &key, const QString &value)
{
    const int i = indexOf(key);
    // Replacing in place keeps the entry's position and its first spelling.
    if (i < 0)
        m_entries.append({key, value});
    else
        m_entries[i].second = value;
}

void PropertyBag::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_entries.removeAt(i);
}

QString boolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace wf
