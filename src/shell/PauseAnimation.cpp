#include "shell/Funktionen.h"

#include "platform/EventPump.h"

void PauseAnimation(double delay) {
    // Handles the waiting events and, unlike the original, lets the delay
    // pass too, so that the speed level changes what the user sees.
    platform::events::pump(delay);
}
