#pragma once

// Qt's compose input context reads the compose table at the first key into
// a text box, on the window's thread.
namespace platform {

// Reads the user's own compose table (XCOMPOSEFILE, else XDG_CONFIG_HOME's
// XCompose, else ~/.XCompose: the first that opens) on a watched worker and
// hands its bytes to the input context through a file in memory, so that the
// first key reads nothing from the home folder. With no table of the user's,
// or one that does not answer within the limit, the locale's table stands.
void keepComposeTableInMemory();

}  // namespace platform
