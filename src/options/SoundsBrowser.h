#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

// The wave-file chooser of the sound-event dialog: drive, folder and file
// lists, a type box and the full path of the chosen file, which OK hands back
// to the sound-event dialog's row. Modeless and above other windows; the
// sound-event dialog stays disabled behind it.
class SoundsBrowser : public platform::Form {
    Q_OBJECT

public:
    SoundsBrowser();

    platform::PictureButton* Image3;
    platform::PictureButton* Image2;
    platform::PictureButton* Image4;
    platform::FileListBox* File1;
    platform::DirListBox* Dir1;
    platform::DriveListBox* Drive1;
    QComboBox* Endungen;
    QLabel* Label1;
    QLineEdit* Dateiname;
    QPushButton* Command2;  // play
    QPushButton* Command3;  // stop
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    platform::Timer* Timer1;

    DialogChrome* Chrome;

    void Drive1_Change();
    void Dir1_Change();
    void Endungen_Change();
    void File1_Click();
    void File1_DblClick();
    void Command2_Click();
    void Command3_Click();
    void LabelOK_Click();
    void LabelCancel_Click();
    void Form_KeyDown(int& KeyCode, int& Shift);

protected:
    void Form_Load() override;
    void resetToDesign() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void wireChrome();
    // Runs a step of the opening or of a drive change; a failure asks Retry
    // or Cancel. False when the user cancelled.
    bool retrying(const std::function<void()>& step);
    void slideOut();
    void closeBrowser();

    bool closing_ = false;
};
