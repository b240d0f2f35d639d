#pragma once

namespace platform {

// Ignores SIGXFSZ: a write past the process's file-size limit then fails
// with EFBIG and the writer's own message, where by default the kernel ends
// the process and the text typed since the last save is lost. Call it
// before anything writes.
void ignoreFileSizeSignal();

}  // namespace platform
