#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Pictures.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QScreen>
#include <QTest>

#include <functional>
#include <vector>

namespace twips = platform::twips;
namespace pictures = shell::pictures;

namespace {

// What the window's backing store holds, which is what the user sees; a
// fresh render of a widget would hide a part the screen has lost.
QImage onScreen(QWidget& window) {
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage rendered(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage regionOf(const QImage& screen, QWidget* w) {
    return screen.copy(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
}

}  // namespace

// The painted window after the screen changes, with animations on, in a
// window of a usual screen's size.
class ScreenPaint : public TolvendiTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();

    ScreenPaint() {
        resetDocument(s, scratch());
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
        s.Image1->setPicture(pictures::ImageMini().ListImages(1));
        s.showNormal();
        twips::Move(&s, 0, 0, 1920 * 15, 1080 * 15);
        QTest::qWait(20);
    }

    ~ScreenPaint() override {
        boxes.answer(platform::mb::No);
        if (!s.Text2->isHidden())
            s.LabelClose_Click();
        s.hide();
    }

    void expectTitleRowShown(const char* after) {
        const QImage screen = onScreen(s);
        for (QWidget* w : std::initializer_list<QWidget*>{s.Image1, s.Image3, s.Label12222})
            EXPECT_EQ(regionOf(screen, w), rendered(w)) << after << ": " << qPrintable(w->objectName());
    }
};

TEST_F(ScreenPaint, TheTitleRowStaysAfterEveryScreenChange) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"open panel and cancel", [&] { s.LabelOpen_Click(); s.Command2_Click(); }},
        {"help page up", [&] { s.Label3_Click(); }},
        {"help page closed", [&] { s.InfoClose_Click(); }},
        {"new", [&] { s.LabelNew_Click(); }},
        {"save-as panel", [&] { s.LabelSave_Click(); }},
        {"save-as cancelled", [&] { s.Command4_Click(); }},
        {"close", [&] { s.LabelClose_Click(); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        expectTitleRowShown(name);
    }
}

TEST_F(ScreenPaint, TheFrameShowsItsCornerPiece) {
    s.LabelNew_Click();
    ASSERT_FALSE(s.DorviBorder->isHidden());
    const QImage corner = regionOf(onScreen(s), s.DorviBorder);
    EXPECT_TRUE(holdsColour(corner, QColor(123, 0, 123)));
}
