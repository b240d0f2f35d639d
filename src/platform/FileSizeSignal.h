#pragma once

namespace platform {

// A write past the process's file-size limit then fails with EFBIG, which
// the writer reports in its own message; by default the kernel ends the
// process, with the text typed since the last save. Call it before anything
// writes.
void ignoreFileSizeSignal();

}  // namespace platform
