#pragma once

#include "platform/MessageBox.h"
#include "platform/SoundDevice.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The fixture every test that touches settings, boxes or sounds derives from:
// a fresh settings folder, scripted message boxes and a recording sound
// device for each test. Nothing reaches the user's real settings or speakers.
class TolvendiTest : public ::testing::Test {
protected:
    TolvendiTest();
    ~TolvendiTest() override;

    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;

    // A scratch folder for files the test makes.
    QString scratch() const { return scratch_.path(); }
    QString scratchFile(const QString& name) const { return scratch_.filePath(name); }

private:
    QTemporaryDir settingsFolder_;
    QTemporaryDir scratch_;
};

// Writes bytes to a file, failing the test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Whether any pixel of the image has exactly this colour.
bool holdsColour(const QImage& image, const QColor& colour);
