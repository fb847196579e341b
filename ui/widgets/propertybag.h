#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace wf {

// The saved properties of one control: named texts in the order written. Names are matched
// without regard to case; a missing name reads as the caller's default.
class PropertyBag
{
public:
    bool contains(const QString &key) const;
    QString value(const QString &key, const QString &fallback = {}) const;
    int intValue(const QString &key, int fallback) const;
    bool boolValue(const QString &key, bool fallback) const;
    qint64 colorValue(const QString &key, qint64 fallback) const;

    void set(const QString &key, const QString &value); // replaces a value of the same name
    void remove(const QString &key);
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    int indexOf(const QString &key) const;
    QList<QPair<QString, QString>> m_entries;
};

QString boolText(bool v); // "True" / "False"

} // namespace wf
