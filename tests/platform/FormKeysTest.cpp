#include "platform/Form.h"
#include "platform/KeyPreview.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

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
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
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
TEST_F(FormKeys, ADisabledWindowPassesTheActivationOnToTheWindowItWaitsFor) {
    BoxForm dialog;
    BoxForm inner;
    const auto activeAfterActivating = [](QWidget* window, QWidget* expected) {
        window->activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == expected; });
    };
    for (BoxForm* front : {&dialog, &inner}) {
        front->show();
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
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

}  // namespace
