#include "find/FindFixture.h"

#include "services/DialogChrome.h"
#include "find/frmFind.h"
#include "platform/window/Controls.h"
#include "platform/system/RandomSource.h"
#include "platform/window/Twips.h"
#include "services/Pictures.h"

#include <QTest>
#include <QTimer>
#include <QWindow>

namespace pictures = shell::pictures;
namespace twips = platform::twips;

class DialogChromeTest : public FindFixture {
protected:
    DialogChromeTest() : d(platform::loaded<frmFind>()) { d.show(); }
    ~DialogChromeTest() override { platform::random::setSource({}); }

    // The image number each button shows: OK, Cancel, Replace.
    std::vector<int> looks() const {
        std::vector<int> out;
        const std::pair<platform::PictureButton*, const platform::ImageList*> buttons[] = {
            {d.LabelOK, &pictures::ImageOK()},
            {d.LabelCancel, &pictures::ImageCancel()},
            {d.LabelReplace, &pictures::ImageReplace()}};
        for (auto [b, list] : buttons) {
            int shown = 0;
            for (int k = 1; k <= 3; ++k)
                if (b->shows(*list, k))
                    shown = k;
            out.push_back(shown);
        }
        return out;
    }
    void move(QWidget* w, Qt::MouseButtons held = Qt::NoButton, QPoint at = {5, 5}) {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    frmFind& d;
};

TEST_F(DialogChromeTest, LooksFollowTheMouseAndOfflineButtonsStayAtImageOne) {
    using V = std::vector<int>;
    EXPECT_EQ(looks(), (V{1, 1, 1}));
    EXPECT_EQ(d.LabelOK->BackColor(), QColor(Qt::black));
    d.Text1->setText(QStringLiteral("x"));
    move(d.LabelReplace);
    EXPECT_EQ(looks(), (V{1, 1, 2}));
    move(d.LabelCancel);  // Replace keeps its picture until another surface
    EXPECT_EQ(looks(), (V{1, 2, 2}));
    move(d.PicBut, Qt::NoButton, {2, 2});
    EXPECT_EQ(looks(), (V{1, 1, 1}));
    move(d.LabelOK);
    QTest::mousePress(d.LabelOK, Qt::RightButton);  // the press step takes any button
    EXPECT_EQ(looks(), (V{3, 1, 1}));
    move(d.LabelOK);  // pressed stays pressed
    EXPECT_EQ(looks(), (V{3, 1, 1}));
    QTest::mouseRelease(d.LabelOK, Qt::RightButton);
    EXPECT_EQ(looks(), (V{1, 1, 1}));

    move(d.LabelOK);
    d.Text1->clear();  // lit, then offline: the next move puts it back
    move(d.LabelOK);
    EXPECT_EQ(looks(), (V{1, 1, 1}));
    QTest::mousePress(d.LabelReplace, Qt::LeftButton);
    EXPECT_EQ(looks(), (V{1, 1, 1}));
    QTest::mouseRelease(d.LabelReplace, Qt::LeftButton);
    EXPECT_EQ(looks(), (V{1, 1, 1}));
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Button offline")});
}

TEST_F(DialogChromeTest, DraggingByTheLeftButtonAloneWithoutClamping) {
    twips::setLeft(&d, 3000);
    twips::setTop(&d, 2000);
    QTest::mousePress(d.Image1, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(d.Chrome->GrabX, 150.0f);
    move(d.Image1, Qt::LeftButton, {30, 4});
    EXPECT_DOUBLE_EQ(twips::Left(&d), 3300);
    EXPECT_DOUBLE_EQ(twips::Top(&d), 1910);
    QTest::mouseRelease(d.Image1, Qt::LeftButton, {}, {30, 4});

    QTest::mousePress(d.PicBut, Qt::RightButton, {}, {1, 1});  // no grab
    EXPECT_EQ(d.Chrome->GrabX, 150.0f);
    move(d.PicBut, Qt::RightButton, {2, 2});  // no drag
    EXPECT_DOUBLE_EQ(twips::Left(&d), 3300);
    QTest::mouseRelease(d.PicBut, Qt::RightButton, {}, {1, 1});
    // Far off the screen: no clamping.
    QTest::mousePress(&d, Qt::LeftButton, {}, {2, 2});
    move(&d, Qt::LeftButton, {2 - 2000, 2});
    EXPECT_DOUBLE_EQ(twips::Left(&d), 3300 - 30000);
}

TEST_F(DialogChromeTest, EscInTheSearchBoxRunsCancel) {
    d.Text1->setFocus();
    QTest::keyClick(d.Text1, Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(d.isLoaded());
    QTest::keyClick(d.Text1, Qt::Key_Escape);
    EXPECT_FALSE(d.isLoaded());
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Abbrechen")});
}

TEST_F(DialogChromeTest, CancelSlidesTheButtonsOutOneAfterAnother) {
    struct Case {
        const char* generalAni;
        const char* butAni;
        double random;
    };
    for (const Case c : {Case{"0", "10", 0.1}, Case{"1", "10", 0.1}, Case{"1", "5", 0.9}}) {
        SCOPED_TRACE(std::string(c.generalAni) + " " + c.butAni + " " + std::to_string(c.random));
        frmFind& f = platform::loaded<frmFind>();
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QString::fromUtf8(c.generalAni));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QString::fromUtf8(c.butAni));
        platform::random::setSource([r = c.random] { return r; });
        // Which button moves at each redraw of the strip.
        std::vector<platform::PictureButton*> moved;
        std::vector<QPointF> last{{240, 120}, {240, 720}, {240, 1320}};
        const std::array<platform::PictureButton*, 3> buttons{f.LabelOK, f.LabelCancel, f.LabelReplace};
        struct Spy : QObject {
            std::function<void()> onPaint;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
                    onPaint();
                return false;
            }
        } spy;
        spy.onPaint = [&] {
            for (size_t i = 0; i < 3; ++i) {
                const QPointF now(twips::Left(buttons[i]), twips::Top(buttons[i]));
                if (now != last[i] && (moved.empty() || moved.back() != buttons[i]))
                    moved.push_back(buttons[i]);
                last[i] = now;
            }
        };
        f.PicBut->installEventFilter(&spy);
        f.show();
        f.LabelCancel_Click();
        f.PicBut->removeEventFilter(&spy);
        EXPECT_FALSE(f.isLoaded());
        if (QByteArray(c.generalAni) == "0") {
            EXPECT_TRUE(moved.empty());
        } else {
            EXPECT_EQ(moved, (std::vector<platform::PictureButton*>{f.LabelReplace, f.LabelCancel, f.LabelOK}));
            if (c.random < 0.5)
                EXPECT_EQ(last[0], QPointF(2400, 120));
            else
                EXPECT_EQ(last[0], QPointF(240, 2100));  // 2.5 twips a pass still ends
        }
        // Unloading puts the buttons back for the next opening.
        EXPECT_EQ(twips::Left(f.LabelOK), 240);
        EXPECT_EQ(twips::Top(f.LabelOK), 120);
    }
}

TEST_F(DialogChromeTest, CloseWaveTimerAndTopmostOfOtherDialogs) {
    platform::Form dialog(nullptr, DialogChrome::windowFlags());
    DialogChrome chrome(&dialog, nullptr);
    platform::Timer* timer = chrome.addCloseWaveTimer();
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 500);
    emit timer->Tick();
    EXPECT_EQ(sounds.commands(), QStringList{QStringLiteral("Close Wave")});

    chrome.setTopmost(true);
    twips::setLeft(&dialog, 1500);
    dialog.show();
    bool steppedDown = false;
    chrome.besideTopmost([&] {
        steppedDown = !dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        twips::setLeft(&dialog, 0);
        return 1;
    });
    EXPECT_TRUE(steppedDown);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(twips::Left(&dialog), 1500);
    EXPECT_TRUE(DialogChrome::commonKeys(27, 0, [] { FAIL(); }, [] {}));
    EXPECT_FALSE(DialogChrome::commonKeys('K', 6, [] { FAIL(); }, [] { FAIL(); }));
}

// A modal dialog blocks the window it was opened from, which owns it on the
// desktop: the two are hidden and shown together.
TEST_F(DialogChromeTest, AModalDialogIsOwnedByTheWindowItWasOpenedFrom) {
    d.hide();
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, WaitMs));
    const QWindow* owner = nullptr;
    QTimer::singleShot(0, &d, [&] {
        owner = d.windowHandle()->transientParent();
        d.Unload();
    });
    d.ShowModal();
    EXPECT_EQ(owner, screen.windowHandle());
    screen.hide();
}
