#include "platform/window/EventPump.h"

#include "platform/files/WatchedCalls.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/KeyPreview.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "support/StuckCall.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <utility>
#include <vector>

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

namespace {

// Keys and clicks as the desktop hands them over.
void typeKey(QWindow* window, Qt::Key code, Qt::KeyboardModifiers held, const QString& text) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, code, held,
                                                                                            text);
}

void typeText(QWindow* window, const QString& text) {
    for (const QChar c : text)
        typeKey(window, Qt::Key(Qt::Key_A + (c.unicode() - u'a')), Qt::NoModifier, c);
}

void clickAt(QWindow* window, QPoint at) {
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// A window with an editor and a button, whose key preview runs a command on
// Alt+B, F5, Esc and Ctrl+S, as do the button and the window's shortcut
// Alt+N; each run notes what the editor held then and whether a box stood.
struct CommandWindow {
    QWidget window;
    QPlainTextEdit* editor = new QPlainTextEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Ende"), &window);
    // A command reached by the window's shortcuts (a menu's key, a
    // mnemonic), not its key preview.
    QShortcut* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_N), &window);
    QStringList ran;
    std::function<void()> command = [] {};
    bool inABox = false;

    CommandWindow() {
        button->setFocusPolicy(Qt::NoFocus);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(editor);
        column->addWidget(button);
        const auto run = [this] {
            ran << (inABox ? QStringLiteral("in der Meldung") : editor->toPlainText());
            command();
        };
        platform::installKeyPreview(&window, [run](int& code, int& shift) {
            if ((code == 'B' && shift == platform::keys::AltMask) || code == platform::keys::F1 + 4
                || code == platform::keys::Escape || (code == 'S' && shift == platform::keys::CtrlMask))
                run();
        });
        QObject::connect(button, &QPushButton::clicked, run);
        QObject::connect(shortcut, &QShortcut::activated, run);
        window.resize(300, 200);
    }
    bool shown() {
        window.show();
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        return QTest::qWaitForWindowExposed(&window);
    }
    QWindow* handle() const { return window.windowHandle(); }
    QPoint onTheButton() const { return button->mapTo(&window, button->rect().center()); }
};

// A box's own loop, modal as a message box's is: nothing held back acts
// there.
void aBoxStands(CommandWindow& w) {
    QDialog box;
    box.setModal(true);
    QTimer::singleShot(20, &box, &QDialog::accept);
    w.inABox = true;
    box.exec();
    w.inABox = false;
    // As the desktop gives the keys back to the window behind a box.
    QApplication::setActiveWindow(&w.window);
}

// Runs `command` from the event loop, as a key's handler does, and the loop
// on a while after it.
void fromTheLoop(const std::function<void()>& command) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        command();
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

}  // namespace

// Keys and a click typed while a command waits on a call that ends in its
// box: the typing before the first key or click that starts a command lands
// before the box; that key, and what was typed after it, act only once the
// command asking has returned, never inside it or its box's loop. At the
// start, before the program's loop runs, they act once it does.
TEST_F(EventPumpTest, ACommandHeldInAWaitActsOnceTheCommandAskingHasEnded) {
    struct Command {
        const char* name;
        std::function<void(CommandWindow&)> press;
    };
    const std::vector<Command> commands = {
        {"Alt+B", [](CommandWindow& w) { typeKey(w.handle(), Qt::Key_B, Qt::AltModifier, QStringLiteral("b")); }},
        {"F5", [](CommandWindow& w) { typeKey(w.handle(), Qt::Key_F5, Qt::NoModifier, {}); }},
        {"Esc", [](CommandWindow& w) { typeKey(w.handle(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); }},
        {"Strg+S",
         [](CommandWindow& w) { typeKey(w.handle(), Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13")); }},
        {"ein Klick", [](CommandWindow& w) { clickAt(w.handle(), w.onTheButton()); }},
        {"Alt+N, ein Kürzel",
         [](CommandWindow& w) { typeKey(w.handle(), Qt::Key_N, Qt::AltModifier, QStringLiteral("n")); }},
    };
    for (const bool atTheStart : {false, true}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.name) + (atTheStart ? ", beim Start" : ""));
            CommandWindow w;
            ASSERT_TRUE(w.shown());
            boxes.clear();
            boxes.onShow([&](const platform::ShownBox&) {
                atTheBox = w.editor->toPlainText();
                aBoxStands(w);
            });
            const auto asking = [&] {
                inAWait([&] {
                    typeText(w.handle(), QStringLiteral("ab"));
                    command.press(w);
                    typeText(w.handle(), QStringLiteral("c"));
                });
                platform::MsgBox(QStringLiteral("Fehler"), platform::mb::Critical);
                EXPECT_EQ(w.ran, QStringList());
            };
            if (atTheStart) {
                asking();
                afterTheWait();
                EXPECT_EQ(w.ran, QStringList());
                fromTheLoop([] {});
            } else {
                fromTheLoop(asking);
            }
            EXPECT_EQ(boxes.prompts(), QStringList{"Fehler"});
            EXPECT_EQ(atTheBox, QStringLiteral("ab"));
            EXPECT_EQ(w.ran, QStringList{"ab"});
            EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("abc"));
            boxes.onShow({});
        }
    }
}

// A command held back that asks in turn: the typing held behind it lands
// before its box, the next command held behind that acts after it, and
// nothing is lost or doubled.
TEST_F(EventPumpTest, InputHeldBehindACommandThatAsksSortsBeforeItsBox) {
    CommandWindow w;
    ASSERT_TRUE(w.shown());
    boxes.clear();
    QStringList atTheBoxes;
    boxes.onShow([&](const platform::ShownBox&) {
        atTheBoxes << w.editor->toPlainText();
        aBoxStands(w);
    });
    int asked = 0;
    w.command = [&] {
        if (asked++ == 0)
            platform::MsgBox(QStringLiteral("Frage"), platform::mb::YesNo);
    };
    fromTheLoop([&] {
        inAWait([&] {
            typeText(w.handle(), QStringLiteral("a"));
            typeKey(w.handle(), Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
            typeText(w.handle(), QStringLiteral("x"));
            typeKey(w.handle(), Qt::Key_F5, Qt::NoModifier, {});
            typeText(w.handle(), QStringLiteral("y"));
        });
        platform::MsgBox(QStringLiteral("Fehler"), platform::mb::Critical);
    });
    EXPECT_EQ(boxes.prompts(), (QStringList{"Fehler", "Frage"}));
    EXPECT_EQ(atTheBoxes, (QStringList{"a", "ax"}));
    EXPECT_EQ(w.ran, (QStringList{"a", "ax"}));
    EXPECT_EQ(w.editor->toPlainText(), QStringLiteral("axy"));
    boxes.onShow({});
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
