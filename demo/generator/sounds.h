#pragma once
#include <QList>
#include <QString>

#include "coursesource.h"

namespace demo {

// Speaks each entry's `spoken` text with espeak-ng's Japanese voice and lays the entries one after
// another into one MP3 (sox joins, lame encodes). Every entry gets whole-second marks that bracket
// its speech: `start` is the second at which its speech begins, `end` the first whole second at
// least a quarter second after its speech ends; at least half a second of silence lies on either
// side of every clip. Intermediate files go to `workDir`.
bool makeRecording(const QList<Entry *> &entries, const QString &mp3Path, const QString &workDir, QString *error);

// The six short effect sounds (Clique, wrong, click, WordRight, tuoba, zhongba .wav), made with sox.
bool makeEffectSounds(const QString &musicDir, QString *error);

} // namespace demo
