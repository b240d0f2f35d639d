#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <array>

// The find dialog: the text to find and its replacement, whether case
// matters and the direction; OK finds, Replace replaces the current match and
// finds the next one, Cancel closes. Modal; a themed dialog (DialogChrome).
// Every edit is written to the search module's state at once.
class frmFind : public platform::Form {
    Q_OBJECT

public:
    frmFind();

    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* LabelTextReplace;
    QLineEdit* TextReplace;
    platform::CheckBox* chkCase;
    QGroupBox* Frame1;
    std::array<QRadioButton*, 2> optDirection;
    QGroupBox* Frame2;
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::PictureButton* LabelCancel;
    platform::PictureButton* LabelReplace;
    platform::PictureButton* Image2;
    platform::PictureButton* Image1;
    platform::PictureButton* Image3;

    DialogChrome* Chrome;

    // 1 while the search box or the replace box has the focus.
    short FindBoxFocused = 0;
    short ReplaceBoxFocused = 0;

    void LabelOK_Click();
    void LabelReplace_Click();
    void LabelCancel_Click();
    void Form_KeyDown(int& KeyCode, int& Shift);
    void Text1_Change();
    void TextReplace_Change();
    void chkCase_Click();
    void optDirection_Click(int Index);
    void Text1_GotFocus();
    void Text1_LostFocus();
    void TextReplace_GotFocus();
    void TextReplace_LostFocus();

    // Shows the dialog modally with the focus in the search box; returns
    // when it has been closed.
    void ShowModal();

protected:
    void Form_Load() override;
    void resetToDesign() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void wireChrome();
    bool searchBoxEmpty() const;

    // Set while Cancel slides the buttons out: a second Cancel in its pauses
    // is ignored, so the dialog closes once.
    bool closing_ = false;
};
