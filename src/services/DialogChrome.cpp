#include "services/DialogChrome.h"

#include "services/MouseSurface.h"

#include "platform/window/KeyPreview.h"

#include "platform/window/Controls.h"
#include "platform/system/Failure.h"
#include "platform/window/Form.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/system/RandomSource.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace twips = platform::twips;
namespace keys = platform::keys;

namespace {

const QColor Teal(0, 128, 128);
const QColor Orange(255, 128, 0);

// The property of a window that names the types Qt's X11 layer adds to the
// type of its flags, and the value that names a dialog there.
const char* const X11TypesProperty = "_q_xcb_wm_window_type";
constexpr int X11DialogType = 0x80;

// Ends a modal loop when the dialog is hidden (unloaded).
class HideWatch : public QObject {
public:
    HideWatch(QWidget* dialog, QEventLoop* loop) : QObject(dialog), loop_(loop) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            loop_->quit();
        return false;
    }

private:
    QEventLoop* loop_;
};

double coordinate(const QWidget* w, DialogChrome::Axis axis) {
    return axis == DialogChrome::Axis::Left ? twips::Left(w) : twips::Top(w);
}

// Slide positions are single precision and accumulate exactly.
void setCoordinate(QWidget* w, DialogChrome::Axis axis, double value) {
    const double stored = static_cast<float>(value);
    if (axis == DialogChrome::Axis::Left)
        twips::setLeft(w, stored);
    else
        twips::setTop(w, stored);
}

}  // namespace

Qt::WindowFlags DialogChrome::windowFlags() { return Qt::Tool | Qt::FramelessWindowHint; }

DialogChrome::DialogChrome(platform::Form* dialog, QWidget* strip)
    : QObject(dialog), WindowDrag(dialog), dialog_(dialog), strip_(strip) {
    dialog_->installEventFilter(this);
    dialog_->setAutoFillBackground(true);
    QPalette p = dialog_->palette();
    p.setColor(QPalette::Window, Qt::black);
    dialog_->setPalette(p);
}

void DialogChrome::addButton(platform::PictureButton* button, const platform::ImageList& list,
                             std::function<bool()> offline) {
    looks_.add(button, list, std::move(offline));
}

bool DialogChrome::isOffline(const platform::PictureButton* button) const { return looks_.isOffline(button); }

const platform::ImageList* DialogChrome::listOf(const platform::PictureButton* button) const {
    return looks_.listOf(button);
}

bool DialogChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_ && event->type() == QEvent::WinIdChange && dialog_->internalWinId())
        announceAsDialog();
    return QObject::eventFilter(watched, event);
}

// A dialog to the desktop, not a palette (what a tool window is on X11):
// when openbox shows the program again after show desktop, it gives the keys
// back to the last active window but passes over palettes, and so gives them
// to another program's window. Qt's X11 layer writes the type from the flags
// at each change of them and onto each X window it makes, also the one it
// makes afresh for the same window at the showing after a change of the
// on-top flag; to the type of the flags it adds the types a property of the
// window names. The attribute writes the type at once, and only when it
// changes.
void DialogChrome::announceAsDialog() {
    if (QWindow* handle = dialog_->windowHandle())
        handle->setProperty(X11TypesProperty, X11DialogType);
    dialog_->setAttribute(Qt::WA_X11NetWmWindowTypeDialog, false);
    dialog_->setAttribute(Qt::WA_X11NetWmWindowTypeDialog, true);
}

// Steps.

void DialogChrome::loadStep() {
    for (platform::PictureButton* b : looks_.buttons()) {
        b->setBackColor(Qt::black);
        looks_.show(b, 1);
    }
}

void DialogChrome::hoverStep(platform::PictureButton* button,
                             std::initializer_list<platform::PictureButton*> others) {
    looks_.hover(button);
    looks_.reset(ButtonLooks::unmarked(others));
}

void DialogChrome::pressStep(platform::PictureButton* button,
                             std::initializer_list<platform::PictureButton*> others) {
    looks_.press(button);
    looks_.reset(ButtonLooks::unmarked(others));
}

void DialogChrome::releaseStep(platform::PictureButton* button) { looks_.release(button); }

void DialogChrome::resetStep() { looks_.resetAll(); }

// Wiring.

void DialogChrome::wireButton(platform::PictureButton* button,
                              std::initializer_list<platform::PictureButton*> hoverResets,
                              std::initializer_list<platform::PictureButton*> pressResets) {
    looks_.wire(this, button, ButtonLooks::unmarked(hoverResets), ButtonLooks::unmarked(pressResets));
}

void DialogChrome::dragSurface(QWidget* surface, bool resets) {
    MouseSurface::watch(
        surface,
        [this, resets](int button, int, double x, double y) {
            if (resets)
                resetStep();
            drag(button, x, y);
        },
        [this](int button, int, double x, double y) { grab(button, x, y); });
}

void DialogChrome::resetSurface(QWidget* surface) {
    MouseSurface::watch(surface, [this](int, int, double, double) { resetStep(); });
}

// Keys.

void DialogChrome::installKeyPreview(std::function<void(int&, int&)> keyDown) {
    platform::installKeyPreview(dialog_, std::move(keyDown));
}

bool DialogChrome::commonKeys(int keyCode, int shift, const std::function<void()>& ok,
                              const std::function<void()>& cancel) {
    if (keyCode == keys::Escape) {
        cancel();
        return true;
    }
    if (shift == keys::AltMask && keyCode == 'K') {
        ok();
        return true;
    }
    if (shift == keys::AltMask && keyCode == 'A') {
        cancel();
        return true;
    }
    return false;
}

// Slides.

bool DialogChrome::animationsOn() { return GeneralAniSettingOn(); }

double DialogChrome::buttonStep() {
    return ButAniStep(settings::read(settings::ButAni));
}

// The strip is looked up at each pass: a pause may have closed the dialog.
void DialogChrome::repaintStrip() {
    if (strip_)
        strip_->repaint();
}

void DialogChrome::slideAway(platform::PictureButton* button, Axis axis, double end, double step) {
    if (step == 0)
        return;
    shell::animation::animateWhile(
        [&] { return step > 0 ? coordinate(button, axis) < end : coordinate(button, axis) > end; },
        [&] {
            const double at = coordinate(button, axis);
            setCoordinate(button, axis, at + step);
            repaintStrip();
            return coordinate(button, axis) != at;
        },
        {});
}

void DialogChrome::slideTo(platform::PictureButton* button, Axis axis, double end, double step) {
    step = std::abs(step);
    if (step > 0) {
        shell::animation::animateWhile(
            [&] { return coordinate(button, axis) != end; },
            [&] {
                const double at = coordinate(button, axis);
                setCoordinate(button, axis, at < end ? std::min(end, at + step) : std::max(end, at - step));
                repaintStrip();
                return coordinate(button, axis) != at;
            },
            {});
    }
    platform::runStep([&] { setCoordinate(button, axis, end); });
}

// Window.

void DialogChrome::centre() {
    QScreen* screen = dialog_->screen() ? dialog_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    twips::setLeft(dialog_, twips::fromPixels(area.x()) + (twips::fromPixels(area.width()) - twips::Width(dialog_)) / 2);
    twips::setTop(dialog_, twips::fromPixels(area.y()) + (twips::fromPixels(area.height()) - twips::Height(dialog_)) / 2);
}

void DialogChrome::showModal() {
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setOwner(platform::askingWindow());
    dialog_->ensureLoaded();
    if (!dialog_->isLoaded())
        return;
    centre();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    if (dialog_->isHidden())
        return;
    QEventLoop loop;
    HideWatch watch(dialog_, &loop);
    loop.exec();
    dialog_->removeEventFilter(&watch);
}

void DialogChrome::setTopmost(bool on) {
    const Qt::WindowFlags flags = dialog_->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* shown = dialog_->isVisible() ? dialog_->windowHandle() : nullptr) {
        // The switch only restacks: the desktop is told on the window it
        // shows. A changed widget flag hides the window and makes a new one,
        // and meanwhile the desktop gives the keys to a window of its choice,
        // another program's too.
        dialog_->overrideWindowFlags(flags);
        shown->setFlags(flags);
    } else {
        dialog_->setWindowFlags(flags);
    }
    announceAsDialog();
}

int DialogChrome::besideTopmost(const std::function<int()>& box) {
    const double left = twips::Left(dialog_);
    const double top = twips::Top(dialog_);
    const bool hadKeys = dialog_->isActiveWindow();
    setTopmost(false);
    const int answer = box();
    setTopmost(true);
    twips::setLeft(dialog_, left);
    twips::setTop(dialog_, top);
    // The desktop hands the keys of a closing box to a window of its choice,
    // such as the disabled window behind: they go back to the dialog.
    if (hadKeys && dialog_->isVisible())
        dialog_->SetFocus();
    return answer;
}

platform::Timer* DialogChrome::addCloseWaveTimer() {
    auto* timer = new platform::Timer(500, true, dialog_);
    connect(timer, &platform::Timer::Tick, this, [] { platform::sound::sendCommand(QStringLiteral("Close Wave")); });
    return timer;
}

// Title strip.

QPixmap DialogChrome::titleEndCap() {
    QPixmap p(32, 32);
    p.fill(Qt::black);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    // The left half of an ellipse twice as wide as the picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Teal);
    painter.drawEllipse(QRectF(0, 0, 64, 32));
    return p;
}

QPixmap DialogChrome::titleBar(int widthPixels, int heightPixels) {
    QPixmap p(std::max(1, widthPixels), std::max(1, heightPixels));
    p.fill(Teal);
    return p;
}

QPixmap DialogChrome::titleLettering(const QString& text, int widthPixels, int heightPixels) {
    QPixmap p(std::max(1, widthPixels), std::max(1, heightPixels));
    p.fill(Qt::black);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(8, heightPixels - 6));
    painter.setFont(font);
    painter.setPen(Orange);
    // Squeezed where the face is wider than the space the title has.
    const QString title = text.toUpper();
    const double natural = QFontMetricsF(font).horizontalAdvance(title);
    const double squeeze = natural > widthPixels ? widthPixels / natural : 1.0;
    painter.scale(squeeze, 1.0);
    painter.drawText(QRectF(0, 0, natural + 1, heightPixels), Qt::AlignLeft | Qt::AlignVCenter, title);
    return p;
}

void DialogChrome::greenOnBlack(QWidget* widget) { colourControl(widget, QColor(0, 255, 0), Qt::black); }

void DialogChrome::colourControl(QWidget* widget, const QColor& text, const QColor& back) {
    QPalette p = widget->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, back);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

QFont DialogChrome::sizeAndFonts(QWidget* dialog, double widthTwips, double heightTwips) {
    platform::twips::Move(dialog, 0, 0, widthTwips, heightTwips);
    dialog->setFixedSize(dialog->size());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSizeF(8.25);
    windowFont.setBold(true);
    dialog->setFont(windowFont);
    QFont controlFont = windowFont;
    controlFont.setBold(false);
    return controlFont;
}

void DialogChrome::titlePictures(platform::PictureButton* cap, platform::PictureButton* lettering,
                                 platform::PictureButton* bar, const QString& text) {
    cap->setPicture(std::make_shared<const QPixmap>(titleEndCap()));
    lettering->setPicture(
        std::make_shared<const QPixmap>(titleLettering(text, lettering->width(), lettering->height())));
    bar->setPicture(std::make_shared<const QPixmap>(titleBar(bar->width(), bar->height())));
}

void DialogChrome::slideOut(std::initializer_list<platform::PictureButton*> buttons, double rightEnd,
                            double downEnd) {
    const double step = buttonStep();
    if (!animationsOn())
        return;
    platform::random::seedFromClock();
    const int variant = static_cast<int>(platform::random::next() * 2 + 1);
    for (platform::PictureButton* b : buttons) {
        if (!dialog_->isLoaded())
            return;
        if (variant == 1)
            slideAway(b, Axis::Left, rightEnd, step);
        else
            slideAway(b, Axis::Top, downEnd, step / 2);
    }
}
