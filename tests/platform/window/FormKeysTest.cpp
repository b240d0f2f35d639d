#include "platform/window/Form.h"
#include "platform/window/KeyPreview.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window whose only control that takes keys is a text box.
class BoxForm : public platform::Form {
public:
    BoxForm() {
        resize(200, 100);
        box = new QLineEdit(this);
        box->move(10, 10);
        platform::installKeyPreview(this, [this](int& code, int&) {
            if (code >= 'A' && code <= 'Z')
                seen.push_back(code);
        });
    }
    QLineEdit* box;
    std::vector<int> seen;
};

// A hidden control never holds the keyboard: keys go to the window, where
// only its key preview sees them, until a control is given the focus again.
class FormKeys : public TolvendiTest {
protected:
    void SetUp() override {
        TolvendiTest::SetUp();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form, WaitMs));
        form.box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), form.box);
    }
    void TearDown() override {
        form.hide();
        TolvendiTest::TearDown();
    }

    void typeThroughTheWindow(const QString& text) {
        for (QChar c : text) {
            const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, form.windowHandle(), key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, form.windowHandle(), key, QString(c), Qt::NoModifier);
        }
    }

    BoxForm form;
};

TEST_F(FormKeys, AHiddenControlHandsTheKeysToItsWindow) {
    typeThroughTheWindow(QStringLiteral("ab"));
    ASSERT_EQ(form.box->text(), QStringLiteral("ab"));

    form.box->hide();
    EXPECT_EQ(QApplication::focusWidget(), &form);
    typeThroughTheWindow(QStringLiteral("cd"));
    EXPECT_EQ(form.box->text(), QStringLiteral("ab"));
    EXPECT_EQ(form.seen, (std::vector<int>{'A', 'B', 'C', 'D'}));

    // A focus call on the hidden control does not hand them back.
    form.box->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &form);
    typeThroughTheWindow(QStringLiteral("e"));
    EXPECT_EQ(form.box->text(), QStringLiteral("ab"));

    // Shown and focused again, it types.
    form.box->show();
    form.box->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), form.box);
    typeThroughTheWindow(QStringLiteral("f"));
    EXPECT_EQ(form.box->text(), QStringLiteral("abf"));
}

// Qt clears the focus of a control that is disabled, alone or with its
// window behind a dialog, and gives it no focus back when enabled.
TEST_F(FormKeys, AControlEnabledAgainGetsBackTheKeysNoOtherTook) {
    form.setEnabled(false);
    form.setEnabled(true);
    form.SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), form.box);

    form.box->setEnabled(false);
    EXPECT_NE(QApplication::focusWidget(), form.box);
    form.box->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), form.box);
    typeThroughTheWindow(QStringLiteral("a"));
    EXPECT_EQ(form.box->text(), QStringLiteral("a"));

    // Another control that took the keys meanwhile keeps them.
    auto* other = new QLineEdit(&form);
    other->show();
    form.box->setEnabled(false);
    other->setFocus();
    form.box->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), other);
}

// The desktop may activate a window disabled behind a dialog (a click on it,
// a restore through it): it passes the activation on to the window it waits
// for, the last active one that can take it, whose control has the keys.
// A window disabled behind a dialog it waits for takes none of its own
// input, the desktop's close request included; enabled, it is asked to unload.
TEST_F(FormKeys, ADisabledWindowRefusesTheDesktopsClose) {
    class Counted : public BoxForm {
    public:
        int unloads = 0;

    protected:
        void Form_Unload(int& cancel) override {
            ++unloads;
            cancel = 1;
        }
    } window;
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitMs));
    // The path of the desktop's request: the native window is asked to close.
    const auto desktopCloses = [&] { window.windowHandle()->close(); };
    window.setEnabled(false);
    desktopCloses();
    EXPECT_EQ(window.unloads, 0);
    EXPECT_TRUE(window.isVisible());
    window.setEnabled(true);
    desktopCloses();
    EXPECT_EQ(window.unloads, 1);
    window.hide();
}

TEST_F(FormKeys, ADisabledWindowPassesTheActivationOnToTheWindowItWaitsFor) {
    BoxForm dialog;
    BoxForm inner;
    const auto activeAfterActivating = [](QWidget* window, QWidget* expected) {
        window->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == expected; }, WaitMs);
    };
    for (BoxForm* front : {&dialog, &inner}) {
        front->show();
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front, WaitMs));
        front->box->setFocus();
    }
    form.setEnabled(false);
    dialog.setEnabled(false);

    EXPECT_TRUE(activeAfterActivating(&form, &inner));
    EXPECT_TRUE(activeAfterActivating(&dialog, &inner));
    EXPECT_EQ(QApplication::focusWidget(), inner.box);

    // With the inner dialog gone, the activation goes to the one behind it.
    inner.hide();
    dialog.setEnabled(true);
    EXPECT_TRUE(activeAfterActivating(&form, &dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.box);

    // Enabled again, the window keeps it.
    form.setEnabled(true);
    EXPECT_TRUE(activeAfterActivating(&form, &form));
    EXPECT_EQ(QApplication::focusWidget(), form.box);
}

// The desktop owns a window by the window it blocks, from every showing on:
// Qt makes the window afresh when a window flag changes (a dialog stepping
// down from on top for a box) and forgets the owner then.
TEST_F(FormKeys, AWindowIsOwnedOnTheDesktopByTheWindowItBlocks) {
    BoxForm dialog;
    const auto owner = [&] { return dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr; };
    dialog.show();
    EXPECT_EQ(owner(), nullptr);
    dialog.hide();

    dialog.setOwner(&form);
    const std::vector<std::pair<const char*, std::function<void()>>> showings = {
        {"shown", [&] { dialog.show(); }},
        {"put on top while shown", [&] { dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true); dialog.show(); }},
        {"stepped down while shown", [&] { dialog.setWindowFlag(Qt::WindowStaysOnTopHint, false); dialog.show(); }},
        {"hidden and shown again", [&] { dialog.hide(); dialog.show(); }},
    };
    for (const auto& [what, showing] : showings) {
        showing();
        EXPECT_TRUE(dialog.isVisible()) << what;
        EXPECT_EQ(owner(), form.windowHandle()) << what;
    }

    // Over a window not shown (the main window in the tray) it stands alone.
    dialog.hide();
    form.hide();
    dialog.show();
    EXPECT_EQ(owner(), nullptr);
    dialog.hide();
}

// Every stack of windows, each blocking the one behind it (disabled), some
// of them minimised, and a window of the program that blocks none, active
// last: whichever disabled window the desktop activates, the front window of
// the stack comes back where it was minimised, with every window between the
// two, and takes the activation.
TEST_F(FormKeys, ADisabledWindowRestoresTheMinimisedWindowItWaitsForAndHandsItTheActivation) {
    BoxForm bystander;
    // Qt tells a window it is active some time after the desktop did.
    const auto activeAfterAll = [](QWidget* window) {
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, WaitMs);
    };
    for (int depth = 1; depth <= 3; ++depth)
        for (int minimised = 0; minimised < (1 << depth); ++minimised)
            for (int activated = 0; activated < depth; ++activated) {
                // The desktop activates only a window it shows.
                if (activated > 0 && (minimised & (1 << (activated - 1))))
                    continue;
                const QString what = QStringLiteral("depth %1, minimised %2, activated %3")
                                         .arg(depth).arg(minimised).arg(activated);
                SCOPED_TRACE(qPrintable(what));
                std::vector<std::unique_ptr<BoxForm>> dialogs;
                std::vector<QWidget*> stack{&form};
                for (int k = 0; k < depth; ++k) {
                    dialogs.push_back(std::make_unique<BoxForm>());
                    dialogs.back()->setOwner(stack.back());
                    stack.back()->setEnabled(false);
                    stack.push_back(dialogs.back().get());
                    stack.back()->show();
                    stack.back()->activateWindow();
                    ASSERT_TRUE(activeAfterAll(stack.back()));
                }
                bystander.show();
                bystander.activateWindow();
                ASSERT_TRUE(activeAfterAll(&bystander));
                for (int k = 0; k < depth; ++k)
                    if (minimised & (1 << k))
                        dialogs[size_t(k)]->setWindowState(Qt::WindowMinimized);

                stack[size_t(activated)]->activateWindow();
                // The first case that misses ends the test: each waits out its limit.
                ASSERT_TRUE(activeAfterAll(stack.back()));
                for (size_t k = size_t(activated); k < stack.size(); ++k)
                    EXPECT_FALSE(stack[k]->isMinimized()) << k;
                EXPECT_EQ(QApplication::focusWidget(), dialogs.back()->box);

                bystander.hide();
                dialogs.clear();
                form.setEnabled(true);
            }
}

}  // namespace
