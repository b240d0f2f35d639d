#include "services/WindowDrag.h"

#include "platform/system/Failure.h"
#include "platform/window/Twips.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace twips = platform::twips;

namespace {

constexpr int LeftAlone = 1;

bool desktopPlacesWindows() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void refuseWhenNotNormal(const QWidget* window) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        platform::raise(platform::error::CannotMaximised);
}

}  // namespace

WindowDrag::WindowDrag(QWidget* window) : window_(window) {}

void WindowDrag::grab(int button, double x, double y) {
    if (button != LeftAlone)
        return;
    GrabX = static_cast<float>(x);
    GrabY = static_cast<float>(y);
    systemMoveStarted_ = false;
}

void WindowDrag::drag(int button, double x, double y) {
    if (button != LeftAlone)
        return;
    if (desktopPlacesWindows()) {
        if (!systemMoveStarted_ && window_->windowHandle())
            systemMoveStarted_ = window_->windowHandle()->startSystemMove();
        return;
    }
    platform::runStep([&] {
        refuseWhenNotNormal(window_);
        twips::setLeft(window_, static_cast<float>(twips::Left(window_) + (x - GrabX)));
    });
    platform::runStep([&] {
        refuseWhenNotNormal(window_);
        twips::setTop(window_, static_cast<float>(twips::Top(window_) + (y - GrabY)));
    });
}
