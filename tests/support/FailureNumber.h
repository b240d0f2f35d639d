#pragma once

#include "platform/system/Failure.h"

#include <functional>

// The number of the failure a step raises, 0 when it raises none.
inline int failureNumber(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::Failure& failure) {
        return failure.Number();
    }
    return 0;
}
