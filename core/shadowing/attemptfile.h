#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

#include "core/base/datatree.h"

namespace wf {

// The learner's recorded attempts live in the data tree's folder of the learner's own files, as
// data/shadowing/<name>.wav: 16-bit mono wave files. A name is made of the time and a hash of the
// course and the word, never of their text, so no word can lead the file elsewhere.
QString attemptFolder(const DataTree &tree);
QString attemptFileName(const QString &course, const QString &word, const QDateTime &at);
// The file of a stored name; empty for a name that is not one of attemptFileName's (a separator,
// "..", another suffix), as a history edited by hand may hold.
QString attemptPath(const DataTree &tree, const QString &name);

// A 16-bit mono wave file of `samples` at `rate`.
QByteArray waveBytes(const std::vector<qint16> &samples, int rate);
// Writes the attempt under `name` (the folder made when missing), whole or not at all.
bool keepAttempt(const DataTree &tree, const QString &name, const std::vector<qint16> &samples, int rate,
                 QString *error);

} // namespace wf
