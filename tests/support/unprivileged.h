#pragma once
// Tests of what file permissions forbid (a read-only folder, a tree that may not be written) mean
// nothing to the superuser, whom permissions do not bind. A test program started by the superuser
// (CI runs so) therefore runs its tests as the unprivileged user "nobody".
#include <functional>

namespace wf::testing {

// Runs `tests` and returns its result. Started by the superuser, runs it instead in a child process
// as nobody, with TMPDIR, HOME and XDG_RUNTIME_DIR in a working folder of nobody's own (the
// temporary folder may not be open to everybody), which is removed afterwards; the child's exit
// status is returned. `label` names the program in messages.
int runUnprivileged(const char *label, const std::function<int()> &tests);

} // namespace wf::testing
