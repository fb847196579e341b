#pragma once
// Tests of what file permissions forbid (a read-only folder, a tree that may not be written) mean
// nothing to the superuser, whom permissions do not bind. A test program started by the superuser
// (CI runs so) therefore runs its tests as the unprivileged user "nobody".
#include <QString>
#include <functional>

namespace wf::testing {

// Runs `tests` and returns its result. Started by the superuser, runs the test program instead as
// nobody, in a working folder of nobody's own that is removed afterwards: the checkout and the
// build folder may lie where nobody cannot go (a clone under /root), so the program, the import
// helper, the demo tree, the skin and the fixtures are copied there first and the copy of the
// program is started (it finds what lies beside it as in the build folder). TMPDIR, HOME and
// XDG_RUNTIME_DIR point into the working folder. The child's exit status is returned. `label`
// names the program in messages.
int runUnprivileged(const char *label, const std::function<int()> &tests);

// The folder of the built programs with the demo tree and the skin (WF_BIN_DIR), or the copy of it
// that an unprivileged run works on.
QString binDir();
// The test fixtures (WF_FIXTURE_DIR), or the copy of them that an unprivileged run works on.
QString fixtureDir();

} // namespace wf::testing
