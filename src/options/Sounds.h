#pragma once

#include "services/DialogChrome.h"
#include "options/SoundAssignments.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <array>

// The sound-event dialog: a wave file for each of the 25 events, shown from
// the assignments in force and kept pending (section SoundsBackup) until the
// options dialog's OK. Modeless and above other windows; the options dialog
// stays disabled behind it.
class Sounds : public platform::Form {
    Q_OBJECT

public:
    Sounds();

    platform::PictureButton* Image1;
    platform::PictureButton* Image2;
    std::array<QLabel*, 2> Label1;
    QListWidget* ListEvent;
    QLineEdit* TextFile;
    QPushButton* Command2;  // play
    QPushButton* Command3;  // stop
    QPushButton* Command1;  // browse
    QPushButton* Command5;  // sound pack
    QPushButton* Command4;  // system sounds
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    QLineEdit* Text1;       // hidden, always empty: plays silence
    platform::Timer* Timer1;

    DialogChrome* Chrome;

    std::array<QString, SoundEventRows> EventSoundFiles;
    QString ShownSoundFile;

    // Opens the dialog from the assignments in force, row 1 selected.
    void LoadSounds();
    // Stores TextFile for the selected row.
    void File();

    void ListEvent_Click();
    void ListEvent_DblClick();
    void TextFile_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void InstallSoundPackFrom();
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
    void readAssignments();
    void slideOut();
    void closeDialog();
    void backToDialog(double left, double top);
    void fillFromPack(const QString& folder);
    bool packListOpens(const QString& folder) const;
    void centredPlace(double& left, double& top) const;

    bool closing_ = false;
};
