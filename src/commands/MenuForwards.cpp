#include "shell/MainScreen.h"

#include "platform/window/PictureButton.h"

void MainScreen::connectCommands() {
    connect(LabelPrint, &platform::PictureButton::Click, this, &MainScreen::LabelPrint_Click);
}

void MainScreen::MenüEnde_Click() { LabelEnde_Click(); }
void MainScreen::MenüMini_Click() { Image1_Click(); }
void MainScreen::MenüShow_Click() { ReZoom(); }
