#include "platform/window/MessageBox.h"

#include "platform/window/EventPump.h"
#include "platform/window/HeldInput.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

ScriptedBoxes* current = nullptr;

// Labels show CR, LF and CR LF each as one line break.
QString shownText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString shownTitle(const QString& title) { return title.isEmpty() ? ApplicationTitle : title; }

struct ButtonSpec {
    QString text;
    int answer;
};

std::vector<ButtonSpec> buttonsOf(int style) {
    switch (style & 7) {
    case mb::OKCancel: return {{QStringLiteral("OK"), mb::OK}, {QStringLiteral("Abbrechen"), mb::Cancel}};
    case mb::AbortRetryIgnore:
        return {{QStringLiteral("Abbrechen"), mb::Abort},
                {QStringLiteral("Wiederholen"), mb::Retry},
                {QStringLiteral("Ignorieren"), mb::Ignore}};
    case mb::YesNoCancel:
        return {{QStringLiteral("Ja"), mb::Yes}, {QStringLiteral("Nein"), mb::No}, {QStringLiteral("Abbrechen"), mb::Cancel}};
    case mb::YesNo: return {{QStringLiteral("Ja"), mb::Yes}, {QStringLiteral("Nein"), mb::No}};
    case mb::RetryCancel: return {{QStringLiteral("Wiederholen"), mb::Retry}, {QStringLiteral("Abbrechen"), mb::Cancel}};
    default: return {{QStringLiteral("OK"), mb::OK}};
    }
}

int defaultIndex(int style, size_t count) {
    const size_t index = static_cast<size_t>((style >> 8) & 3);
    return static_cast<int>(index < count ? index : 0);
}

// The answer that Esc or closing the box gives, as Windows does.
int escapeAnswer(int style) {
    const auto buttons = buttonsOf(style);
    for (const ButtonSpec& b : buttons)
        if (b.answer == mb::Cancel)
            return mb::Cancel;
    if (buttons.size() == 1)
        return buttons.front().answer;
    return -1;
}

QMessageBox::Icon iconOf(int style) {
    switch (style & 0x70) {
    case mb::Critical: return QMessageBox::Critical;
    case mb::Question: return QMessageBox::Question;
    case mb::Exclamation: return QMessageBox::Warning;
    case mb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The tray icon's window is the program's too, yet the desktop does not
// manage it: a box centred over it would open over the tray.
bool reachable(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && !w->isMinimized() && w->windowType() != Qt::Popup
        && w->windowType() != Qt::ToolTip && !w->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

bool staysOnTop(const QWidget* w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

int showReal(const QString& prompt, int style, const QString& title) {
    QWidget* owner = askingWindow();
    QMessageBox box(iconOf(style), shownTitle(title), shownText(prompt), QMessageBox::NoButton, owner);
    putInFront(&box);
    const auto buttons = buttonsOf(style);
    std::vector<QPushButton*> pushButtons;
    for (const ButtonSpec& b : buttons)
        pushButtons.push_back(box.addButton(b.text, QMessageBox::AcceptRole));
    box.setDefaultButton(pushButtons[static_cast<size_t>(defaultIndex(style, buttons.size()))]);
    const int escape = escapeAnswer(style);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == escape)
            box.setEscapeButton(pushButtons[i]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return buttons[i].answer;
    return escape == -1 ? buttons.front().answer : escape;
}

// What a question asked inside a wait gets: it is not shown, and nothing is
// done on it. Only commands ask, and they wait for the wait's end anyway.
int refusedAnswer(int style) {
    const auto buttons = buttonsOf(style);
    for (int answer : {mb::Cancel, mb::No, mb::Abort})
        for (const ButtonSpec& b : buttons)
            if (b.answer == answer)
                return answer;
    return buttons.front().answer;
}

}  // namespace

QWidget* askingWindow() {
    if (QWidget* active = QApplication::activeWindow(); reachable(active))
        return active;
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (reachable(w) && (!found || (staysOnTop(w) && !staysOnTop(found))))
            found = w;
    return found;
}

void putInFront(QWidget* box) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool onTop = std::any_of(windows.begin(), windows.end(),
                                   [box](const QWidget* w) { return w != box && w->isVisible() && staysOnTop(w); });
    if (onTop)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

int defaultAnswer(int style) {
    const auto buttons = buttonsOf(style);
    return buttons[static_cast<size_t>(defaultIndex(style, buttons.size()))].answer;
}

int MsgBox(const QString& prompt, int style, const QString& title) {
    // A box opened in a wait would run its own loop there: a message shows
    // once the wait is over and closes as every box does.
    if (events::waiting()) {
        if (buttonsOf(style).size() > 1)
            return refusedAnswer(style);
        events::whenIdle([prompt, style, title] { MsgBox(prompt, style, title); });
        return mb::OK;
    }
    // Keys typed before the box showed belong where they were typed.
    events::deliverHeldInput(true);
    const events::held::BoxStands standing;
    if (current)
        return current->next({ShownBox::Kind::Message, prompt, style, shownTitle(title)});
    return showReal(prompt, style, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    if (events::waiting())
        return {};
    events::deliverHeldInput(true);
    const events::held::BoxStands standing;
    if (current) {
        bool cancelled = false;
        QString text = current->nextText({ShownBox::Kind::Input, prompt, 0, shownTitle(title)}, &cancelled);
        return cancelled ? QString() : text;
    }
    QInputDialog dialog(askingWindow());
    putInFront(&dialog);
    dialog.setWindowTitle(shownTitle(title));
    dialog.setLabelText(shownText(prompt));
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

ScriptedBoxes::ScriptedBoxes() : previous_(current) { current = this; }

ScriptedBoxes::~ScriptedBoxes() {
    if (current == this)
        current = previous_;
}

QStringList ScriptedBoxes::prompts() const {
    QStringList out;
    for (const ShownBox& b : shown_)
        out << b.prompt;
    return out;
}

int ScriptedBoxes::next(const ShownBox& box) {
    shown_.push_back(box);
    if (hook_)
        hook_(box);
    if (answers_.empty())
        return defaultAnswer(box.style);
    const int a = answers_.front();
    answers_.pop_front();
    return a;
}

QString ScriptedBoxes::nextText(const ShownBox& box, bool* cancelled) {
    shown_.push_back(box);
    if (hook_)
        hook_(box);
    if (typed_.empty()) {
        *cancelled = true;
        return {};
    }
    *cancelled = false;
    QString t = typed_.front();
    typed_.pop_front();
    return t;
}

}  // namespace platform
