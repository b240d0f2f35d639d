#include "shell/MainScreen.h"

#include "platform/Form.h"
#include "platform/Keys.h"
#include "services/Funktionen.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

enum class Screen { Closed, Editor, OpenPanel, SavePanel, HelpPage, HelpAndOpenPanel, IdleDrawing };

const char* nameOf(Screen s) {
    switch (s) {
    case Screen::Closed: return "closed screen";
    case Screen::Editor: return "editor view";
    case Screen::OpenPanel: return "open panel";
    case Screen::SavePanel: return "save-as panel";
    case Screen::HelpPage: return "help page";
    case Screen::HelpAndOpenPanel: return "help page and open panel";
    case Screen::IdleDrawing: return "idle drawing";
    }
    return "";
}

namespace keys = platform::keys;
constexpr int None = 0, Shift = keys::ShiftMask, Ctrl = keys::CtrlMask, Alt = keys::AltMask;
constexpr int F1 = keys::F1, F3 = F1 + 2, F4 = F1 + 3, F5 = F1 + 4, F6 = F1 + 5, F9 = F1 + 8;

}  // namespace

class KeyTable : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();

    KeyTable() {
        resetDocument(screen, scratch());
        show(Screen::Closed);
    }
    ~KeyTable() override {
        show(Screen::Closed);
        SetClock({});
    }

    // Every screen but the idle drawing comes through its commands; the
    // drawing is laid over the closed screen.
    void show(Screen which) {
        MainScreen& s = screen;
        s.DemoForm->hide();
        switch (which) {
        case Screen::Closed: screens::closedScreen(s); break;
        case Screen::Editor: screens::editorView(s); break;
        case Screen::OpenPanel: screens::openPanel(s); break;
        case Screen::SavePanel: screens::savePanel(s); break;
        case Screen::HelpPage: screens::helpPage(s); break;
        case Screen::HelpAndOpenPanel:
            // The open command takes the help page away first; both stand
            // only while one comes or goes, laid here over the panel.
            screens::openPanel(s);
            s.text1->show();
            break;
        case Screen::IdleDrawing:
            screens::closedScreen(s);
            s.DemoForm->show();
            break;
        }
        s.PendingNew = 0;
        s.PendingOpen = 0;
    }
};

TEST_F(KeyTable, ChoosesByKeyModifiersAndScreen) {
    const struct {
        Screen screen;
        int key, shift;
        const char* operation;  // "" when the key does nothing
    } cases[] = {
        // Help only from the closed screen or the help page.
        {Screen::Closed, F1, None, "Label3_Click"},
        {Screen::Closed, F1, Shift | Ctrl, "Label3_Click"},
        {Screen::Closed, 'H', Alt, "Label3_Click"},
        {Screen::Closed, 'H', Alt | Shift, ""},
        {Screen::HelpPage, F1, None, "Label3_Click"},
        {Screen::Editor, F1, None, ""},
        {Screen::Editor, 'H', Alt, ""},
        {Screen::OpenPanel, F1, None, ""},
        {Screen::SavePanel, 'H', Alt, ""},
        // The editor's commands, with any modifier on the function keys and
        // Alt alone on the letters.
        {Screen::Editor, F5, None, "InsertDateTime"},
        {Screen::Editor, F5, Ctrl, "InsertDateTime"},
        {Screen::Editor, F5, Shift | Alt, "InsertDateTime"},
        {Screen::Editor, F6, Shift, "InsertStarDate"},
        {Screen::Editor, F3, Shift, "FindNext"},
        {Screen::Editor, 'S', Alt, "SaveNow"},
        {Screen::Editor, 'S', Alt | Shift, ""},
        {Screen::Editor, 'S', Alt | Ctrl, ""},
        {Screen::Editor, 'S', Ctrl, ""},
        {Screen::Editor, 'F', Alt, "LabelSearch_Click"},
        {Screen::Editor, 'P', Alt, "LabelPrint_Click"},
        {Screen::Editor, 'A', Alt, "LabelSave_Click"},
        {Screen::Editor, 'K', Alt, "LabelEncode_Click"},
        {Screen::Editor, 'C', Alt, "LabelClose_Click"},
        {Screen::Editor, keys::Return, None, ""},
        {Screen::Editor, keys::Escape, None, ""},
        // ...which do nothing while the editor is hidden.
        {Screen::Closed, F5, None, ""},
        {Screen::Closed, F6, None, ""},
        {Screen::Closed, F3, None, ""},
        {Screen::OpenPanel, 'S', Alt, ""},
        {Screen::HelpPage, 'F', Alt, ""},
        {Screen::Closed, 'P', Alt, ""},
        {Screen::SavePanel, 'C', Alt, ""},
        // On every screen.
        {Screen::OpenPanel, 'Y', Alt, "frmCallDlls"},
        {Screen::HelpPage, 'E', Alt, "ShowOptions_Click"},
        {Screen::SavePanel, 'I', Alt, "MenüInfo_Click"},
        {Screen::Editor, 'M', Alt, "Image1_Click"},
        {Screen::OpenPanel, 'B', Alt, "LabelEnde_Click"},
        {Screen::HelpPage, F4, Alt, "LabelEnde_Click"},
        {Screen::Closed, F4, None, ""},
        {Screen::Closed, F4, Alt | Ctrl, ""},
        {Screen::Closed, 'N', Alt, "LabelNew_Click"},
        {Screen::Editor, 'O', Alt, "LabelOpen_Click"},
        {Screen::Closed, 'Y', Alt | Shift, ""},
        // The idle drawing's mode key.
        {Screen::IdleDrawing, F9, None, "AdvanceDemoMode"},
        {Screen::IdleDrawing, F9, Ctrl, "AdvanceDemoMode"},
        {Screen::Closed, F9, None, ""},
        // OK and Cancel of what is shown.
        {Screen::OpenPanel, keys::Return, None, "Command1_Click"},
        {Screen::OpenPanel, keys::Return, Shift, "Command1_Click"},
        {Screen::OpenPanel, keys::Escape, None, "Command2_Click"},
        {Screen::OpenPanel, 'K', Alt, "Command1_Click"},
        {Screen::OpenPanel, 'A', Alt, "Command2_Click"},
        {Screen::SavePanel, keys::Return, None, "Command3_Click"},
        {Screen::SavePanel, keys::Escape, Ctrl, "Command4_Click"},
        {Screen::SavePanel, 'K', Alt, "Command3_Click"},
        {Screen::SavePanel, 'A', Alt, "Command4_Click"},
        {Screen::SavePanel, 'A', Alt | Shift, ""},
        {Screen::HelpPage, keys::Return, None, "InfoClose_Click"},
        {Screen::HelpPage, keys::Escape, None, "InfoClose_Click"},
        {Screen::HelpPage, 'K', Alt, "InfoClose_Click"},
        {Screen::HelpPage, 'A', Alt, ""},
        {Screen::HelpAndOpenPanel, keys::Return, None, "InfoClose_Click"},
        {Screen::HelpAndOpenPanel, keys::Escape, None, "Command2_Click"},
        {Screen::Closed, keys::Return, None, ""},
        {Screen::Closed, keys::Escape, None, ""},
        {Screen::Closed, 'K', Alt, ""},
        {Screen::Closed, 'A', Alt, ""},
        // Keys the table leaves to the focused control.
        {Screen::Editor, 'C', Ctrl, ""},
        {Screen::Editor, 'V', Ctrl, ""},
        {Screen::Editor, 'X', None, ""},
    };
    for (const auto& c : cases) {
        show(c.screen);
        EXPECT_EQ(screen.keyTableChoice(c.key, c.shift), QString::fromUtf8(c.operation))
            << nameOf(c.screen) << ", key " << c.key << ", shift " << c.shift;
    }
}

TEST_F(KeyTable, PendingFlagsHoldBackNewAndOpenOnEveryScreen) {
    for (Screen s : {Screen::Closed, Screen::Editor, Screen::OpenPanel}) {
        show(s);
        screen.PendingOpen = 1;
        EXPECT_EQ(screen.keyTableChoice('N', Alt), QString()) << nameOf(s);
        EXPECT_EQ(screen.keyTableChoice('O', Alt), QStringLiteral("LabelOpen_Click")) << nameOf(s);
        screen.PendingOpen = 0;
        screen.PendingNew = 1;
        EXPECT_EQ(screen.keyTableChoice('O', Alt), QString()) << nameOf(s);
        EXPECT_EQ(screen.keyTableChoice('N', Alt), QStringLiteral("LabelNew_Click")) << nameOf(s);
    }
}

TEST_F(KeyTable, KeyDownLeavesKeyAndShiftAsTheyWere) {
    show(Screen::OpenPanel);
    int keyCode = keys::Return, shift = Shift;
    screen.Form_KeyDown(keyCode, shift);
    EXPECT_EQ(keyCode, keys::Return);
    EXPECT_EQ(shift, Shift);
}

// A key that no control uses is offered to each parent in turn; the table
// still runs once for it.
TEST_F(KeyTable, RunsOnceForAKeyPassedUpToTheWindow) {
    show(Screen::Editor);
    SetClock([] { return QDateTime(QDate(2010, 12, 2), QTime(14, 5, 33)); });
    screen.Text2->setText(QString());
    QTest::keyClick(screen.FInfo, Qt::Key_F5);
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("02.12.2010 14:05:33"));

    show(Screen::IdleDrawing);
    screen.DemoCircles = 1;
    screen.DemoLines = screen.DemoDots = screen.DemoMovingLine = 0;
    QTest::keyClick(screen.DemoForm, Qt::Key_F9);
    EXPECT_EQ(screen.DemoLines, 1);
    EXPECT_EQ(screen.DemoDots, 0);
}

TEST_F(KeyTable, PassesEveryKeyOnToTheFocusedControl) {
    show(Screen::OpenPanel);
    screen.Dateiname->show();
    QSignalSpy confirmed(screen.Dateiname, &QLineEdit::returnPressed);
    QTest::keyClick(screen.Dateiname, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 1);

    show(Screen::Editor);
    screen.Text2->setText(QString());
    QTest::keyClick(screen.Text2, Qt::Key_F6);
    QTest::keyClick(screen.Text2, Qt::Key_Z);
    EXPECT_TRUE(screen.Text2->Text().endsWith(u'z'));
    EXPECT_EQ(screen.Text2->Length(), 11);
}

TEST_F(KeyTable, KeysOfOtherWindowsAreNotPreviewed) {
    show(Screen::Editor);
    screen.Text2->setText(QString());
    QLineEdit elsewhere;
    QTest::keyClick(&elsewhere, Qt::Key_F5);
    QTest::keyClick(&elsewhere, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(screen.Text2->isEmpty());
}
