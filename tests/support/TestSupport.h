#pragma once

#include "platform/MessageBox.h"
#include "platform/SoundDevice.h"
#include "support/LogicTest.h"

#include <QColor>
#include <QImage>

#include <memory>

// The fixture every test that touches settings, boxes or sounds derives from:
// a fresh settings folder, scripted message boxes and a recording sound
// device for each test. Nothing reaches the user's real settings or speakers.
class TolvendiTest : public LogicTest {
protected:
    ~TolvendiTest() override;

    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;
};

// Whether any pixel of the image has exactly this colour.
bool holdsColour(const QImage& image, const QColor& colour);
