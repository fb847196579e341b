#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace demo {

// One run of an outside program.
struct ToolRun
{
    QString program;
    QStringList args;
};

// Runs every program, a few at a time. False with a message (the program's own error output) when
// one cannot start or ends with an error.
bool runTools(const QList<ToolRun> &runs, QString *error);

// False with a message naming the missing programs and the Debian packages that hold them.
bool haveTools(QString *error);

} // namespace demo
