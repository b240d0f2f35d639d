#pragma once

// The switch of the application's entries in the desktop's taskbar.
//
// Qt offers no skip-taskbar hint of its own. Hiding the entries turns every
// hidden plain top-level window into a tool window, which taskbars leave out
// (a utility window on X11); showing them again turns those windows back.
// Only hidden windows are switched, since changing the type of a visible
// window unmaps it: callers hide their window first and show the entries
// again before they show it. The state is recorded, so it reads back the
// same on a desktop that ignores the hint (and in tests).
namespace platform::taskbar {

void setShown(bool shown);
bool isShown();

}  // namespace platform::taskbar
