#pragma once
// A picture of a widget for a person to look at, written only where WF_SHOT_DIR names a folder.
#include <QDir>
#include <QString>
#include <QWidget>

namespace wf::testing {

inline void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("WF_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace wf::testing
