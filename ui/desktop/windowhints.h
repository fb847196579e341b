#pragma once

class QWidget;

namespace wf {

// What the window manager is told about the programs' borderless windows. Under X11 these are
// window properties and shapes; on other platforms (the offscreen tests) only what Qt itself
// carries over has an effect.

// Makes `window` owned by `owner`'s window (WM_TRANSIENT_FOR under X11), so that the window manager
// keeps it above its owner, also after a click on the owner; while the owner is disabled, activating
// it activates the window instead. Call before each showing.
void ownWindow(QWidget *window, QWidget *owner);

// Keeps `window` out of the taskbar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER).
// A window manager drops these states when a window is hidden, so call it before each showing
// (from showEvent(), which comes before the window is mapped); on a shown window it asks the
// window manager directly.
void keepOffTaskbar(QWidget *window);

// Gives `window` an empty shape: nothing of it is drawn and it takes no pointer input, while it stays
// an ordinary, mapped window with its taskbar entry. Window managers draw no frame around a shaped,
// undecorated window, and unlike a position far off the screens they do not move it back.
void makeInvisible(QWidget *window);

// Gives the keyboard back to `opener`'s window after a window it opened was hidden. Left alone, the
// window manager picks the next window to focus itself, and may pick the taskbar proxy, which no
// key reaches. Nothing happens when the opener is not shown.
void returnFocusTo(QWidget *opener);

// After a modal dialog of `opener` (a file dialog) has gone: gives the keyboard back to opener's
// window, also when the window manager hands it to another window of the program a moment later
// (openbox falls back to the main window when a dialog of a utility window goes). Only the first
// such activation within a second is turned back.
void returnFocusAfterDialog(QWidget *opener);

} // namespace wf
