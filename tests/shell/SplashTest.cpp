#include "platform/window/Form.h"
#include "platform/window/Twips.h"
#include "shell/SplashPictures.h"
#include "shell/frmSplash.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace twips = platform::twips;
namespace pictures = shell::pictures;

namespace {

QImage image(const platform::PictureRef& picture) { return picture->toImage(); }

bool opaque(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 255)
                return false;
    return true;
}

}  // namespace

class Splash : public TolvendiTest {};

TEST_F(Splash, ControlsStandWhereTheDesignPutsThem) {
    frmSplash& s = platform::instanceOf<frmSplash>();
    EXPECT_EQ(twips::Width(&s), 7470);
    EXPECT_EQ(twips::Height(&s), 2595);
    EXPECT_TRUE(s.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(s.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no taskbar button";

    struct Place {
        const char* name;
        QWidget* control;
        QWidget* container;
        double left, top, width, height;
    };
    const Place places[] = {
        {"Picture1", s.Picture1, &s, 30, 30, 7400, 855},
        {"Image1", s.Image1, s.Picture1, 150, 150, 645, 615},
        {"Image3", s.Image3, s.Picture1, 840, 160, 2070, 600},
        {"Label5", s.Label5, s.Picture1, 8000, 150, 4410, 615},
        {"Picture2", s.Picture2, s.Picture1, 7240, 150, 200, 615},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.control->parentWidget(), p.container);
        EXPECT_EQ(twips::Left(p.control), p.left);
        EXPECT_EQ(twips::Top(p.control), p.top);
        EXPECT_EQ(twips::Width(p.control), p.width);
        EXPECT_EQ(twips::Height(p.control), p.height);
    }
    EXPECT_EQ(s.Image1->Picture(), pictures::SplashEndCap());
    EXPECT_EQ(s.Image3->Picture(), pictures::SplashWordmark());
    EXPECT_TRUE(s.Label5->isHidden()) << "start-up shows the bar";
    const QObjectList strip = s.Picture1->children();
    EXPECT_GT(strip.indexOf(s.Picture2), strip.indexOf(s.Label5)) << "Picture2 covers the bar's right end";

    struct Text {
        const char* name;
        QLabel* label;
        double left, top;
        QString text;
        QColor colour;
        bool bold;
    };
    const Text texts[] = {
        {"lblVersion", s.lblVersion, 480, 1080, QString(), Qt::white, false},
        {"Label1", s.Label1, 480, 1320, QStringLiteral("Texteditor mit Dorvi-Oberfläche"), Qt::white, false},
        {"Label3", s.Label3, 480, 2160, QStringLiteral("Initialisiere DORVI-Interface. Bitte warten"),
         QColor(0, 255, 255), true},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(twips::Left(t.label), t.left);
        EXPECT_EQ(twips::Top(t.label), t.top);
        EXPECT_EQ(t.label->text(), t.text);
        EXPECT_EQ(t.label->palette().color(QPalette::WindowText), t.colour);
        EXPECT_EQ(t.label->font().bold(), t.bold);
    }
    EXPECT_EQ(s.Label3->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(s.Label3->font().pointSizeF(), 8.25);
    EXPECT_EQ(s.Timer2->Interval(), 400);
    EXPECT_FALSE(s.Timer2->Enabled());
}

TEST_F(Splash, LoadWritesTheVersionAndCentresTheWindow) {
    frmSplash& s = platform::loaded<frmSplash>();
    EXPECT_EQ(s.lblVersion->text(), QStringLiteral("Version 1.42.00"));
    EXPECT_EQ(s.windowState(), Qt::WindowNoState);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(s.geometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(s.geometry().center().y(), screen.center().y(), 1);

    // Labels are sized to their text, also when start-up appends its marks.
    EXPECT_EQ(s.lblVersion->size(), s.lblVersion->sizeHint());
    const int before = s.Label3->width();
    s.Label3->setText(s.Label3->text() + QStringLiteral("...."));
    EXPECT_GT(s.Label3->width(), before);
    EXPECT_EQ(s.Label3->size(), s.Label3->sizeHint());
    EXPECT_EQ(twips::Left(s.Label3), 480);

    ASSERT_TRUE(s.Unload());
    EXPECT_EQ(s.Label3->text(), QStringLiteral("Initialisiere DORVI-Interface. Bitte warten"));
    EXPECT_TRUE(s.lblVersion->text().isEmpty());
}

TEST_F(Splash, FirstTimerTickSetsTheFlagAndSwitchesTheTimerOff) {
    frmSplash& s = platform::loaded<frmSplash>();
    SplashTimeUp = false;
    QElapsedTimer clock;
    clock.start();
    s.Timer2->setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return SplashTimeUp; }, WaitMs));
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_FALSE(s.Timer2->Enabled());
}

TEST_F(Splash, BevelAndBarLinesAreDrawn) {
    frmSplash& s = platform::loaded<frmSplash>();
    const QImage window = s.grab().toImage();
    ASSERT_EQ(window.size(), QSize(498, 173));
    EXPECT_EQ(window.pixelColor(100, 1), QColor(192, 192, 192));  // Line4, top
    EXPECT_EQ(window.pixelColor(1, 120), QColor(Qt::white));       // Line1, left
    EXPECT_EQ(window.pixelColor(496, 120), QColor(224, 224, 224)); // Line2, right
    EXPECT_EQ(window.pixelColor(100, 171), QColor(128, 128, 128)); // Line3, bottom
    EXPECT_EQ(window.pixelColor(300, 120), QColor(Qt::black));

    s.Label5->show();
    twips::setLeft(s.Label5, 2960);
    const QImage bar = s.Label5->grab().toImage();
    EXPECT_EQ(bar.pixelColor(5, 0), QColor(Qt::black));    // Line5 along the top edge
    EXPECT_EQ(bar.pixelColor(290, 0), QColor(Qt::black));
    EXPECT_EQ(bar.pixelColor(5, 5), QColor(192, 192, 0));
}

TEST_F(Splash, EndCapIsAnOliveBlockRoundedOnTheLeftWithItsLines) {
    const QImage cap = image(pictures::SplashEndCap());
    ASSERT_EQ(cap.size(), QSize(43, 41));
    EXPECT_TRUE(opaque(cap));
    const QColor olive(189, 189, 0), black(Qt::black);
    EXPECT_EQ(cap.pixelColor(30, 20), olive);
    EXPECT_EQ(cap.pixelColor(0, 20), olive);
    EXPECT_EQ(cap.pixelColor(42, 40), olive);
    EXPECT_EQ(cap.pixelColor(0, 40), black) << "rounded corner";
    for (int x = 0; x < 43; ++x)
        EXPECT_EQ(cap.pixelColor(x, 0), black) << x;  // Line6
    EXPECT_EQ(cap.pixelColor(9, 2), black);           // Line7
    EXPECT_EQ(pictures::SplashEndCap(), pictures::SplashEndCap());
}

TEST_F(Splash, WordmarkIsTallOrangeLetteringOnBlack) {
    const QImage mark = image(pictures::SplashWordmark());
    ASSERT_EQ(mark.size(), QSize(138, 40));
    EXPECT_TRUE(opaque(mark));
    int fullOrange = 0;
    int top = 40, bottom = -1, left = 138, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 138; ++x) {
            const QColor c = mark.pixelColor(x, y);
            // Every pixel lies between black and the orange (edges are blends).
            ASSERT_EQ(c.blue(), 0) << x << "," << y;
            ASSERT_NEAR(c.green(), c.red() * 123 / 255, 2) << x << "," << y;
            if (c == QColor(255, 123, 0))
                ++fullOrange;
            if (c.red() > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(fullOrange, 400);
    EXPECT_GE(bottom - top + 1, 30) << "tall letters";
    EXPECT_GE(right - left + 1, 120) << "the name spans the picture";
    EXPECT_EQ(mark.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(pictures::SplashWordmark(), pictures::SplashWordmark());
}

TEST_F(Splash, PadlockIsSilverOnATransparentGround) {
    const QImage lock = image(pictures::Padlock());
    ASSERT_EQ(lock.size(), QSize(128, 128));
    ASSERT_TRUE(lock.hasAlphaChannel());
    for (QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127), QPoint(64, 45)})
        EXPECT_EQ(qAlpha(lock.pixel(corner)), 0) << corner.x() << "," << corner.y();
    for (QPoint metal : {QPoint(35, 100), QPoint(95, 70), QPoint(36, 52), QPoint(64, 15)}) {
        SCOPED_TRACE(testing::Message() << metal.x() << "," << metal.y());
        const QColor c = lock.pixelColor(metal);
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_GT(c.red(), 100) << "silver, not dark";
        EXPECT_LE(std::abs(c.red() - c.blue()), 20) << "grey, not coloured";
    }
    EXPECT_EQ(pictures::Padlock(), pictures::Padlock());
}
