#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Twips.h"
#include "support/TestSupport.h"

#include <QWidget>

namespace tw = platform::twips;

TEST(Twips, KeepsValuesExactlyAsSetAndDerivesPixels) {
    QWidget parent;
    QWidget child(&parent);
    tw::Move(&child, 8000, 120, 1800, 450);
    // An animation stepping by 25 from 8000 must end exactly where it counts.
    double left = tw::Left(&child);
    while (left > 2950) {
        tw::setLeft(&child, left - 25);
        left = tw::Left(&child);
    }
    EXPECT_EQ(tw::Left(&child), 2950.0);
    tw::setLeft(&child, 7.5);
    EXPECT_EQ(tw::Left(&child), 7.5);
    EXPECT_EQ(child.geometry(), QRect(1, 8, 120, 30));  // 7.5 twips rounds to one pixel
}

TEST(Twips, RefusesNegativeSizesWithError380) {
    QWidget w;
    tw::Move(&w, 0, 0, 100, 100);
    try {
        tw::setWidth(&w, -1);
        FAIL() << "a negative width was taken";
    } catch (const platform::Failure& f) {
        EXPECT_EQ(f.Number(), 380);
    }
    EXPECT_THROW(tw::setHeight(&w, -0.5), platform::Failure);
    EXPECT_EQ(tw::Width(&w), 100.0);
    tw::setWidth(&w, 0);  // zero is allowed
    EXPECT_EQ(tw::Width(&w), 0.0);
}

TEST(Twips, FollowsGeometryChangedOutsideTheLayer) {
    QWidget parent;
    QWidget child(&parent);
    tw::Move(&child, 150, 150, 300, 300);
    child.setGeometry(20, 30, 40, 50);
    EXPECT_EQ(tw::Left(&child), 300.0);
    EXPECT_EQ(tw::Height(&child), 750.0);
}

TEST(RunStep, PassesOverAFailingStepAndCountsAFailingTestAsHeld) {
    int ran = 0;
    EXPECT_FALSE(platform::runStep([&] { platform::raise(380); }));
    EXPECT_TRUE(platform::runStep([&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(platform::testHolds([]() -> bool { platform::raise(13); }));
    EXPECT_FALSE(platform::testHolds([] { return false; }));
}

class MessageBoxes : public TolvendiTest {};

TEST_F(MessageBoxes, RecordTextStyleAndTitleAndGiveScriptedAnswers) {
    boxes.answer(platform::mb::No);
    const int first = MsgBox(QStringLiteral("Möchten Sie?"), 35);
    const int second = MsgBox(QStringLiteral("Fehler!"), 53, QStringLiteral("Fehler"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(first, platform::mb::No);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Möchten Sie?"));
    EXPECT_EQ(boxes.shown()[0].style, 35);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Tolvendi V1.42"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Fehler"));
    // Nothing queued: the default button answers (Retry for Retry/Cancel).
    EXPECT_EQ(second, platform::mb::Retry);
}

TEST_F(MessageBoxes, DefaultAnswerFollowsTheDefaultButtonBits) {
    const struct {
        int style;
        int answer;
    } cases[] = {
        {0, platform::mb::OK},      {4, platform::mb::Yes},         {4 + 256, platform::mb::No},
        {308, platform::mb::No},    {3 + 512, platform::mb::Cancel}, {1 + 256, platform::mb::Cancel},
        {5, platform::mb::Retry},   {16, platform::mb::OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::defaultAnswer(c.style), c.answer) << "style " << c.style;
}

TEST_F(MessageBoxes, InputBoxGivesTypedTextOrEmptyForCancel) {
    boxes.type(QStringLiteral("Neuer Ordner"));
    EXPECT_EQ(InputBox(QStringLiteral("Name?"), QStringLiteral("Neuen Ordner erstellen")), QStringLiteral("Neuer Ordner"));
    EXPECT_EQ(InputBox(QStringLiteral("Name?")), QString());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Neuen Ordner erstellen"));
    EXPECT_EQ(boxes.shown()[1].kind, platform::ShownBox::Kind::Input);
}
