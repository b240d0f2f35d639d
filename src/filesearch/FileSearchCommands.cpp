#include "shell/MainScreen.h"

#include "filesearch/WinSeek.h"
#include "platform/system/Failure.h"
#include "services/Funktionen.h"

using platform::runStep;

void MainScreen::SFile_Click() {
    WinSeek& search = platform::loaded<WinSeek>();
    runStep([&] { search.txtSearchSpec->setText(PatternForFilter(Endungen->currentText())); });
    runStep([&] { search.drvList->setDrive(Drive1->Drive()); });
    runStep([&] { search.dirList->setPath(Dir1->Path()); });
    runStep([&] { search.filList->setPath(File1->Path()); });
    runStep([&] { search.ShowModal(); });
}

void MainScreen::SearchFile_Click() { SFile_Click(); }
