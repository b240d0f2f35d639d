#include "options/Options.h"
#include "platform/window/Controls.h"
#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"

#include <QTest>

namespace {

class OptionsLooks : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();
    Options& options = platform::instanceOf<Options>();

    OptionsLooks() { SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0")); }
    ~OptionsLooks() override {
        options.setEnabled(true);
        if (options.isLoaded())
            options.LabelCancel_Click();
    }
};

// A colour or font change shows in the editor before OK, so the editor
// behind the dialog keeps painting its text in its colours.
TEST_F(OptionsLooks, TheEditorBehindTheDialogShowsItsText) {
    screen.show();
    platform::RichEdit& editor = *screen.Text2;
    editor.show();
    editor.setGeometry(0, 0, 400, 120);
    editor.setBackColor(0x000080);  // dark red
    editor.setText(QString(40, u'#') + QStringLiteral("\r\n") + QString(40, u'#'));
    editor.setSelStart(0);
    editor.setSelLength(editor.Length());
    editor.setSelColor(0x00FFFF);  // yellow
    editor.setSelStart(0);

    options.OpenDialog(Options::RevealOrder::Window);
    ASSERT_FALSE(editor.isEnabled());
    const QImage shown = editor.grab().toImage();
    EXPECT_TRUE(holdsColour(shown, QColor(0x80, 0, 0)));
    // Thin glyphs are smoothed into the background: a yellowish pixel.
    bool yellowText = false;
    for (int y = 0; y < shown.height() && !yellowText; ++y)
        for (int x = 0; x < shown.width() && !yellowText; ++x) {
            const QColor c = shown.pixelColor(x, y);
            yellowText = c.red() > 200 && c.green() > 150 && c.blue() < 60;
        }
    EXPECT_TRUE(yellowText);
}

}  // namespace

namespace {

// The title OPTIONEN underlines its E, the main window's Alt+E: the black
// line under the letters lies under the seventh of them.
TEST_F(OptionsLooks, TheTitleUnderlinesItsE) {
    options.ensureLoaded();
    const QImage title = options.Picture3->Picture()->toImage();
    const auto black = [&](int x, int y) { return qGray(title.pixel(x, y)) < 64; };
    // The underline is the lowest row with black in it.
    int line = -1;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x)
            if (black(x, y))
                line = y;
    ASSERT_GT(line, 0);
    int lineFrom = title.width(), lineTo = -1;
    for (int x = 0; x < title.width(); ++x)
        if (black(x, line)) {
            lineFrom = std::min(lineFrom, x);
            lineTo = x;
        }
    // The letters above it, told apart by the columns without black.
    std::vector<std::pair<int, int>> letters;
    bool inLetter = false;
    for (int x = 0; x < title.width(); ++x) {
        bool any = false;
        for (int y = 0; y < line - 2; ++y)
            any = any || black(x, y);
        if (any && !inLetter)
            letters.emplace_back(x, x);
        if (any)
            letters.back().second = x;
        inLetter = any;
    }
    ASSERT_EQ(letters.size(), 8u);
    const int middle = (lineFrom + lineTo) / 2;
    EXPECT_GE(middle, letters[6].first);
    EXPECT_LE(middle, letters[6].second);
}

}  // namespace

namespace {

// The darkest pixel of a control's caption.
int darkestCaption(QAbstractButton* button) {
    const QImage shown = button->grab().toImage();
    const QRect area = platform::captionArea(button) & shown.rect();
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(shown.pixel(x, y)));
    return darkest;
}

// "Sounds ändern" without sound effects, and the speed group without
// animations, are not available and look it: grey lettering, not black.
TEST_F(OptionsLooks, ControlsNotAvailableLookIt) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("0"));
    options.OpenDialog(Options::RevealOrder::Window);
    ASSERT_FALSE(options.Command6->isEnabled());
    EXPECT_GT(darkestCaption(options.Command6), 90);
    QTest::mouseClick(options.Check5, Qt::LeftButton);
    ASSERT_TRUE(options.Command6->isEnabled());
    EXPECT_LT(darkestCaption(options.Command6), 60);

    for (const bool on : {true, false}) {
        options.Check3->setValue(on ? 1 : 0);
        ASSERT_EQ(options.Label3->isEnabled(), on);
        const QImage label = options.Label3->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x)
                darkest = std::min(darkest, qGray(label.pixel(x, y)));
        if (on)
            EXPECT_LT(darkest, 60);
        else
            EXPECT_GT(darkest, 90);
    }
}

}  // namespace
