#include "shell/MainScreen.h"

#include "options/Options.h"
#include "platform/Failure.h"
#include "platform/Form.h"
#include "platform/NumberText.h"
#include "platform/ProgramEnd.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"
#include "shell/Funktionen.h"

#include <QApplication>

#include <cstdlib>
#include <initializer_list>

using platform::runStep;
namespace twips = platform::twips;

namespace {

const QString Optionen = QStringLiteral("Optionen");

bool settingIs(const QString& key, const QString& defaultValue, double value) {
    bool ok = false;
    const double v = platform::numbers::leadingNumber(GetSetting(Optionen, key, defaultValue), &ok);
    return ok && v == value;
}

}  // namespace

void MainScreen::LabelEnde_Click() {
    PendingExit = 1;
    PendingClose = 0;
    PendingNew = 0;
    PendingOpen = 0;

    // What covers the document goes first, the first match only. The help
    // page is taken away by its own close button's handler once it exists.
    const auto shown = [](std::initializer_list<const QWidget*> widgets) {
        for (const QWidget* w : widgets)
            if (w->isHidden())
                return false;
        return true;
    };
    if (shown({Command1, Command2, Drive1, Dir1, File1})) {
        Command2_Click();
        repaint();
    } else if (shown({Command3, Command4, Drive1, Dir1, File1})) {
        Command4_Click();
        repaint();
        // The panel's Cancel drops every waiting command; the exit still
        // waits, so that a save through the question's Yes ends the program.
        PendingExit = 1;
        PendingClose = PendingNew = PendingOpen = 0;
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

    if (Dir1->isHidden() && File1->isHidden()) {
        const bool soundsOn = settingIs(QStringLiteral("Sounds"), QStringLiteral("0"), 1)
                              || platform::loaded<Options>().Check5->Value() == 1;
        const QString path = GetSetting(QStringLiteral("Sounds"), QStringLiteral("ProgEnd"));
        if (soundsOn && !path.isEmpty() && platform::textfile::probe(path)) {
            platform::sound::sendCommand(QStringLiteral("Open") + path + QStringLiteral("Type Wave"));
            platform::sound::playAndWait(path);
            platform::sound::sendCommand(QStringLiteral("Close Wave"));
        }
    }

    SaveSetting(Optionen, QStringLiteral("MinStart"), QString::number(MinStartOption));
    SaveSetting(Optionen, QStringLiteral("FullScreen"), QString::number(FullScreenOption));

    const bool normal = windowState() == Qt::WindowNoState;
    if (HiddenInTray == 0 && normal && settingIs(QStringLiteral("RecalLocation"), QStringLiteral("0"), 1)) {
        SaveSetting(QStringLiteral("Location"), QStringLiteral("Left"), platform::numbers::decimalText(twips::Left(this)));
        SaveSetting(QStringLiteral("Location"), QStringLiteral("Top"), platform::numbers::decimalText(twips::Top(this)));
    } else if (HiddenInTray == 1 && normal && settingIs(QStringLiteral("RecalLocation"), QStringLiteral("0"), 1)) {
        SaveSetting(QStringLiteral("Location"), QStringLiteral("Left"), GetSetting(QStringLiteral("Location1"), QStringLiteral("Left"), QStringLiteral("0")));
        SaveSetting(QStringLiteral("Location"), QStringLiteral("Top"), GetSetting(QStringLiteral("Location1"), QStringLiteral("Top"), QStringLiteral("0")));
    }

    repaint();
    platform::sound::sendCommand(QStringLiteral("Close Wave"));

    if (TextIsUnmodified()) {
        RemoveTrayIcon();
        repaint();
        platform::endProgram();
    }
}
