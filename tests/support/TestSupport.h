#pragma once

#include "platform/window/MessageBox.h"
#include "platform/desktop/SoundDevice.h"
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

// The line break of box texts and the captions tests click most, one
// definition for the folder's sources that compile as one unit.
inline const QChar CR(13);
inline const QString Optionen = QStringLiteral("Optionen");
inline const QString Dateien = QStringLiteral("Dateien");

// Whether any pixel of the image has exactly this colour.
bool holdsColour(const QImage& image, const QColor& colour);
