#include "platform/ProgramEnd.h"

#include "platform/SettingsStore.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::function<void()> endHandler;
}

void endProgram() {
    settings::flush();
    if (endHandler) {
        endHandler();
        throw ProgramEnded{};
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void setProgramEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

}  // namespace platform
