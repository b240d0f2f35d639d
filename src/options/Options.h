#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QEvent>

#include <functional>
#include <vector>

// The options dialog. Besides its own use, its check boxes Check3
// (animations) and Check5 (sound effects) are live switches that the whole
// program reads; reading them loads the dialog hidden (platform::loaded).
// The main window opens it (ShowOptions_Click, MOpt_Click); OK stores the
// options, Cancel gives the editor back its stored look.
class Options : public platform::Form {
    Q_OBJECT

public:
    Options();

    platform::PictureBox* Picture2;
    platform::PictureButton* Picture3;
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

    DialogChrome* Chrome;

    // The order in which the opening reveals its three start-up switches:
    // the window's menu and Alt+E, or the tray menu.
    enum class RevealOrder { Window, Tray };
    // The opening: sound, curtain, reveal and the buttons' slide-in.
    void OpenDialog(RevealOrder order);
    void SlideInOptionsButtons();

    void LabelOK_Click();
    void LabelCancel_Click();
    void SlideOutOptionsButtons();
    void CloseOptionsDialog();
    void RestoreFrameBarLayout();
    void SetFoc();

    void Form_KeyDown(int& KeyCode, int& Shift);
    // Alt+Y and Alt+I open the system information and the about box from
    // every dialog of the options.
    static void SystemWindowKeys(int keyCode, int shift);
    void Check1_Click();
    void Check3_Click();
    void Check5_Click();
    void CheckFull_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // Whole text in the chosen colour, nothing selected afterwards, the caret
    // where the selection began.
    static void colourWholeText(quint32 colour);
    // Opens the sound-event dialog with its buttons sliding in.
    void Command6_Click();
    void ButAni_Change();
    void TextAni_Change();
    void scrlAniSpeed_Change();
    void Timer2_Timer();
    void Timer4_Timer();

protected:
    void Form_Load() override;
    void resetToDesign() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void wireChrome();
    void setSpeedGroupEnabled(bool on, bool includingFrame);
    std::vector<QWidget*> revealOrder(RevealOrder order) const;
    std::vector<QWidget*> optionControls() const;
    void growCurtain(bool animated);
    void shrinkCurtain();
    void collapseEditorSelection();
    // The colour chooser in front of the dialog; Cancel collapses the
    // editor's selection and changes no colour.
    void chooseEditorColour(quint32 preset, const std::function<void(quint32)>& apply);
    void restoreEditorLook();
    void restoreControls(short minStart, const QString& taskAni, const QString& generalAni,
                         const QString& splashShow, const QString& sounds);

    // Set while OK or Cancel closes the dialog: a second one from a pause of
    // the closing animations is ignored.
    bool closing_ = false;
    // Counts closings, so that an opening interrupted by one stops there.
    int closings_ = 0;
};
