#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

// Message box and input box with the Windows style and answer values.
namespace platform {

namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
}  // namespace mb

inline const QString ApplicationTitle = QStringLiteral("Tolvendi V1.42");

// The window a box belongs to: the active window, else a shown window the
// user can reach (one that stays on top first), never one the desktop does
// not manage (the tray icon's); null when there is none.
QWidget* askingWindow();

// Puts a box or chooser about to open in front of the window that asked:
// the box belongs to it, and stays on top itself while any window of the
// program does, since it would otherwise open behind that window.
void putInFront(QWidget* box);

// Shows a modal box; returns the answer value. An empty title shows the
// application's title.
int MsgBox(const QString& prompt, int style = mb::OKOnly, const QString& title = {});

// Returns the typed text, or the empty text for Cancel.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});

// What a box showed, as a test sees it.
struct ShownBox {
    enum class Kind { Message, Input } kind = Kind::Message;
    QString prompt;
    int style = 0;
    QString title;  // as shown, so the application's title when none was given
};

// A scripted answerer for tests: records each box and gives the next queued
// answer; with none queued, the box's default button (Cancel for an input box).
class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    void answer(int value) { answers_.push_back(value); }
    void type(const QString& text) { typed_.push_back(text); }
    // Runs while the box is "open", before it answers (e.g. to fire events).
    void onShow(std::function<void(const ShownBox&)> hook) { hook_ = std::move(hook); }

    const std::vector<ShownBox>& shown() const { return shown_; }
    QStringList prompts() const;
    void clear() { shown_.clear(); }

    int next(const ShownBox& box);
    QString nextText(const ShownBox& box, bool* cancelled);

private:
    std::deque<int> answers_;
    std::deque<QString> typed_;
    std::vector<ShownBox> shown_;
    std::function<void(const ShownBox&)> hook_;
    ScriptedBoxes* previous_ = nullptr;
};

// The answer of the default button of a style.
int defaultAnswer(int style);

}  // namespace platform

using platform::MsgBox;
using platform::InputBox;
