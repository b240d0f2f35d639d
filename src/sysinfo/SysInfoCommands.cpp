#include "shell/MainScreen.h"

#include "commands/Form2.h"
#include "sysinfo/Info.h"
#include "sysinfo/frmCallDlls.h"

void MainScreen::connectSystemInfo() {
    connect(Label2, &platform::Label::Click, this, &MainScreen::Label2_Click);
    Form2& menus = platform::instanceOf<Form2>();
    connect(menus.MenüSysInfo, &QAction::triggered, this, &MainScreen::MenüSysInfo_Click);
    connect(menus.TaskMenüSysInfo, &QAction::triggered, this, &MainScreen::TaskMenüSysInfo_Click);
    connect(menus.MenüInfo, &QAction::triggered, this, &MainScreen::MenüInfo_Click);
    connect(menus.MenüTaskInfo, &QAction::triggered, this, &MainScreen::MenüTaskInfo_Click);
}

void MainScreen::Label2_Click() { platform::instanceOf<frmCallDlls>().Show(); }
void MainScreen::MenüSysInfo_Click() { platform::instanceOf<frmCallDlls>().Show(); }
void MainScreen::TaskMenüSysInfo_Click() { platform::instanceOf<frmCallDlls>().Show(); }
void MainScreen::MenüInfo_Click() { platform::instanceOf<Info>().Show(); }
void MainScreen::MenüTaskInfo_Click() { platform::instanceOf<Info>().Show(); }

void MainScreen::unloadSystemInformation() {
    auto& systemInformation = platform::instanceOf<frmCallDlls>();
    if (systemInformation.isLoaded())
        systemInformation.Unload();
}
