#include "support/FailureNumber.h"
#include "platform/window/ImageList.h"
#include "platform/window/PictureButton.h"
#include "platform/window/Twips.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <vector>

using platform::ImageList;
using platform::PictureButton;
using platform::PictureRef;

namespace {

QPixmap filled(int width, int height, QColor colour) {
    QPixmap picture(width, height);
    picture.fill(colour);
    return picture;
}

ImageList threeOf(int width, int height) {
    ImageList list(width, height);
    list.add(filled(width, height, Qt::red));
    list.add(filled(width, height, Qt::green));
    list.add(filled(width, height, Qt::blue));
    return list;
}

}  // namespace

class ImageListTest : public TolvendiTest {};

TEST_F(ImageListTest, HandsOutTheSamePictureObjectForAnIndex) {
    const ImageList list = threeOf(12, 8);
    ASSERT_EQ(list.Count(), 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(list.ListImages(k), list.ListImages(k)) << k;
        EXPECT_EQ(list.ListImages(k)->size(), QSize(12, 8));
    }
    EXPECT_NE(list.ListImages(1), list.ListImages(2));
    EXPECT_NE(list.ListImages(2), list.ListImages(3));
}

TEST_F(ImageListTest, IndexOutOfRangeFailsAsTheListControlDoes) {
    const ImageList list = threeOf(12, 8);
    for (int index : {0, -1, 4, 1000}) {
        try {
            list.ListImages(index);
            ADD_FAILURE() << "index " << index << " was accepted";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.Number(), 35600) << index;
            EXPECT_EQ(failure.Description(), QStringLiteral("Index außerhalb des gültigen Bereichs"));
        }
    }
    EXPECT_EQ(failureNumber([] { ImageList(12, 8).ListImages(1); }), 35600);
}

TEST_F(ImageListTest, RefusesAPictureOfAnotherSize) {
    ImageList list(12, 8);
    EXPECT_EQ(failureNumber([&] { list.add(filled(8, 12, Qt::red)); }), 380);
    EXPECT_EQ(list.Count(), 0);
}

class PictureButtonTest : public TolvendiTest {
protected:
    PictureButtonTest() {
        button.setGeometry(0, 0, 120, 30);
        QObject::connect(&button, &PictureButton::Click, [this] { events.push_back("Click"); });
        QObject::connect(&button, &PictureButton::DblClick, [this] { events.push_back("DblClick"); });
        auto record = [this](const char* name) {
            return [this, name](int b, int shift, double x, double y) {
                events.push_back(QStringLiteral("%1 %2 %3 %4 %5").arg(QLatin1String(name)).arg(b).arg(shift).arg(x).arg(y));
            };
        };
        QObject::connect(&button, &PictureButton::MouseDown, record("MouseDown"));
        QObject::connect(&button, &PictureButton::MouseMove, record("MouseMove"));
        QObject::connect(&button, &PictureButton::MouseUp, record("MouseUp"));
    }

    void sendMove(QPoint pos, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent move(QEvent::MouseMove, pos, button.mapToGlobal(pos), Qt::NoButton, held, modifiers);
        QApplication::sendEvent(&button, &move);
    }

    ImageList list = threeOf(120, 30);
    PictureButton button;
    QStringList events;
};

TEST_F(PictureButtonTest, ShowsComparesThePictureObjectNotItsPixels) {
    EXPECT_EQ(button.Picture(), nullptr);
    for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(button.shows(list, k)) << "no picture yet, so none of the states";

    button.setPicture(list.ListImages(2));
    EXPECT_EQ(button.Picture(), list.ListImages(2));
    EXPECT_FALSE(button.shows(list, 1));
    EXPECT_TRUE(button.shows(list, 2));
    EXPECT_FALSE(button.shows(list, 3));

    // The same pixels in another object are another picture.
    button.setPicture(std::make_shared<const QPixmap>(*list.ListImages(3)));
    EXPECT_FALSE(button.shows(list, 3));

    EXPECT_EQ(failureNumber([&] { button.shows(list, 4); }), 35600);
}

TEST_F(PictureButtonTest, PaintsThePictureOnABlackGround) {
    button.resize(130, 40);
    EXPECT_EQ(button.grab().toImage().pixelColor(5, 5), QColor(Qt::black));

    button.setPicture(list.ListImages(1));
    const QImage shown = button.grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(125, 35), QColor(Qt::black)) << "drawn at its own size, not stretched";
}

TEST_F(PictureButtonTest, AutoSizeTakesThePictureSizeInTwips) {
    button.setPicture(list.ListImages(1));
    EXPECT_EQ(button.size(), QSize(120, 30));

    ImageList tab = threeOf(177, 30);
    button.setAutoSize(true);
    button.setPicture(tab.ListImages(1));
    EXPECT_EQ(platform::twips::Width(&button), 2655.0);
    EXPECT_EQ(platform::twips::Height(&button), 450.0);
    EXPECT_EQ(button.size(), QSize(177, 30));

    button.setAutoSize(false);
    button.setPicture(list.ListImages(1));
    EXPECT_EQ(button.size(), QSize(177, 30)) << "without AutoSize the control keeps its size";
}

TEST_F(PictureButtonTest, ClickFollowsMouseDownAndMouseUpWithTwipsCoordinates) {
    QTest::mousePress(&button, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 4));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 5));
    EXPECT_EQ(events, (QStringList{"MouseDown 1 1 150 60", "MouseUp 1 1 180 75", "Click"}));
}

TEST_F(PictureButtonTest, ButtonAndShiftValuesWithoutClickForOtherButtons) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int code;
        int shift;
    };
    const Case cases[] = {
        {Qt::RightButton, Qt::ControlModifier, 2, 2},
        {Qt::MiddleButton, Qt::AltModifier, 4, 4},
        {Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 2, 7},
    };
    for (const Case& c : cases) {
        events.clear();
        QTest::mouseClick(&button, c.button, c.modifiers, QPoint(1, 2));
        EXPECT_EQ(events, (QStringList{QStringLiteral("MouseDown %1 %2 15 30").arg(c.code).arg(c.shift),
                                       QStringLiteral("MouseUp %1 %2 15 30").arg(c.code).arg(c.shift)}));
    }
}

TEST_F(PictureButtonTest, ReleaseOutsideTheControlGivesNoClick) {
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(130, 10));
    EXPECT_EQ(events, (QStringList{"MouseDown 1 0 150 150", "MouseUp 1 0 1950 150"}));
}

TEST_F(PictureButtonTest, DoubleClickGivesDblClickThenMouseUp) {
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(events, (QStringList{"MouseDown 1 0 30 30", "MouseUp 1 0 30 30", "Click", "DblClick",
                                   "MouseUp 1 0 30 30"}));

    // The next single click is a click again.
    events.clear();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2), 1000);
    EXPECT_EQ(events, (QStringList{"MouseDown 1 0 30 30", "MouseUp 1 0 30 30", "Click"}));
}

TEST_F(PictureButtonTest, MouseMoveArrivesWithAndWithoutAButtonHeld) {
    EXPECT_TRUE(button.hasMouseTracking());
    sendMove(QPoint(3, 7), Qt::NoButton);
    sendMove(QPoint(4, 7), Qt::LeftButton | Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(events, (QStringList{"MouseMove 0 0 45 105", "MouseMove 3 2 60 105"}));
}

// A button that grows step by step (the help page's curtain, the frame's
// bars) paints the area it gains, not itself whole at every step.
TEST(PictureButtonGrowth, PaintsOnlyTheAreaItGains) {
    QWidget window;
    window.resize(800, 600);
    auto* button = new PictureButton(&window);
    button->setBackColor(Qt::lightGray);
    button->setGeometry(0, 0, 100, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitMs));
    QCoreApplication::processEvents();

    struct AreaCount : QObject {
        qint64 area = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                    area += qint64(r.width()) * r.height();
            return false;
        }
    } painted;
    button->installEventFilter(&painted);
    for (int width = 110; width <= 600; width += 10) {
        button->resize(width, 400);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(painted.area, 500 * 400);
    // Narrowing bares what lies behind; the button itself has nothing to paint.
    painted.area = 0;
    button->resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(painted.area, 0);
    EXPECT_EQ(window.grab().toImage().pixelColor(299, 200), QColor(Qt::lightGray));
}
