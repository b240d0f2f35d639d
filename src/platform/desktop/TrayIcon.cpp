#include "platform/desktop/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace platform {
namespace {

std::optional<bool> fakedAvailability;
std::optional<bool> fakedDesktopMenus;

// Qt hands the tray to the desktop over the status-notifier protocol when a
// host is registered; that host draws the menu it is given. Asked once, at
// start-up, as Qt asks it, and never for long.
bool statusNotifierHostRegistered() {
    static const bool registered = [] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }();
    return registered;
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available() {
    return fakedAvailability ? *fakedAvailability : QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::add(const QIcon& icon, const QString& tip) {
    if (!available())
        return false;
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::deliver);
        qApp->installEventFilter(this);
    }
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    applyMenu();
    icon_->show();
    shown_ = true;
    return true;
}

void TrayIcon::remove() {
    // Hidden, not deleted: removal may come from a handler of its own activation.
    if (icon_)
        icon_->hide();
    shown_ = false;
}

QString TrayIcon::tip() const { return icon_ ? icon_->toolTip() : QString(); }

QIcon TrayIcon::icon() const { return icon_ ? icon_->icon() : QIcon(); }

void TrayIcon::setMenu(QMenu* menu) {
    menu_ = menu;
    applyMenu();
}

bool TrayIcon::menuDrawnByDesktop() const {
    return fakedDesktopMenus ? *fakedDesktopMenus : statusNotifierHostRegistered();
}

void TrayIcon::fakeAvailability(std::optional<bool> available) { fakedAvailability = available; }

void TrayIcon::fakeDesktopMenus(std::optional<bool> desktopDrawsMenus) { fakedDesktopMenus = desktopDrawsMenus; }

void TrayIcon::simulateActivation(QSystemTrayIcon::ActivationReason reason) { deliver(reason); }

// On an X11 tray Qt draws the icon in a window of its own and reports a
// click at the press; the tray's messages come at the release. The press is
// kept from that window and the release of the same button delivers the
// click; a double click's second press still reports the double click.
bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->inherits("QSystemTrayIconSys"))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed_ = static_cast<QMouseEvent*>(event)->button();
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = std::exchange(pressed_, Qt::NoButton);
        if (button != release->button())
            return true;
        if (button == Qt::LeftButton)
            deliver(QSystemTrayIcon::Trigger);
        else if (button == Qt::RightButton)
            deliver(QSystemTrayIcon::Context);
        else if (button == Qt::MiddleButton)
            deliver(QSystemTrayIcon::MiddleClick);
        return true;
    }
    default:
        return false;
    }
}

void TrayIcon::applyMenu() {
    if (icon_)
        icon_->setContextMenu(menu_ && menuDrawnByDesktop() ? menu_.data() : nullptr);
}

void TrayIcon::deliver(QSystemTrayIcon::ActivationReason reason) {
    // A late activation of an icon already removed has no window to reach.
    if (!shown_)
        return;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit Message(LeftButtonUp);
        break;
    case QSystemTrayIcon::DoubleClick:
        // The clicks of a double click arrive as triggers of their own.
        emit Message(LeftDoubleClick);
        break;
    case QSystemTrayIcon::Context:
        // A menu the desktop draws must not be joined by a second one.
        if (!(menu_ && menuDrawnByDesktop()))
            emit Message(RightButtonUp);
        break;
    case QSystemTrayIcon::MiddleClick:
        emit Message(MiddleButtonUp);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

}  // namespace platform
