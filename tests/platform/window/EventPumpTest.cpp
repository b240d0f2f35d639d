#include "platform/window/EventPump.h"

#include "platform/files/WatchedCalls.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/MessageBox.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <utility>

namespace events = platform::events;

namespace {

// Runs `work` inside a wait's paint step, as a watched call's wait does.
void inAWait(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    events::keepPainted();
}

// The event loop after the wait, as the program returns to it.
void afterTheWait() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(5);
}

}  // namespace

class EventPumpTest : public TolvendiTest {
protected:
    // An editor that has the keys; what it holds when a box shows is kept.
    bool showWithTheKeys(QPlainTextEdit& editor) {
        editor.resize(300, 200);
        editor.show();
        QApplication::setActiveWindow(&editor);
        editor.setFocus();
        const bool exposed = QTest::qWaitForWindowExposed(&editor);
        boxes.clear();
        atTheBox = QStringLiteral("keine Meldung");
        boxes.onShow([this, &editor](const platform::ShownBox&) { atTheBox = editor.toPlainText(); });
        return exposed;
    }

    QString atTheBox;
};

TEST_F(EventPumpTest, WorkThatArrivesInAWaitRunsAfterItInOrder) {
    QStringList ran;
    bool waited = false;
    inAWait([&] {
        waited = events::waiting();
        events::whenIdle([&] { ran << "eins"; });
        events::whenIdle([&] { ran << "zwei"; });
        ran << "in der Wartezeit";
    });
    EXPECT_TRUE(waited);
    EXPECT_FALSE(events::waiting());
    EXPECT_EQ(ran, QStringList{"in der Wartezeit"});
    // Queued behind what came first, though no wait is under way now.
    events::whenIdle([&] { ran << "drei"; });
    afterTheWait();
    EXPECT_EQ(ran, (QStringList{"in der Wartezeit", "eins", "zwei", "drei"}));

    events::whenIdle([&] { ran << "sofort"; });
    EXPECT_EQ(ran.last(), QStringLiteral("sofort"));
}

// The desktop's close waits for the wait's end; a close the program sends
// itself (a box's button, Esc) goes through, or the box could never close.
TEST_F(EventPumpTest, TheDesktopsCloseWaitsAndTheProgramsOwnGoesThrough) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    QDialog box(&window);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    inAWait([&] {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window.windowHandle());
        box.reject();
    });
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(window.isVisible());
    afterTheWait();
    EXPECT_FALSE(window.isVisible());
}

// A box never opens inside a wait: a message shows once it is over, and a
// question, which only a command asks, is refused there.
TEST_F(EventPumpTest, ABoxAskedInAWaitShowsAfterIt) {
    int message = 0;
    int question = 0;
    QString typed = QStringLiteral("nicht gefragt");
    inAWait([&] {
        message = platform::MsgBox(QStringLiteral("Nachricht"), platform::mb::Exclamation);
        question = platform::MsgBox(QStringLiteral("Frage"), platform::mb::YesNoCancel | platform::mb::Question);
        typed = platform::InputBox(QStringLiteral("Eingabe"), {}, QStringLiteral("vorgabe"));
    });
    EXPECT_EQ(message, platform::mb::OK);
    EXPECT_EQ(question, platform::mb::Cancel);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
    afterTheWait();
    EXPECT_EQ(boxes.prompts(), QStringList{"Nachricht"});
}

// Keys typed while a call waits are held; when the wait ends in a box,
// they act where they were typed first, and the box shows after them:
// held, "abc" would be lost in the box and a Return would close it unread.
// A box queued in the wait and one shown right after it alike.
TEST_F(EventPumpTest, KeysHeldInAWaitActBeforeTheBoxItEndsIn) {
    for (const bool queued : {true, false}) {
        SCOPED_TRACE(queued ? "in der Wartezeit gemeldet" : "nach der Wartezeit gemeldet");
        QPlainTextEdit editor;
        ASSERT_TRUE(showWithTheKeys(editor));

        inAWait([&] {
            for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_B, "b"}, {Qt::Key_C, "c"},
                                            {Qt::Key_Return, "\r"}}) {
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                        editor.windowHandle(), type, key, Qt::NoModifier, QString::fromLatin1(text));
            }
            if (queued)
                platform::MsgBox(QStringLiteral("Fehler"), platform::mb::Critical);
        });
        EXPECT_TRUE(editor.toPlainText().isEmpty());
        if (!queued)
            platform::MsgBox(QStringLiteral("Fehler"), platform::mb::Critical);
        afterTheWait();
        EXPECT_EQ(boxes.prompts(), QStringList{"Fehler"});
        EXPECT_EQ(atTheBox, QStringLiteral("abc\n"));
        EXPECT_EQ(editor.toPlainText(), QStringLiteral("abc\n"));
        boxes.onShow({});
    }
}

// Once the program has gone back to its loop after a wait, input that
// comes later is new: a box then takes it as a modal box does, and a key
// for the window behind does not act before the box (a second click on a
// command would run that command inside the one asking).
TEST_F(EventPumpTest, InputAfterTheLoopWentIdleWaitsForTheBox) {
    QPlainTextEdit editor;
    ASSERT_TRUE(showWithTheKeys(editor));
    inAWait([] {});
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            editor.windowHandle(), type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    platform::MsgBox(QStringLiteral("Frage"), platform::mb::YesNo);
    EXPECT_EQ(boxes.prompts(), QStringList{"Frage"});
    EXPECT_EQ(atTheBox, QString());
    boxes.onShow({});
}

// A setting changed just before a file call waits is written once the wait
// is over: the write's looks at the settings folder are watched calls of
// their own, which inside the wait would add their bound to its own.
TEST_F(EventPumpTest, ASettingChangedBeforeAWaitIsWrittenAfterIt) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("7"));
    const int nested = platform::watched::nestedWaits();
    int looks = 0;
    stuck::stopAt("read");
    platform::watched::setWhileWaiting([&] {
        events::keepPainted();
        if (++looks == 3)
            stuck::answer();
    });
    platform::watched::call({}, "read", [] { return 0; });
    platform::watched::setWhileWaiting({});
    stuck::reset();
    EXPECT_GE(looks, 3);
    EXPECT_EQ(platform::watched::nestedWaits(), nested);
    afterTheWait();
    platform::settings::flush();
    EXPECT_TRUE(readFile(platform::settings::filePath()).contains("ButAni=7"));
}
