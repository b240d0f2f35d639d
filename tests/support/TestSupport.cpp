#include "support/TestSupport.h"

#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"

TolvendiTest::~TolvendiTest() {
    platform::Form::unloadAll();
    // A write still on its way must land before the folder goes.
    platform::settings::flush();
}

bool holdsColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}
