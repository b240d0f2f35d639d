#include "find/DialogChrome.h"

#include "platform/KeyPreview.h"

#include "platform/Controls.h"
#include "platform/Failure.h"
#include "platform/Form.h"
#include "platform/Keys.h"
#include "platform/NumberText.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"
#include "platform/Twips.h"
#include "shell/Funktionen.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace twips = platform::twips;
namespace keys = platform::keys;

namespace {

const QColor Teal(0, 128, 128);
const QColor Orange(255, 128, 0);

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
    : QObject(dialog), dialog_(dialog), strip_(strip) {
    dialog_->setAutoFillBackground(true);
    QPalette p = dialog_->palette();
    p.setColor(QPalette::Window, Qt::black);
    dialog_->setPalette(p);
}

void DialogChrome::addButton(platform::PictureButton* button, const platform::ImageList& list,
                             std::function<bool()> offline) {
    buttons_.push_back({button, &list, std::move(offline)});
}

const DialogChrome::Entry* DialogChrome::entryOf(const platform::PictureButton* button) const {
    for (const Entry& e : buttons_)
        if (e.button == button)
            return &e;
    return nullptr;
}

bool DialogChrome::isOffline(const platform::PictureButton* button) const {
    const Entry* e = entryOf(button);
    return e && e->offline && e->offline();
}

const platform::ImageList* DialogChrome::listOf(const platform::PictureButton* button) const {
    const Entry* e = entryOf(button);
    return e ? e->list : nullptr;
}

// ---- Steps ----------------------------------------------------------------

void DialogChrome::loadStep() {
    for (const Entry& e : buttons_) {
        e.button->setBackColor(Qt::black);
        e.button->setPicture(e.list->ListImages(1));
    }
}

void DialogChrome::hoverStep(platform::PictureButton* button,
                             std::initializer_list<platform::PictureButton*> others) {
    if (const Entry* e = entryOf(button)) {
        if (e->offline && e->offline()) {
            if (!button->shows(*e->list, 1))
                button->setPicture(e->list->ListImages(1));
        } else if (!button->shows(*e->list, 2) && !button->shows(*e->list, 3)) {
            button->setPicture(e->list->ListImages(2));
        }
    }
    for (platform::PictureButton* other : others)
        if (const Entry* e = entryOf(other))
            other->setPicture(e->list->ListImages(1));
}

void DialogChrome::pressStep(platform::PictureButton* button,
                             std::initializer_list<platform::PictureButton*> others) {
    if (const Entry* e = entryOf(button); e && !(e->offline && e->offline()))
        button->setPicture(e->list->ListImages(3));
    for (platform::PictureButton* other : others)
        if (const Entry* e = entryOf(other))
            other->setPicture(e->list->ListImages(1));
}

void DialogChrome::releaseStep(platform::PictureButton* button) {
    if (const Entry* e = entryOf(button))
        button->setPicture(e->list->ListImages(1));
}

void DialogChrome::resetStep() {
    for (const Entry& e : buttons_)
        e.button->setPicture(e.list->ListImages(1));
}

void DialogChrome::grab(int button, double x, double y) {
    if (button != 1)
        return;
    GrabX = static_cast<float>(x);
    GrabY = static_cast<float>(y);
}

void DialogChrome::drag(int button, double x, double y) {
    if (button != 1)
        return;
    // No clamping: the window may go partly or wholly off the screen.
    twips::setLeft(dialog_, static_cast<float>(twips::Left(dialog_) + (x - GrabX)));
    twips::setTop(dialog_, static_cast<float>(twips::Top(dialog_) + (y - GrabY)));
}

// ---- Wiring -----------------------------------------------------------------

void DialogChrome::wireButton(platform::PictureButton* button,
                              std::initializer_list<platform::PictureButton*> hoverResets,
                              std::initializer_list<platform::PictureButton*> pressResets) {
    const std::vector<platform::PictureButton*> onHover(hoverResets), onPress(pressResets);
    connect(button, &platform::PictureButton::MouseMove, this, [this, button, onHover](int, int, double, double) {
        hoverStep(button, {});
        for (platform::PictureButton* other : onHover)
            if (const Entry* e = entryOf(other))
                other->setPicture(e->list->ListImages(1));
    });
    connect(button, &platform::PictureButton::MouseDown, this, [this, button, onPress](int, int, double, double) {
        pressStep(button, {});
        for (platform::PictureButton* other : onPress)
            if (const Entry* e = entryOf(other))
                other->setPicture(e->list->ListImages(1));
    });
    connect(button, &platform::PictureButton::MouseUp, this,
            [this, button](int, int, double, double) { releaseStep(button); });
}

void DialogChrome::dragSurface(QWidget* surface, bool resets) {
    surfaces_.push_back({surface, true, resets});
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
}

void DialogChrome::resetSurface(QWidget* surface) {
    surfaces_.push_back({surface, false, true});
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
}

bool DialogChrome::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress)
        return false;
    auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                           [watched](const Surface& s) { return s.widget == watched; });
    if (it == surfaces_.end())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Over a child control the event is the child's (a move it passed on to
    // its parent included).
    if (QWidget* child = it->widget->childAt(mouse->position().toPoint()); child && child != it->widget)
        return false;
    const double x = mouse->position().x() * twips::PerPixel;
    const double y = mouse->position().y() * twips::PerPixel;
    if (event->type() == QEvent::MouseButtonPress) {
        if (it->drags)
            grab(keys::mouseButton(mouse->button()), x, y);
    } else {
        const bool drags = it->drags;
        if (it->resets)
            resetStep();
        if (drags)
            drag(keys::mouseButtons(mouse->buttons()), x, y);
    }
    return false;
}

// ---- Keys -----------------------------------------------------------------------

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

// ---- Slides ---------------------------------------------------------------------

bool DialogChrome::animationsOn() { return GeneralAniSettingOn(); }

double DialogChrome::buttonStep() {
    return ButAniStep(GetSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("10")));
}

void DialogChrome::repaintStrip() {
    if (strip_)
        strip_->repaint();
}

void DialogChrome::slideAway(platform::PictureButton* button, Axis axis, double end, double step) {
    if (step == 0)
        return;
    platform::runStep([&] {
        while (step > 0 ? coordinate(button, axis) < end : coordinate(button, axis) > end) {
            setCoordinate(button, axis, coordinate(button, axis) + step);
            repaintStrip();
            PauseAnimation(AnimationDelay);
        }
    });
}

void DialogChrome::slideTo(platform::PictureButton* button, Axis axis, double end, double step) {
    step = std::abs(step);
    if (step > 0) {
        platform::runStep([&] {
            while (coordinate(button, axis) != end) {
                const double at = coordinate(button, axis);
                setCoordinate(button, axis, at < end ? std::min(end, at + step) : std::max(end, at - step));
                repaintStrip();
                PauseAnimation(AnimationDelay);
            }
        });
    }
    platform::runStep([&] { setCoordinate(button, axis, end); });
}

// ---- Window -----------------------------------------------------------------------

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
    const bool shown = dialog_->isVisible();
    dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing a flag hides a shown window.
    if (shown)
        dialog_->show();
}

int DialogChrome::besideTopmost(const std::function<int()>& box) {
    const double left = twips::Left(dialog_);
    const double top = twips::Top(dialog_);
    setTopmost(false);
    const int answer = box();
    setTopmost(true);
    twips::setLeft(dialog_, left);
    twips::setTop(dialog_, top);
    return answer;
}

platform::Timer* DialogChrome::addCloseWaveTimer() {
    auto* timer = new platform::Timer(500, true, dialog_);
    connect(timer, &platform::Timer::Tick, this, [] { platform::sound::sendCommand(QStringLiteral("Close Wave")); });
    return timer;
}

// ---- Title strip ------------------------------------------------------------------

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
