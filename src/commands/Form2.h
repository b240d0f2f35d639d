#pragma once

#include "platform/window/Form.h"

#include <QAction>
#include <QMenu>

#include <array>

// The hidden window that holds the popup menus: the tray menu, the window's
// right-click menu, the recent files and the file panel's two menus. It is
// never shown (start-up in the tray shows it and hides it at once); its menus
// pop up over the main window.
class Form2 : public platform::Form {
    Q_OBJECT

public:
    Form2();

    QMenu* MenüTask;
    QAction* MenüShow;
    QAction* MOpt;
    QAction* ttt;
    QAction* TaskMenüSysInfo;
    QAction* MenüTaskInfo;
    QAction* Trenn;
    QAction* MenüEnde;

    QMenu* MenüOptions;
    QAction* ShowOptions;
    QAction* ee;
    QAction* MenüMini;
    QAction* MenüSysInfo;
    QAction* tt;
    QAction* MenüInfo;

    QMenu* SubFiles;
    QAction* File1;
    QAction* File2;
    QAction* File3;
    QAction* File4;
    QAction* File5;
    QAction* File6;
    QAction* No;

    QMenu* NewDir;
    QAction* SFile;
    QAction* NewDirectory;

    QMenu* NewFile;
    QAction* SearchFile;
    QAction* NewFolder;
    QAction* mnuDeleteFile;
    QAction* dd;
    QAction* FileProp;

    // File1 to File6 by entry number (index 0 is entry 1).
    std::array<QAction*, 6> recentFileItems() const { return {File1, File2, File3, File4, File5, File6}; }

    // Each item's Click calls the main window's procedure of the same name
    // and does nothing else. Items whose command is not built yet stay
    // without a handler.
    void MenüShow_Click();
    void MenüEnde_Click();
    void MenüMini_Click();
    void File1_Click();
    void File2_Click();
    void File3_Click();
    void File4_Click();
    void File5_Click();
    void File6_Click();
    void NewFolder_Click();
    void mnuDeleteFile_Click();
    void FileProp_Click();
    void NewDirectory_Click();

protected:
    void resetToDesign() override;

private:
    void buildMenus();
    void connectItems();
};
