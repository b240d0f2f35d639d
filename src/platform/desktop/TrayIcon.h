#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <optional>

class QMenu;

namespace platform {

// The notification-area icon. Mouse events on it reach the owner through
// `Message` as Windows' mouse message numbers, decoded only from the
// icon's own activations, never from mouse moves over a window.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    static constexpr int LeftButtonUp = 514;
    static constexpr int LeftDoubleClick = 515;
    static constexpr int RightButtonUp = 517;
    static constexpr int MiddleButtonUp = 520;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a notification area at all.
    static bool available();

    // Shows the icon; false when the desktop has no tray. Adding again only
    // updates the picture and tip.
    bool add(const QIcon& icon, const QString& tip);
    void remove();
    bool isShown() const { return shown_; }
    QString tip() const;
    QIcon icon() const;

    // Where the desktop draws tray menus itself the menu becomes the icon's
    // own menu and a right click delivers no message; elsewhere the owner
    // shows the menu on `RightButtonUp`. The menu stays the caller's.
    void setMenu(QMenu* menu);
    bool menuDrawnByDesktop() const;

    // Tests: fake the desktop (nullopt asks the real one again) and the
    // icon's activations.
    static void fakeAvailability(std::optional<bool> available);
    static void fakeDesktopMenus(std::optional<bool> desktopDrawsMenus);
    void simulateActivation(QSystemTrayIcon::ActivationReason reason);

signals:
    void Message(int code);

protected:
    // Clicks on Qt's own icon window on an X11 tray act at the release.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver(QSystemTrayIcon::ActivationReason reason);
    void applyMenu();

    QSystemTrayIcon* icon_ = nullptr;
    QPointer<QMenu> menu_;
    bool shown_ = false;
    Qt::MouseButton pressed_ = Qt::NoButton;
};

}  // namespace platform
