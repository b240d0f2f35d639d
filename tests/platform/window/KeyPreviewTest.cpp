#include "platform/window/KeyPreview.h"

#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Keys sent to the window object take the path of a real key: the window
// stage first, then the focused control and its parents. Keys sent to a
// widget skip the window stage, where a guard once ate every Alt command.
class KeyPreviewTest : public TolvendiTest {
protected:
    void SetUp() override {
        TolvendiTest::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new QLineEdit(window.get());
        layout->addWidget(box);
        // The modifier keys' own presses are left out.
        platform::installKeyPreview(window.get(), [this](int& code, int& shift) {
            if (code < 16 || code > 18)
                seen.emplace_back(code, shift);
        });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), WaitMs));
        box->setFocus();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QTest::sendKeyEvent(QTest::Press, window->windowHandle(), key, text, modifiers);
        QTest::sendKeyEvent(QTest::Release, window->windowHandle(), key, text, modifiers);
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* box = nullptr;
    std::vector<std::pair<int, int>> seen;
};

TEST_F(KeyPreviewTest, AltLetterThroughTheWindowReachesThePreviewAndTypesNothing) {
    press(Qt::Key_S, Qt::AltModifier, QStringLiteral("s"));
    press(Qt::Key_Y, Qt::AltModifier, QStringLiteral("y"));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{83, 4}, {89, 4}}));
    EXPECT_EQ(box->text(), QString());
}

TEST_F(KeyPreviewTest, PlainAndAltGrKeysThroughTheWindowType) {
    press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    EXPECT_EQ(box->text(), QStringLiteral("a@"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(65, 0));
}

}  // namespace
