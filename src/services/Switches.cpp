#include "services/Switches.h"

#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"

namespace switches {
namespace {
// Function-local, so that the options folder may register while statics start.
std::function<bool()>& soundsBox() {
    static std::function<bool()> box;
    return box;
}
std::function<bool()>& animationsBox() {
    static std::function<bool()> box;
    return box;
}
}  // namespace

void setBoxes(std::function<bool()> soundsTicked, std::function<bool()> animationsTicked) {
    soundsBox() = std::move(soundsTicked);
    animationsBox() = std::move(animationsTicked);
}

bool soundSettingOn() {
    return settings::isOne(settings::Sounds);
}

bool soundBoxTicked() { return soundsBox() && soundsBox()(); }

bool soundsOn() {
    const bool stored = soundSettingOn();
    const bool ticked = soundBoxTicked();
    return stored || ticked;
}

bool animationsOn() {
    const bool setting = GeneralAniSettingOn();
    const bool box = animationsBox() && animationsBox()();
    return setting || box;
}

}  // namespace switches
