#pragma once
#include <QString>
#include <QStringList>

namespace wf {

// --accent, --pitch FILE [--from S --to S] and --compare MODEL ATTEMPT are answered by the helper
// wordfern-pitch (beside the program or in ../libexec/wordfern/), which alone links the pitch
// tracker and the accent dictionary: neither program loads them at its start. The helper gets
// these arguments as they are and the program's standard input and output.

// Where the helper is; empty when it is in neither place.
QString pitchHelper();

// Runs the helper with `arguments` and returns its exit code (1 with a message on stderr when it
// is missing or ends abnormally).
int runPitchHelper(const QStringList &arguments);

} // namespace wf
