#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "document/DocumentState.h"
#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/files/TextFile.h"
#include "services/Funktionen.h"

#include <QCursor>

using platform::runStep;

void MainScreen::SubFile1_Click() { openRecentFile(1); }
void MainScreen::SubFile2_Click() { openRecentFile(2); }
void MainScreen::SubFile3_Click() { openRecentFile(3); }
void MainScreen::SubFile4_Click() { openRecentFile(4); }
void MainScreen::SubFile5_Click() { openRecentFile(5); }
void MainScreen::SubFile6_Click() { openRecentFile(6); }

void MainScreen::openRecentFile(int entry) {
    const QAction* item = platform::loaded<Form2>().recentFileItems().at(entry - 1);
    // The caption is "&1 " and the path.
    const QString path = item->text().mid(3);
    Dateiname->setText(path);
    Command1_Click();
    if (!platform::textfile::probeWithin(Dateiname->text(), platform::folders::timeout(),
                                         [] { platform::events::keepPainted(); }))
        return;
    // The path is kept here: a change of drive or folder cuts the name box
    // down to the bare name, and the lists should still end in the folder.
    runStep([&] { Drive1->setDrive(path); });
    runStep([&] { File1->setFileName(path); });
    runStep([&] { Dir1->setPath(File1->Path()); });
    runStep([&] { SelectFilterForExtension(GetExtension(path)); });
}

void MainScreen::FInfo_Click() {
    if (Text2->isHidden())
        return;
    runStep([&] { ShowFileProperties(documentState_->CurrentFilePath, this); });
}

void MainScreen::Dir1_MouseDown(int Button, int, double, double) {
    if (Button == 2)
        platform::loaded<Form2>().NewDir->popup(QCursor::pos());
}

void MainScreen::File1_MouseDown(int Button, int Shift, double X, double Y) {
    Form2& menus = platform::loaded<Form2>();
    const QString name = File1->FileName();
    if (!name.isEmpty()) {
        menus.FileProp->setText(QStringLiteral("&Eigenschaften von ") + name);
        menus.FileProp->setEnabled(true);
        menus.mnuDeleteFile->setEnabled(true);
    } else {
        menus.mnuDeleteFile->setEnabled(false);
        menus.FileProp->setText(QStringLiteral("&Eigenschaften"));
        menus.FileProp->setEnabled(false);
    }
    if (Button == 2)
        menus.NewFile->popup(QCursor::pos());
}
