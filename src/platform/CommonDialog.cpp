#include "platform/CommonDialog.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Failure.h"
#include "platform/Printer.h"
#include "platform/WatchedCalls.h"

#include <QColorDialog>
#include <QFile>
#include <QPrintDialog>
#include <QStandardPaths>
#include <qpa/qplatformdialoghelper.h>

#include <atomic>

namespace platform {
namespace {
ScriptedCommonDialogs* scripted = nullptr;

// Qt's colour dialog reads its custom colours from QtProject.conf in the
// user's configuration folder when the first one is made, and writes them
// back when a dialog goes after one was added; both run on a worker here.
QByteArray qtCustomColoursFile() {
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/QtProject.conf"));
}

std::atomic<bool> customColoursRead{false};

// Until the first read has come back no colour dialog may be made: it
// would wait for that read.
bool readCustomColours() {
    if (customColoursRead)
        return true;
    try {
        watched::call({qtCustomColoursFile()}, "read", [] {
            QColorDialog::customColor(0);
            customColoursRead = true;
            return true;
        });
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// Writes the custom colours as a dialog's going does (a set of the dialog's
// options going writes them when one was added); false when the write has
// not come back.
bool writeCustomColours() {
    try {
        watched::call({qtCustomColoursFile()}, "write", [] {
            QColorDialogOptions::create();
            return true;
        });
        return true;
    } catch (const Failure&) {
        return false;
    }
}
}  // namespace

ScriptedCommonDialogs::ScriptedCommonDialogs() : previous_(scripted) { scripted = this; }

ScriptedCommonDialogs::~ScriptedCommonDialogs() { scripted = previous_; }

std::optional<quint32> ScriptedCommonDialogs::nextColour() {
    ++coloursShown_;
    if (colours_.empty())
        return std::nullopt;
    const std::optional<quint32> answer = colours_.front();
    colours_.pop_front();
    return answer;
}

std::optional<quint32> ShowColor(QWidget* parent, quint32 initial) {
    if (scripted)
        return scripted->nextColour();
    if (!readCustomColours()) {
        MsgBox(watched::notReadyText() + QLatin1Char('.'), mb::Critical);
        return std::nullopt;
    }
    auto* dialog = new QColorDialog(colorFromNumber(initial), parent ? parent : askingWindow());
    putInFront(dialog);
    std::optional<quint32> chosen;
    if (dialog->exec() == QDialog::Accepted && dialog->selectedColor().isValid())
        chosen = numberFromColor(dialog->selectedColor());
    if (writeCustomColours()) {
        delete dialog;
    } else {
        // Its going would write the custom colours on this thread: it is
        // kept, hidden and on its own, for the program's life.
        dialog->setParent(nullptr);
    }
    return chosen;
}

void ShowPrinter(QWidget* parent) {
    if (scripted) {
        scripted->notePrinterSetup();
        return;
    }
    QPrintDialog dialog(&printer(), parent ? parent : askingWindow());
    putInFront(&dialog);
    dialog.exec();
}

}  // namespace platform
