/*
 * Prints progress lines from callbacks: single-shot timers run from the event loop, while clip
 * reports hang on the player's clipStarted signal. State that must outlast the registering call
 * lives in shared pointers captured by the lambdas.
 */
#include "startup/readyreports.h"
#include "core/media/mpvlibrary.h"
#include "core/media/mpvplayer.h"

#include <QElapsedTimer>

#include <QTextStream>
#include <QTimer>

#include <memory>

namespace wf {

namespace {

void print(const QString &line)
{
    // Qt::endl flushes, so a process reading through a pipe gets the line while the program still
    // runs.
    QTextStream(stdout) << line << Qt::endl;
}

} // namespace

bool reportAsked(const char *variable)
{
    return qEnvironmentVariableIntValue(variable) == 1;
}

void reportWhenIdle(const char *variable, QObject *context, std::function<QString()> line)
{
    if (reportAsked(variable))
        QTimer::singleShot(0, context, [line = std::move(line)] { print(line()); });
}

void reportFirstClip(const char *variable, MpvPlayer &player, const QString &line)
{
    if (!reportAsked(variable))
        return;
    auto said = std::make_shared<bool>(false);
    QObject::connect(&player, &MpvPlayer::clipStarted, &player, [said, line] {
        if (!*said) {
            *said = true;
            print(line);
        }
    });
}

void reportFirstSound(const char *variable, QObject *context, MpvPlayer &player, std::function<void()> ask)
{
    const int play = qEnvironmentVariableIntValue(variable);
    if (play < 1)
        return;
    if (reportAsked("WORDFERN_BENCH_PRELOAD"))
        QTimer::singleShot(0, context, [] { MpvLibrary::preload(); });
    auto asked = std::make_shared<QElapsedTimer>();
    QObject::connect(&player, &MpvPlayer::clipStarted, context, [asked, play] {
        // A valid timer means a request awaits its sound: clips before ask() or after the report
        // print nothing.
        if (!asked->isValid())
            return;
        print(play == 1 ? QStringLiteral("played") : QStringLiteral("played %1").arg(asked->nsecsElapsed() / 1e6, 0, 'f', 1));
        asked->invalidate();
    });
    QTimer::singleShot(play == 1 ? 0 : play, context, [asked, ask = std::move(ask)] {
        // Started before ask(), since a clipStarted emitted inside ask() would otherwise find the
        // timer invalid and go unreported.
        asked->start();
        ask();
    });
}

} // namespace wf
