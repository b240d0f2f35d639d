#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "platform/system/Failure.h"
#include "platform/window/Form.h"
#include "platform/text/NumberText.h"
#include "platform/desktop/ProgramEnd.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/EventPump.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "services/Switches.h"

#include <QScopeGuard>

#include <initializer_list>

using platform::runStep;
using platform::visibility::shown;
namespace twips = platform::twips;

namespace {

// A text that is no number is no 1: the sound stays off, the place unstored.
bool settingIsOne(const settings::Entry& entry) {
    bool one = false;
    platform::runStep([&] { one = SettingNumber(entry) == 1; });
    return one;
}

}  // namespace

bool MainScreen::exitRunning() const { return sequences_->exitDepth > 0; }

void MainScreen::LabelEnde_Click() {
    // In the middle of a close, new, open or cancel the editor holds no text
    // of its own (the document may wait in the stash): it would count as
    // unchanged and the program would end without the question.
    if (DocumentSequenceBusy()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    ++sequences_->exitDepth;
    const auto done = qScopeGuard([&] { --sequences_->exitDepth; });
    ClearPending();
    PendingExit = 1;

    // What covers the document goes first, the first match only.
    if (shown({text1})) {
        InfoClose_Click();
        repaint();
    } else if (shown({Command1, Command2, Drive1, Dir1, File1})) {
        Command2_Click();
        repaint();
    } else if (shown({Command3, Command4, Drive1, Dir1, File1})) {
        Command4_Click();
        repaint();
        // The panel's Cancel drops every waiting command; the exit still
        // waits, so that a save through the question's Yes ends the program.
        ClearPending();
        PendingExit = 1;
    }

    LabelClose_Click();
    ExitProgram();
}

void MainScreen::ExitProgram() {
    if (Text2->isHidden() && Hilfe->isHidden())
        runStep([&] {
            twips::Move(DorviBorderVert, twips::Left(DorviBorderVert), twips::Height(this),
                        twips::Width(DorviBorderVert), twips::Height(DorviBorderVert));
        });
    repaint();

    // No end sound while a file panel is up: the save-as panel waits for
    // the save that will end the program.
    if (Dir1->isHidden() && File1->isHidden())
        runStep([&] { PlayEndSound(); });
    StoreStartSettings();

    repaint();
    platform::sound::sendCommand(QStringLiteral("Close Wave"));

    if (TextIsUnmodified()) {
        RemoveTrayIcon();
        repaint();
        platform::endProgram();
    }
}

void MainScreen::PlayEndSound() {
    // Unlike the other sounds: the setting goes through the step's error
    // handling, and the box is read only while the setting is off.
    const bool soundsOn = settingIsOne(settings::Sounds) || switches::soundBoxTicked();
    if (!soundsOn || !CheckEndSound())
        return;
    const QString path = settings::read(settings::sound::ProgEnd);
    platform::sound::sendCommand(QStringLiteral("Open") + path + QStringLiteral("Type Wave"));
    platform::sound::playAndWait(path);
    // The sound held the keys typed meanwhile; a box after it lets them act first.
    platform::events::noteInputHeld();
    platform::sound::sendCommand(QStringLiteral("Close Wave"));
}

void MainScreen::StoreStartSettings() {
    runStep([&] { settings::write(settings::MinStart, QString::number(MinStartOption)); });
    runStep([&] { settings::write(settings::FullScreen, QString::number(FullScreenOption)); });
    runStep([&] {
        // A minimised or maximised window keeps the place stored before.
        if (!settingIsOne(settings::RecalLocation) || windowState() != Qt::WindowNoState)
            return;
        if (HiddenInTray == 0) {
            settings::write(settings::LocationLeft, platform::numbers::decimalText(twips::Left(this)));
            settings::write(settings::LocationTop, platform::numbers::decimalText(twips::Top(this)));
        } else if (HiddenInTray == 1) {
            // The place the window had before it went into the tray.
            settings::write(settings::LocationLeft, settings::read(settings::KeptLeft));
            settings::write(settings::LocationTop, settings::read(settings::KeptTop));
        }
    });
}

void MainScreen::SessionEnding() {
    if (!exitRunning())
        LabelEnde_Click();
}

void MainScreen::endBySignal() {
    StoreStartSettings();
    runStep([&] { RemoveTrayIcon(); });
    platform::endProgram();
}
