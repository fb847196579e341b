#pragma once
// The wordfern program run to its end as a command-line user runs it, without a display, its output
// gathered.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace wf::testing {

struct CommandRun
{
    int exitCode = -1; // -1 also when it crashed or did not finish within two minutes
    QString out, err;
};

// What the run is given besides its arguments.
struct CommandInput
{
    QByteArray input;                     // its standard input (closed after it)
    QString zone = QStringLiteral("UTC"); // TZ: the learner's time zone, whatever the machine's
    QList<std::pair<QString, QString>> environment; // further variables
    QString program;                      // empty: the wordfern built beside the tests
};

// Runs the program with neither WORDFERN_DATA nor a display: the command line is read before any
// window system is opened.
CommandRun runWordfern(const QStringList &args, const CommandInput &with = {});

} // namespace wf::testing
