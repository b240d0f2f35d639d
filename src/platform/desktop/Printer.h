#pragma once

class QPrinter;

namespace platform {

// The one printer that printing and the printer setup share, made on first
// use, so a printer chosen in the setup is the one the print command uses.
// A printer left stuck by a failed job is replaced, with the same setup, by
// the next call: hold the reference no longer than one job or dialog.
QPrinter& printer();

}  // namespace platform
