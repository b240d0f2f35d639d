#include "platform/window/Controls.h"
#include "platform/window/Keys.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"
#include "sysinfo/FakeSystem.h"
#include "sysinfo/Info.h"
#include "sysinfo/frmCallDlls.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace twips = platform::twips;

namespace {

// The main window loaded, a machine with known answers, and the two windows
// unloaded before and after each test.
class SystemWindows : public TolvendiTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();
    frmCallDlls& sys = platform::instanceOf<frmCallDlls>();
    Info& info = platform::instanceOf<Info>();
    FakeSystem machine;

    SystemWindows() {
        platform::setSystemSource(&machine);
        SaveSetting(Optionen, QStringLiteral("Sounds"), QStringLiteral("1"));
        for (const char* word : {"System Info", "SysInfo Details", "OK", "Info"}) {
            const QString key = SoundKeyForWord(QString::fromUtf8(word));
            writeFile(scratchFile(key + QStringLiteral(".wav")), "RIFF");
            SaveSetting(QStringLiteral("Sounds"), key, scratchFile(key + QStringLiteral(".wav")));
        }
    }
    ~SystemWindows() override {
        if (sys.isLoaded())
            sys.Unload();
        if (info.isLoaded())
            info.Unload();
        platform::setSystemSource(nullptr);
    }

    bool played(const char* word) const {
        const QString key = SoundKeyForWord(QString::fromUtf8(word));
        return sounds.played().contains(QStringLiteral("async:") + scratchFile(key + QStringLiteral(".wav")));
    }

    static void click(QWidget* w, QPoint at = {}) {
        if (at.isNull())
            at = w->rect().center();
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    }
};

TEST_F(SystemWindows, OpensFromTheMainWindowAndKeepsTheIdleDrawingOff) {
    // The keyboard line reads "System.ini", the others "system.ini": one file.
    writeFile(QFileInfo(platform::settings::filePath()).absolutePath() + QStringLiteral("/system.ini"),
              "[boot.description]\r\nkeyboard.typ=Deutsch (QWERTZ)\r\nmouse.drv=PS/2\r\n");
    s.show();
    QTest::keyClick(s.Text2, Qt::Key_Y, Qt::AltModifier);
    ASSERT_TRUE(sys.isLoaded());
    EXPECT_TRUE(sys.isVisible());
    EXPECT_TRUE(played("System Info"));
    EXPECT_EQ(sys.lblInfo[2]->text(), QStringLiteral("Linux, Version 6.1"));
    EXPECT_EQ(sys.lblInfo[11]->text(), QStringLiteral("Maus: PS/2"));
    EXPECT_EQ(sys.lblInfo[14]->text(), QStringLiteral("Tastatur: Deutsch (QWERTZ)"));
    EXPECT_TRUE(sys.LabelOK->shows(shell::pictures::ImageOK(), 1));
    EXPECT_EQ(twips::Top(sys.LabelOK), 120);
    EXPECT_EQ(sys.Check1->Value(), 1);  // no setting yet: on top

    // Something else starts the idle drawing; the window's timer stops it again.
    s.Timer5->setEnabled(true);
    sys.Timer4_Timer();
    EXPECT_FALSE(s.Timer5->Enabled());

    // A second show only brings it forward: the details stay as they are.
    sys.Check2->setValue(1);
    s.MenüSysInfo_Click();
    EXPECT_EQ(sys.Check2->Value(), 1);

    // The file-info heading opens it as well, once it was closed.
    sys.Unload();
    s.Label2->show();
    click(s.Label2);
    EXPECT_TRUE(sys.isLoaded());
}

TEST_F(SystemWindows, DetailsShowTheReportAndOkStoresTheOnTopChoice) {
    sys.Show();
    click(sys.Check2);
    EXPECT_EQ(sys.Check2->Value(), 1);
    EXPECT_TRUE(played("SysInfo Details"));
    EXPECT_EQ(twips::Left(sys.Picture4), 120);
    EXPECT_TRUE(sys.Text1->toPlainText().startsWith(QStringLiteral("Betriebssystem              = Debian")));
    EXPECT_TRUE(sys.Text1->toPlainText().contains(QStringLiteral("Laufwerk /data :")));

    // Off and on again: the drive counts are not doubled.
    click(sys.Check2);
    EXPECT_EQ(twips::Left(sys.Picture4), 10000);
    click(sys.Check2);
    EXPECT_TRUE(sys.Text1->toPlainText().contains(QStringLiteral("Fest installierte Laufwerke = 2\n")));

    click(sys.Check1);
    EXPECT_EQ(sys.Check1->Value(), 0);
    s.Timer5->setEnabled(false);
    QTest::mousePress(sys.LabelOK, Qt::LeftButton);
    EXPECT_TRUE(sys.LabelOK->shows(shell::pictures::ImageOK(), 3));
    QTest::mouseRelease(sys.LabelOK, Qt::LeftButton);
    EXPECT_FALSE(sys.isLoaded());
    EXPECT_TRUE(played("OK"));
    EXPECT_EQ(GetSetting(Optionen, QStringLiteral("SysOnTop")), QStringLiteral("0"));
    EXPECT_TRUE(s.Timer5->Enabled());

    // The next opening takes the stored choice.
    sys.Show();
    EXPECT_EQ(sys.Check1->Value(), 0);

    // Opened again, the window asks the machine as it is now, not as it was
    // when the window first asked.
    sys.Unload();
    FakeSystem other;
    other.roots = {QStringLiteral("/")};
    platform::setSystemSource(&other);
    sys.Show();
    click(sys.Check2);
    EXPECT_TRUE(sys.Text1->toPlainText().contains(QStringLiteral("Laufwerk / :")));
    EXPECT_FALSE(sys.Text1->toPlainText().contains(QStringLiteral("Laufwerk /data :")));
    sys.Unload();
}

TEST_F(SystemWindows, KeysCloseOrOpenTheAboutBox) {
    sys.Show();
    QTest::keyClick(sys.Check2, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(info.isLoaded());
    EXPECT_TRUE(sys.isLoaded());
    QTest::keyClick(sys.Check2, Qt::Key_Escape);
    EXPECT_FALSE(sys.isLoaded());

    // Closing by other means stores nothing and leaves the idle drawing off.
    sys.Show();
    SaveSetting(Optionen, QStringLiteral("SysOnTop"), QStringLiteral("1"));
    sys.Check1->setValue(0);
    s.Timer5->setEnabled(false);
    sys.close();
    EXPECT_FALSE(sys.isLoaded());
    EXPECT_EQ(GetSetting(Optionen, QStringLiteral("SysOnTop")), QStringLiteral("1"));
    EXPECT_FALSE(s.Timer5->Enabled());
}

TEST_F(SystemWindows, RestoringTheMainWindowClosesIt) {
    sys.Show();
    s.ReZoom();
    EXPECT_FALSE(sys.isLoaded());
}

TEST_F(SystemWindows, MemoryBarsFollowTheFiguresAndFlash) {
    machine.status = {95, 1000ULL << 20, 90ULL << 20, 0, 0};  // 9 % free, load 95, no swap
    sys.Show();
    // The flashes are driven by hand: on a busy machine a tick of the
    // window's own timers came in while it opened and turned a flash over.
    for (platform::Timer* t : {sys.Timer1, sys.Timer2, sys.Timer3})
        t->setEnabled(false);
    EXPECT_EQ(sys.bars[0]->barWidth(), 360);
    EXPECT_EQ(sys.bars[1]->barWidth(), 3800);
    EXPECT_EQ(sys.bars[2]->barWidth(), 4000);
    EXPECT_EQ(sys.bars[1]->lblResInfo->text(), QStringLiteral("95%"));
    EXPECT_EQ(sys.lblInfo[1]->text(), QStringLiteral("Gesamter Virtueller Speicher: 0 MB"));

    // A tick may have come before the timers stopped, so a flash is told by
    // two ticks: a low figure's bar turns red and green by turns, the
    // others stay green.
    const QColor red(255, 0, 0), green(0, 128, 0);
    const auto twoTicks = [](auto tick, MemoryBar* bar) {
        tick();
        const QColor first = bar->fill();
        tick();
        return std::pair{first, bar->fill()};
    };
    for (const auto& [first, second] : {twoTicks([&] { sys.Timer1_Timer(); }, sys.bars[0]),
                                        twoTicks([&] { sys.Timer2_Timer(); }, sys.bars[1])}) {
        EXPECT_NE(first, second);
        EXPECT_TRUE((first == red && second == green) || (first == green && second == red));
    }
    EXPECT_EQ(twoTicks([&] { sys.Timer3_Timer(); }, sys.bars[2]), std::pair(green, green));

    // A figure that does not change leaves its bar alone.
    sys.bars[1]->setBarWidth(1234);
    sys.UpdateMemoryDisplay();
    EXPECT_EQ(sys.bars[1]->barWidth(), 1234);
}

// The bottom row and the bars as drawn: the on-top caption keeps all its
// lines, "Details" is a grey button with its caption in the middle that
// stays pressed in while ticked, and a percent text is white over the empty
// part of its bar and inverted (white XOR the bar's green) over the filled.
TEST_F(SystemWindows, CheckBoxesAndPercentTextsAreDrawnWhole) {
    machine.status = {50, 1000ULL << 20, 500ULL << 20, 0, 0};
    sys.Show();

    const QRect caption = sys.Check1->fontMetrics().boundingRect(
        platform::captionArea(sys.Check1), platform::captionFlags(sys.Check1), sys.Check1->text());
    EXPECT_TRUE(sys.Check1->rect().contains(caption)) << caption.y() << " " << caption.height();
    EXPECT_GE(twips::Top(sys.Check1), 4485);  // below the frames
    EXPECT_LE(twips::Top(sys.Check1) + twips::Height(sys.Check1), 5220);

    // Black caption pixels, away from the bevel: their middle is the button's.
    const auto captionMiddle = [](const QImage& image) {
        int left = image.width(), right = -1;
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                if (qGray(image.pixel(x, y)) < 64) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return (left + right) / 2.0;
    };
    const QImage off = sys.Check2->grab().toImage();
    sys.Check2->setValue(1);
    const QImage on = sys.Check2->grab().toImage();
    EXPECT_NEAR(captionMiddle(off), off.width() / 2.0, 2.5);
    EXPECT_NEAR(captionMiddle(on), on.width() / 2.0, 2.5);
    EXPECT_NE(off, on);
    sys.Check2->setValue(0);

    MemoryBar* bar = sys.bars[1];
    ASSERT_EQ(bar->lblResInfo->text(), QStringLiteral("50%"));
    const QImage drawn = bar->grab().toImage();
    const int filled = twips::toPixels(bar->barWidth());
    int whiteOverBar = 0, invertedOverBar = 0, whiteBeside = 0;
    for (int y = 1; y < drawn.height() - 1; ++y)
        for (int x = 1; x < drawn.width() - 1; ++x) {
            const QRgb c = drawn.pixel(x, y) & 0xFFFFFF;
            if (x < filled) {
                whiteOverBar += c == 0xFFFFFF;
                invertedOverBar += c == 0xFF7FFF;
            } else {
                whiteBeside += c == 0xFFFFFF;
            }
        }
    EXPECT_EQ(whiteOverBar, 0);
    EXPECT_GT(invertedOverBar, 0);
    EXPECT_GT(whiteBeside, 0);
}

TEST_F(SystemWindows, AboutBoxShowsTheVersionAndOpensItsDrawer) {
    s.show();
    QTest::keyClick(s.Text2, Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(info.isLoaded());
    EXPECT_TRUE(played("Info"));
    EXPECT_EQ(info.Label2->text(), QStringLiteral("Version 1.42 (1.42.00) - Veröffentlicht am 02. Dezember 2010"));

    click(info.Image5, QPoint(5, 5));
    EXPECT_EQ(info.PanelExpanded, 1);
    EXPECT_GT(twips::Height(&info), 4780);
    EXPECT_EQ(twips::Top(info.Picture1), 4560);
    EXPECT_FALSE(info.Label7->isHidden());
    QTest::keyClick(info.Label1, Qt::Key_Down);  // already open: nothing
    EXPECT_EQ(info.PanelExpanded, 1);
    QTest::keyClick(info.Label1, Qt::Key_Up);
    EXPECT_EQ(info.PanelCollapsed, 1);
    EXPECT_LT(twips::Height(&info), 3510);
    EXPECT_EQ(twips::Top(info.Picture1), 3250);

    QTest::keyClick(info.Label1, Qt::Key_Y, Qt::AltModifier);
    EXPECT_TRUE(sys.isLoaded());
    QTest::keyClick(info.Label1, Qt::Key_Return);
    EXPECT_FALSE(info.isLoaded());
}

TEST_F(SystemWindows, CreditsRollNeedsTheTitleClickFirst) {
    info.Show();
    const auto controlShiftF10 = [&] {
        QTest::keyClick(info.Label1, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
    };
    controlShiftF10();
    EXPECT_TRUE(info.Picture3->isHidden());

    click(info.Image5, QPoint(5, 5));  // the panel open: the roll closes it first
    click(info.Image3);
    controlShiftF10();
    EXPECT_FALSE(info.Picture3->isHidden());
    EXPECT_TRUE(info.Timer3->Enabled());
    EXPECT_EQ(info.PanelCollapsed, 1);
    EXPECT_EQ(info.CreditsArmed, 0);

    // The first pass runs from the design tops and wraps to the reset tops.
    EXPECT_EQ(twips::Top(info.lblCredits[2]), 5520);
    info.Timer3_Timer();
    EXPECT_EQ(twips::Top(info.lblCredits[0]), 2020);
    int steps = 1;
    while (twips::Top(info.lblCredits[0]) != 2040 && steps < 1000) {
        info.Timer3_Timer();
        ++steps;
    }
    EXPECT_EQ(twips::Top(info.lblCredits[2]), 4080);

    // Esc stops the roll and keeps the box; the second Esc closes it.
    QTest::keyClick(info.Label1, Qt::Key_Escape);
    EXPECT_TRUE(info.Picture3->isHidden());
    EXPECT_FALSE(info.Timer3->Enabled());
    EXPECT_TRUE(info.isLoaded());
    QTest::keyClick(info.Label1, Qt::Key_Escape);
    EXPECT_FALSE(info.isLoaded());

    // A fresh box starts with the roll stopped and disarmed.
    info.Show();
    controlShiftF10();
    EXPECT_TRUE(info.Picture3->isHidden());
    EXPECT_EQ(twips::Top(info.lblCredits[2]), 5520);
}

}  // namespace
