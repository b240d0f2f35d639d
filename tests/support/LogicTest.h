#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

// How long a test waits for a state a working program reaches: far beyond
// what it takes with every core of the machine busy, so that only a program
// that never gets there fails.
inline constexpr int WaitMs = 30'000;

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

// Writes that would take any file past `bytes` fail with EFBIG, as writes to
// a full disk fail; root is held to the limit too, and no mount is needed.
// Lifted when it goes. The test's process ignores SIGXFSZ as the program
// does, through the same call at its start.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
};
