#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The fixture of tests that need no window: a fresh settings folder and a
// scratch folder for each test, so nothing reaches the user's real settings.
class LogicTest : public ::testing::Test {
protected:
    LogicTest();
    ~LogicTest() override;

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
