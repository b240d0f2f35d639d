#pragma once

// Letting the event loop run in the middle of a handler, as animations do.
namespace platform::events {

// Handles every pending event, then lets `seconds` pass (scaled by the pace)
// while still handling events, sleeping rather than spinning.
void pump(double seconds);

// 1.0 by default; tests set 0 so that animations take no time.
void setPace(double factor);
double pace();

}  // namespace platform::events
