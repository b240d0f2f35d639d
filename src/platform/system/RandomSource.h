#pragma once

#include <functional>

// The one source of random choices; tests replace it to fix the outcome.
namespace platform::random {

// A uniformly distributed fraction 0 <= r < 1.
double next();

// Seeds afresh from the clock, as Windows does before a single draw.
void seedFromClock();

// Replaces the source (an empty function restores the real one).
void setSource(std::function<double()> source);

}  // namespace platform::random
