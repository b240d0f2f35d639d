#include "options/Options.h"
#include "platform/RichEdit.h"
#include "platform/SettingsStore.h"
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
