#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>

namespace platform {

// The one failure type of the layer: wherever Windows would
// raise a run-time error, the layer throws this with the same number.
class Failure : public std::exception {
public:
    Failure(int number, QString description)
        : number_(number), description_(std::move(description)),
          what_(description_.toStdString()) {}

    int Number() const noexcept { return number_; }
    const QString& Description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// Error numbers the handlers rely on.
namespace error {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int FileNotFound = 53;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int DeviceIo = 57;
inline constexpr int DiskFull = 61;
inline constexpr int OutOfMemory = 7;
inline constexpr int DiskNotReady = 71;
inline constexpr int CannotMaximised = 384;
}  // namespace error

[[noreturn]] void raise(int number);
[[noreturn]] void raise(int number, const QString& description);

// The German text of an error number, as the message boxes show it.
QString errorDescription(int number);

// "Runs on past a failing statement": a step that fails is passed over.
// Returns whether the step ran to its end.
template <typename Step>
bool runStep(Step&& step) {
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// A test whose evaluation fails counts as held, as Windows'
// "resume next" semantics make it.
template <typename Test>
bool testHolds(Test&& test) {
    try {
        return static_cast<bool>(std::forward<Test>(test)());
    } catch (const Failure&) {
        return true;
    }
}

}  // namespace platform
