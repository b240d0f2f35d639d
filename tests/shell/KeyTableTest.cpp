#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/window/Keys.h"
#include "services/Funktionen.h"
#include "shell/IdleDrawingState.h"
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
        MainScreen::KeyCommand command;  // nullptr when the key does nothing
    } cases[] = {
        // Help only from the closed screen or the help page.
        {Screen::Closed, F1, None, &MainScreen::Label3_Click},
        {Screen::Closed, F1, Shift | Ctrl, &MainScreen::Label3_Click},
        {Screen::Closed, 'H', Alt, &MainScreen::Label3_Click},
        {Screen::Closed, 'H', Alt | Shift, nullptr},
        {Screen::HelpPage, F1, None, &MainScreen::Label3_Click},
        {Screen::Editor, F1, None, nullptr},
        {Screen::Editor, 'H', Alt, nullptr},
        {Screen::OpenPanel, F1, None, nullptr},
        {Screen::SavePanel, 'H', Alt, nullptr},
        // The editor's commands, with any modifier on the function keys and
        // Alt alone on the letters.
        {Screen::Editor, F5, None, &MainScreen::InsertDateTime},
        {Screen::Editor, F5, Ctrl, &MainScreen::InsertDateTime},
        {Screen::Editor, F5, Shift | Alt, &MainScreen::InsertDateTime},
        {Screen::Editor, F6, Shift, &MainScreen::InsertStarDate},
        {Screen::Editor, F3, Shift, &MainScreen::FindNext},
        {Screen::Editor, 'S', Alt, &MainScreen::SaveNow},
        {Screen::Editor, 'S', Alt | Shift, nullptr},
        {Screen::Editor, 'S', Alt | Ctrl, nullptr},
        {Screen::Editor, 'S', Ctrl, nullptr},
        {Screen::Editor, 'F', Alt, &MainScreen::LabelSearch_Click},
        {Screen::Editor, 'P', Alt, &MainScreen::LabelPrint_Click},
        {Screen::Editor, 'A', Alt, &MainScreen::LabelSave_Click},
        {Screen::Editor, 'K', Alt, &MainScreen::LabelEncode_Click},
        {Screen::Editor, 'C', Alt, &MainScreen::LabelClose_Click},
        {Screen::Editor, keys::Return, None, nullptr},
        {Screen::Editor, keys::Escape, None, nullptr},
        // ...which do nothing while the editor is hidden.
        {Screen::Closed, F5, None, nullptr},
        {Screen::Closed, F6, None, nullptr},
        {Screen::Closed, F3, None, nullptr},
        {Screen::OpenPanel, 'S', Alt, nullptr},
        {Screen::HelpPage, 'F', Alt, nullptr},
        {Screen::Closed, 'P', Alt, nullptr},
        {Screen::SavePanel, 'C', Alt, nullptr},
        // On every screen.
        {Screen::OpenPanel, 'Y', Alt, &MainScreen::MenüSysInfo_Click},
        {Screen::HelpPage, 'E', Alt, &MainScreen::ShowOptions_Click},
        {Screen::SavePanel, 'I', Alt, &MainScreen::MenüInfo_Click},
        {Screen::Editor, 'M', Alt, &MainScreen::Image1_Click},
        {Screen::OpenPanel, 'B', Alt, &MainScreen::LabelEnde_Click},
        {Screen::HelpPage, F4, Alt, &MainScreen::LabelEnde_Click},
        {Screen::Closed, F4, None, nullptr},
        {Screen::Closed, F4, Alt | Ctrl, nullptr},
        {Screen::Closed, 'N', Alt, &MainScreen::LabelNew_Click},
        {Screen::Editor, 'O', Alt, &MainScreen::LabelOpen_Click},
        {Screen::Closed, 'Y', Alt | Shift, nullptr},
        // The idle drawing's mode key.
        {Screen::IdleDrawing, F9, None, &MainScreen::AdvanceDemoMode},
        {Screen::IdleDrawing, F9, Ctrl, &MainScreen::AdvanceDemoMode},
        {Screen::Closed, F9, None, nullptr},
        // OK and Cancel of what is shown.
        {Screen::OpenPanel, keys::Return, None, &MainScreen::Command1_Click},
        {Screen::OpenPanel, keys::Return, Shift, &MainScreen::Command1_Click},
        {Screen::OpenPanel, keys::Escape, None, &MainScreen::Command2_Click},
        {Screen::OpenPanel, 'K', Alt, &MainScreen::Command1_Click},
        {Screen::OpenPanel, 'A', Alt, &MainScreen::Command2_Click},
        {Screen::SavePanel, keys::Return, None, &MainScreen::Command3_Click},
        {Screen::SavePanel, keys::Escape, Ctrl, &MainScreen::Command4_Click},
        {Screen::SavePanel, 'K', Alt, &MainScreen::Command3_Click},
        {Screen::SavePanel, 'A', Alt, &MainScreen::Command4_Click},
        {Screen::SavePanel, 'A', Alt | Shift, nullptr},
        {Screen::HelpPage, keys::Return, None, &MainScreen::InfoClose_Click},
        {Screen::HelpPage, keys::Escape, None, &MainScreen::InfoClose_Click},
        {Screen::HelpPage, 'K', Alt, &MainScreen::InfoClose_Click},
        {Screen::HelpPage, 'A', Alt, nullptr},
        {Screen::HelpAndOpenPanel, keys::Return, None, &MainScreen::InfoClose_Click},
        {Screen::HelpAndOpenPanel, keys::Escape, None, &MainScreen::Command2_Click},
        {Screen::Closed, keys::Return, None, nullptr},
        {Screen::Closed, keys::Escape, None, nullptr},
        {Screen::Closed, 'K', Alt, nullptr},
        {Screen::Closed, 'A', Alt, nullptr},
        // Keys the table leaves to the focused control.
        {Screen::Editor, 'C', Ctrl, nullptr},
        {Screen::Editor, 'V', Ctrl, nullptr},
        {Screen::Editor, 'X', None, nullptr},
    };
    for (const auto& c : cases) {
        show(c.screen);
        EXPECT_TRUE(screen.keyTableChoice(c.key, c.shift) == c.command)
            << nameOf(c.screen) << ", key " << c.key << ", shift " << c.shift;
    }
}

TEST_F(KeyTable, PendingFlagsHoldBackNewAndOpenOnEveryScreen) {
    for (Screen s : {Screen::Closed, Screen::Editor, Screen::OpenPanel}) {
        show(s);
        screen.PendingOpen = 1;
        EXPECT_TRUE(screen.keyTableChoice('N', Alt) == nullptr) << nameOf(s);
        EXPECT_TRUE(screen.keyTableChoice('O', Alt) == &MainScreen::LabelOpen_Click) << nameOf(s);
        screen.PendingOpen = 0;
        screen.PendingNew = 1;
        EXPECT_TRUE(screen.keyTableChoice('O', Alt) == nullptr) << nameOf(s);
        EXPECT_TRUE(screen.keyTableChoice('N', Alt) == &MainScreen::LabelNew_Click) << nameOf(s);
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
    screen.idleDrawing().setMode(1, 0, 0, 0);
    QTest::keyClick(screen.DemoForm, Qt::Key_F9);
    EXPECT_EQ(screen.idleDrawing().DemoLines, 1);
    EXPECT_EQ(screen.idleDrawing().DemoDots, 0);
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
