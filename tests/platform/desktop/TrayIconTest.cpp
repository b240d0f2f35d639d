#include "platform/desktop/TrayIcon.h"

#include "platform/window/MessageBox.h"
#include "support/TestSupport.h"

#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using platform::TrayIcon;

namespace {

class TrayIconTest : public TolvendiTest {
protected:
    TrayIconTest() {
        TrayIcon::fakeAvailability(true);
        TrayIcon::fakeDesktopMenus(false);
        QPixmap picture(16, 16);
        picture.fill(Qt::darkCyan);
        icon = QIcon(picture);
    }
    ~TrayIconTest() override {
        TrayIcon::fakeAvailability(std::nullopt);
        TrayIcon::fakeDesktopMenus(std::nullopt);
    }

    QList<int> messagesFor(TrayIcon& tray, std::initializer_list<QSystemTrayIcon::ActivationReason> reasons) {
        QSignalSpy spy(&tray, &TrayIcon::Message);
        for (auto reason : reasons)
            tray.simulateActivation(reason);
        QList<int> codes;
        for (const QList<QVariant>& call : spy)
            codes << call.at(0).toInt();
        return codes;
    }

    QIcon icon;
    TrayIcon tray;
};

TEST_F(TrayIconTest, WithoutATrayNothingIsShown) {
    TrayIcon::fakeAvailability(false);
    EXPECT_FALSE(TrayIcon::available());
    EXPECT_FALSE(tray.add(icon, QStringLiteral("Tolvendi")));
    EXPECT_FALSE(tray.isShown());
    EXPECT_TRUE(messagesFor(tray, {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}).isEmpty());
}

TEST_F(TrayIconTest, ShownFromAddUntilRemove) {
    EXPECT_FALSE(tray.isShown());
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    EXPECT_TRUE(tray.isShown());
    EXPECT_EQ(tray.tip(), QStringLiteral("Tolvendi"));
    tray.remove();
    EXPECT_FALSE(tray.isShown());
    tray.remove();   // the exit paths may remove it twice
    EXPECT_FALSE(tray.isShown());
}

TEST_F(TrayIconTest, ActivationsArriveAsTheWindowsMouseMessages) {
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        QList<int> codes;
    } cases[] = {
        {QSystemTrayIcon::Trigger, {514}},
        {QSystemTrayIcon::Context, {517}},
        {QSystemTrayIcon::DoubleClick, {515}},
        {QSystemTrayIcon::MiddleClick, {520}},
        {QSystemTrayIcon::Unknown, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messagesFor(tray, {c.reason}), c.codes) << int(c.reason);
    // A double click brings two triggers and the double click between them:
    // the window comes back once for each release.
    EXPECT_EQ(messagesFor(tray, {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Trigger}),
              (QList<int>{514, 515, 514}));
}

TEST_F(TrayIconTest, ARemovedIconDeliversNothing) {
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    tray.remove();
    EXPECT_TRUE(messagesFor(tray, {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}).isEmpty());
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    EXPECT_EQ(messagesFor(tray, {QSystemTrayIcon::Trigger}), QList<int>{514});
}

TEST_F(TrayIconTest, MenuGoesToTheDesktopOnlyWhereItDrawsMenus) {
    QMenu menu;
    const auto systemIcon = [&] { return tray.findChild<QSystemTrayIcon*>(); };

    // The owner shows the menu itself on the right button's release.
    tray.setMenu(&menu);
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    ASSERT_NE(systemIcon(), nullptr);
    EXPECT_FALSE(tray.menuDrawnByDesktop());
    EXPECT_EQ(systemIcon()->contextMenu(), nullptr);
    EXPECT_EQ(messagesFor(tray, {QSystemTrayIcon::Context}), QList<int>{517});

    // The desktop draws it: no second menu from the owner; the left click stays.
    TrayIcon::fakeDesktopMenus(true);
    tray.setMenu(&menu);
    EXPECT_EQ(systemIcon()->contextMenu(), &menu);
    EXPECT_EQ(messagesFor(tray, {QSystemTrayIcon::Context, QSystemTrayIcon::Trigger}), QList<int>{514});
}

TEST_F(TrayIconTest, MenuSetBeforeTheIconIsAddedReachesIt) {
    TrayIcon::fakeDesktopMenus(true);
    QMenu menu;
    tray.setMenu(&menu);
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    EXPECT_EQ(tray.findChild<QSystemTrayIcon*>()->contextMenu(), &menu);
}

// Stands in for the window Qt draws the icon in on an X11 tray; it is known
// by its class name. Qt's own reports a click at the press.
class QSystemTrayIconSys : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    int pressesSeen = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++pressesSeen; }
};

// A click on the icon acts at the release: the press alone does nothing.
TEST_F(TrayIconTest, AClickOnTheIconActsAtTheRelease) {
    ASSERT_TRUE(tray.add(icon, QStringLiteral("Tolvendi")));
    QSystemTrayIconSys iconWindow;
    iconWindow.resize(22, 22);
    QSignalSpy spy(&tray, &TrayIcon::Message);
    const QPoint middle(11, 11);
    for (const auto& [button, code] : {std::pair{Qt::LeftButton, TrayIcon::LeftButtonUp},
                                       std::pair{Qt::RightButton, TrayIcon::RightButtonUp},
                                       std::pair{Qt::MiddleButton, TrayIcon::MiddleButtonUp}}) {
        spy.clear();
        QTest::mousePress(&iconWindow, button, {}, middle);
        EXPECT_TRUE(spy.isEmpty()) << button;
        QTest::mouseRelease(&iconWindow, button, {}, middle);
        ASSERT_EQ(spy.size(), 1) << button;
        EXPECT_EQ(spy.first().at(0).toInt(), code);
    }
    EXPECT_EQ(iconWindow.pressesSeen, 0) << "the press never reports a click of its own";
}

}  // namespace

#include "TrayIconTest.moc"

// The tray icon's window is a window of the program that the desktop does
// not manage; a box asked for while no window has the keys would open over
// the tray, far from the dialog that asked.
TEST(AskingWindow, NeverTheTrayIconsWindow) {
    QWidget trayWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayWindow.setGeometry(1900, 1060, 22, 22);
    trayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayWindow, WaitMs));
    EXPECT_EQ(platform::askingWindow(), nullptr);

    QWidget dialog(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    dialog.setGeometry(500, 300, 300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, WaitMs));
    trayWindow.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::askingWindow(), &dialog);
}
