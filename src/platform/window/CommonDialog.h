#pragma once

#include <QString>

#include <deque>
#include <optional>

class QWidget;

// The common dialogs for choosing a colour and setting up the printer, in
// place of the Windows common dialog control.
namespace platform {

// Shows the colour chooser, preset to `initial` (a colour number); the chosen
// colour number, or nothing when the user cancelled.
std::optional<quint32> ShowColor(QWidget* parent, quint32 initial);

// Shows the printer setup on the printer that printing uses; a cancel
// changes nothing and reports nothing.
void ShowPrinter(QWidget* parent);

// Where a print to the file typed in the printer setup goes: a relative
// name lies in the home folder.
QString printFileTarget(const QString& typed);

// A scripted answerer for tests: while it exists no dialog opens. Each colour
// chooser takes the next queued answer (nothing queued: Cancel); each printer
// setup is counted.
class ScriptedCommonDialogs {
public:
    ScriptedCommonDialogs();
    ~ScriptedCommonDialogs();
    ScriptedCommonDialogs(const ScriptedCommonDialogs&) = delete;
    ScriptedCommonDialogs& operator=(const ScriptedCommonDialogs&) = delete;

    void chooseColour(quint32 colour) { colours_.push_back(colour); }
    void cancelColour() { colours_.push_back(std::nullopt); }

    int coloursShown() const { return coloursShown_; }
    int printerSetupsShown() const { return printerSetups_; }

    std::optional<quint32> nextColour();
    void notePrinterSetup() { ++printerSetups_; }

private:
    std::deque<std::optional<quint32>> colours_;
    int coloursShown_ = 0;
    int printerSetups_ = 0;
    ScriptedCommonDialogs* previous_ = nullptr;
};

}  // namespace platform
