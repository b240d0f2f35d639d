#include "options/Options.h"

#include "options/Sounds.h"
#include "platform/system/Failure.h"
#include "platform/window/Twips.h"

namespace twips = platform::twips;

namespace {
constexpr double Home = 240, Away = 2300, OKTop = 360, CancelTop = 960;
}

void Options::Command6_Click() {
    Sounds& sounds = platform::instanceOf<Sounds>();
    // Touching the buttons loads the dialog unseen.
    platform::runStep([&] {
        const double left = DialogChrome::animationsOn() ? Away : Home;
        twips::Move(sounds.LabelOK, left, OKTop);
        twips::Move(sounds.LabelCancel, left, CancelTop);
        sounds.ensureLoaded();
    });
    platform::runStep([&] { sounds.LoadSounds(); });
    if (!DialogChrome::animationsOn()) {
        platform::runStep([&] {
            twips::setLeft(sounds.LabelOK, Home);
            twips::setLeft(sounds.LabelCancel, Home);
        });
        return;
    }
    // The step is the one on this dialog's scroll bar, not the stored setting.
    const double step = ButAni->Value();
    platform::runStep([&] {
        twips::setLeft(sounds.LabelOK, Away);
        twips::setLeft(sounds.LabelCancel, Away);
    });
    sounds.Chrome->slideTo(sounds.LabelOK, DialogChrome::Axis::Left, Home, step);
    sounds.Chrome->slideTo(sounds.LabelCancel, DialogChrome::Axis::Left, Home, step);
}
