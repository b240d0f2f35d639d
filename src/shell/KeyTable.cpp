#include "shell/MainScreen.h"

#include "platform/window/KeyPreview.h"

#include "platform/window/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <vector>

namespace keys = platform::keys;
using platform::visibility::shown;

namespace {

constexpr int KeyA = 'A', KeyB = 'B', KeyC = 'C', KeyE = 'E', KeyF = 'F', KeyH = 'H', KeyI = 'I', KeyK = 'K',
              KeyM = 'M', KeyN = 'N', KeyO = 'O', KeyP = 'P', KeyS = 'S', KeyY = 'Y';
constexpr int F1 = keys::F1, F3 = keys::F1 + 2, F4 = keys::F1 + 3, F5 = keys::F1 + 4, F6 = keys::F1 + 5,
              F9 = keys::F1 + 8;

bool editorShown(const MainScreen& s) { return shown(s.Text2); }
bool editorHidden(const MainScreen& s) { return !shown(s.Text2); }
bool fileListsHidden(const MainScreen& s) { return !shown(s.Drive1) && !shown(s.Dir1) && !shown(s.File1); }
bool closedScreen(const MainScreen& s) { return editorHidden(s) && fileListsHidden(s); }
bool fileListsShown(const MainScreen& s) { return shown(s.Drive1) && shown(s.Dir1) && shown(s.File1); }
bool openPanelUp(const MainScreen& s) { return fileListsShown(s) && shown(s.Command1) && shown(s.Command2); }
bool savePanelUp(const MainScreen& s) { return fileListsShown(s) && shown(s.Command3) && shown(s.Command4); }
bool helpPageShown(const MainScreen& s) { return shown(s.text1); }
bool idleDrawingShown(const MainScreen& s) { return shown(s.DemoForm); }
bool noNewPending(const MainScreen& s) { return s.PendingNew == 0; }
bool noOpenPending(const MainScreen& s) { return s.PendingOpen == 0; }

// Alt+letter means Alt alone; the function keys, Enter and Esc count with
// any modifier held.
enum class Modifiers { Any, AltAlone };

struct KeyRow {
    int key;
    Modifiers modifiers;
    bool (*holds)(const MainScreen&);  // nullptr: no further condition
    MainScreen::KeyCommand command;
};

// Tested from the top; the first row whose key and condition hold runs and
// ends the search. The OK and Cancel keys' cases are rows of their own, in
// the order in which they are tested.
const std::vector<KeyRow>& keyTable() {
    using M = Modifiers;
    static const std::vector<KeyRow> table = {
        {F1, M::Any, closedScreen, &MainScreen::Label3_Click},
        {F9, M::Any, idleDrawingShown, &MainScreen::AdvanceDemoMode},
        {F5, M::Any, editorShown, &MainScreen::InsertDateTime},
        {F6, M::Any, editorShown, &MainScreen::InsertStarDate},
        {KeyY, M::AltAlone, nullptr, &MainScreen::MenüSysInfo_Click},
        {KeyS, M::AltAlone, editorShown, &MainScreen::SaveNow},
        {KeyF, M::AltAlone, editorShown, &MainScreen::LabelSearch_Click},
        {F3, M::Any, editorShown, &MainScreen::FindNext},
        {F4, M::AltAlone, nullptr, &MainScreen::LabelEnde_Click},
        {KeyM, M::AltAlone, nullptr, &MainScreen::Image1_Click},
        {KeyH, M::AltAlone, closedScreen, &MainScreen::Label3_Click},
        {KeyE, M::AltAlone, nullptr, &MainScreen::ShowOptions_Click},
        {KeyI, M::AltAlone, nullptr, &MainScreen::MenüInfo_Click},
        {KeyN, M::AltAlone, noOpenPending, &MainScreen::LabelNew_Click},
        {KeyO, M::AltAlone, noNewPending, &MainScreen::LabelOpen_Click},
        {KeyP, M::AltAlone, editorShown, &MainScreen::LabelPrint_Click},
        {KeyA, M::AltAlone, editorShown, &MainScreen::LabelSave_Click},
        {KeyK, M::AltAlone, editorShown, &MainScreen::LabelEncode_Click},
        {KeyC, M::AltAlone, editorShown, &MainScreen::LabelClose_Click},
        {KeyB, M::AltAlone, nullptr, &MainScreen::LabelEnde_Click},
        {keys::Return, M::Any, helpPageShown, &MainScreen::InfoClose_Click},
        {keys::Return, M::Any, openPanelUp, &MainScreen::Command1_Click},
        {keys::Return, M::Any, savePanelUp, &MainScreen::Command3_Click},
        {keys::Escape, M::Any, openPanelUp, &MainScreen::Command2_Click},
        {keys::Escape, M::Any, helpPageShown, &MainScreen::InfoClose_Click},
        {keys::Escape, M::Any, savePanelUp, &MainScreen::Command4_Click},
        {KeyK, M::AltAlone, helpPageShown, &MainScreen::InfoClose_Click},
        {KeyK, M::AltAlone, openPanelUp, &MainScreen::Command1_Click},
        {KeyK, M::AltAlone, savePanelUp, &MainScreen::Command3_Click},
        {KeyA, M::AltAlone, openPanelUp, &MainScreen::Command2_Click},
        {KeyA, M::AltAlone, savePanelUp, &MainScreen::Command4_Click},
    };
    return table;
}

const KeyRow* chosenRow(const MainScreen& screen, int keyCode, int shift) {
    for (const KeyRow& row : keyTable()) {
        if (row.key != keyCode)
            continue;
        if (row.modifiers == Modifiers::AltAlone && shift != keys::AltMask)
            continue;
        if (row.holds && !row.holds(screen))
            continue;
        return &row;
    }
    return nullptr;
}

}  // namespace

void MainScreen::connectKeyTable() {
    platform::installKeyPreview(this, [this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
    connectEditorKeys();
}

void MainScreen::Form_KeyDown(int& KeyCode, int& Shift) {
    if (const KeyRow* row = chosenRow(*this, KeyCode, Shift))
        (this->*row->command)();
}

MainScreen::KeyCommand MainScreen::keyTableChoice(int keyCode, int shift) const {
    const KeyRow* row = chosenRow(*this, keyCode, shift);
    return row ? row->command : nullptr;
}
