#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QImage>

namespace pictures = shell::pictures;

TEST(ProgramIcon, IsDrawnInTheDorviColoursAtEverySize) {
    for (int size : {16, 32, 48, 256}) {
        const QImage icon = pictures::ProgramIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_LT(icon.pixelColor(0, 0).alpha(), 64) << size;
        EXPECT_EQ(icon.pixelColor(size / 2, size - 2), QColor(Qt::black)) << size;
        for (const QColor& colour : {QColor(128, 0, 128), QColor(189, 189, 0), QColor(255, 128, 0)})
            EXPECT_TRUE(holdsColour(icon, colour)) << size << " " << qPrintable(colour.name());
    }
}

class ProgramIconUse : public TolvendiTest {
protected:
    ~ProgramIconUse() override { platform::TrayIcon::fakeAvailability(std::nullopt); }
};

TEST_F(ProgramIconUse, TheWindowAndTheTrayShowIt) {
    MainScreen& s = platform::loaded<MainScreen>();
    EXPECT_EQ(s.windowIcon().cacheKey(), pictures::ProgramIcons().cacheKey());
    EXPECT_EQ(s.windowIcon().availableSizes().size(), 8u);

    platform::TrayIcon::fakeAvailability(true);
    s.AddTrayIcon();
    EXPECT_EQ(s.Tray->icon().cacheKey(), pictures::ProgramIcons().cacheKey());
    s.RemoveTrayIcon();
}
