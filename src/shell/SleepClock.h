#pragma once

#include <chrono>
#include <optional>

// The clock by which the window's sleeping timers make up the ticks they
// missed; tests set it instead of waiting for it.
namespace shell::sleepclock {

using Clock = std::chrono::steady_clock;

Clock::time_point now();

// Test hook: the clock reads this time; none gives the real clock back.
void set(std::optional<Clock::time_point> now);

}  // namespace shell::sleepclock
