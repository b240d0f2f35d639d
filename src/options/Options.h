#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/PictureButton.h"

// The options dialog. Besides its own use, its check boxes Check3
// (animations) and Check5 (sound effects) are live switches that the whole
// program reads; reading them loads the dialog hidden (platform::loaded).
class Options : public platform::Form {
    Q_OBJECT

public:
    Options();

    platform::PictureBox* Picture2;
    platform::PictureBox* Picture3;
    platform::PictureBox* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    platform::PictureBox* Picture1;
    platform::PictureBox* Label2;
    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    platform::CheckBox* Check2;
    platform::CheckBox* Check5;
    QPushButton* Command6;
    platform::CheckBox* CheckFull;
    platform::CheckBox* Check4;
    platform::CheckBox* CheckLocation;
    platform::CheckBox* CheckMiniTask;
    platform::CheckBox* Check3;
    platform::CheckBox* Check1;
    platform::CheckBox* CheckAni;
    platform::HScrollBar* TextAni;
    platform::HScrollBar* ButAni;
    QLabel* Label4;
    QLabel* Label3;
    platform::HScrollBar* scrlAniSpeed;
    QLabel* lblAniSpeed;
    QLabel* Text;
    QLabel* Button;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;

    platform::Timer* Timer1;
    platform::Timer* Timer2;
    platform::Timer* Timer3;
    platform::Timer* Timer4;

protected:
    void Form_Load() override;
    void resetToDesign() override;

private:
    void buildControls();
    void setSpeedGroupEnabled(bool on, bool includingFrame);

    void Check1_Click();
    void Check3_Click();
    void Check5_Click();
    void ButAni_Change();
    void TextAni_Change();
    void scrlAniSpeed_Change();
    void Timer2_Timer();
};
