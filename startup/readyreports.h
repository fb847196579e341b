#pragma once
#include <QString>
#include <functional>

class QObject;

namespace wf {

class MpvPlayer;

// Lines a program prints on standard output for the start-up benchmarks and the package checks,
// each only when the environment variable that asks for it is 1 (WORDFERN_BENCH_READY,
// WORDFERN_BENCH_PLAY, PEBBLEDRILL_BENCH_READY).
bool reportAsked(const char *variable);
// Prints line() once the events waiting now are handled (a window just shown has been painted and
// filled), unless `context` has gone by then.
void reportWhenIdle(const char *variable, QObject *context, std::function<QString()> line);
// Prints `line` once, when the player's first clip starts sounding.
void reportFirstClip(const char *variable, MpvPlayer &player, const QString &line);
// For the package checks and the time to the first sound: `variable` = 1 calls ask() at once and
// prints "played" when the first clip sounds; a number MS above 1 calls it MS after now and prints
// "played N", N the milliseconds from asking to sounding. With WORDFERN_BENCH_PRELOAD=1 the sound
// library is opened at once, as a learner's first mouse move opens it.
void reportFirstSound(const char *variable, QObject *context, MpvPlayer &player, std::function<void()> ask);

} // namespace wf
