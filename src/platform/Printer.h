#pragma once

class QPrinter;

namespace platform {

// The one printer that printing and the printer setup share, made on first
// use, so a printer chosen in the setup is the one the print command uses.
QPrinter& printer();

}  // namespace platform
