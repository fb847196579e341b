#pragma once

namespace wf {

// Lets assistive tools (screen readers) see the self-drawn button, check box and radio button as
// what they are: their name, role, state (checked, enabled, focused) and the press or toggle
// action. Installs the accessibility factory once per process; every such control calls it.
void installAccessibleControls();

} // namespace wf
