#include "platform/files/FileSizeSignal.h"

#include <csignal>

namespace platform {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
