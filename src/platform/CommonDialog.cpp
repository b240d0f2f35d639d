#include "platform/CommonDialog.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"

#include <QColorDialog>
#include <QPrintDialog>

namespace platform {
namespace {
ScriptedCommonDialogs* scripted = nullptr;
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
    QColorDialog dialog(colorFromNumber(initial), parent ? parent : askingWindow());
    putInFront(&dialog);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return numberFromColor(dialog.selectedColor());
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
