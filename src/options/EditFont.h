#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

// The editor font dialog of the options dialog: the desktop's font families,
// added one at a time while the title fills as a progress bar, the sizes, and
// a preview. Only OK changes the editor; Cancel gives it back the font it had
// when the dialog opened. Modeless and above other windows; the options
// dialog stays disabled behind it.
class EditFont : public platform::Form {
    Q_OBJECT

public:
    EditFont();

    platform::PictureButton* Image1;
    platform::PictureBox* Label3;
    platform::PictureButton* FontBar;
    QLabel* Label1;
    QLineEdit* Schrift;
    QListWidget* List1;
    QLabel* Label2;
    QLineEdit* Size;
    QListWidget* List2;
    QGroupBox* Frame1;
    QLabel* text1;
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    platform::Timer* Timer1;
    platform::Timer* Timer2;

    DialogChrome* Chrome;

    double FontBarStep = 0;
    QString InitialFontName;
    QString InitialFontSize;
    QString KeptBackColor;
    QString KeptForeColor;

    void List1_Click();
    void Schrift_Change();
    void List2_Click();
    void Size_Change();
    void LabelOK_Click();
    void LabelCancel_Click();
    void Form_KeyDown(int& KeyCode, int& Shift);

    // The font families listed, in the desktop's order; tests give their own
    // (an empty list: the desktop's again).
    static void setFamiliesForTests(const QStringList& families);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resetToDesign() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void wireChrome();
    void slideIn(double step);
    // False when the dialog was closed while the list was filling.
    bool fillFontList();
    void applyKeptColours();
    void slideOut();
    void closeDialog();

    bool closing_ = false;
};
