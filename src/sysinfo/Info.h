#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

#include <QLabel>

#include <array>
#include <vector>

// The about box: the product's pictures, a short description and the version
// line; a drawer opens a lower panel, and a hidden credits roll scrolls
// through a panel over the description. Not modal.
class Info : public platform::Form {
    Q_OBJECT

public:
    Info();

    platform::PictureButton* Image1;  // header picture
    platform::PictureButton* Image3;  // title picture: a click arms the roll
    platform::PictureButton* Image4;
    QLabel* Label1;                   // description
    QLabel* Label2;                   // version line
    platform::PictureButton* Image5;  // the drawer
    QWidget* Shape1;
    QLabel* Label4;                   // "Ende"
    QLabel* Label5;                   // closes, as "Ende" does
    QLabel* Label6;
    platform::PictureBox* Picture1;   // strip that follows the lower edge
    QLabel* Label7;
    QLabel* Label3;                   // the maker's line
    platform::PictureButton* Image6;
    platform::PictureBox* Picture3;   // the credits panel
    std::array<platform::PictureBox*, 2> Picture2;
    std::array<QLabel*, 6> lblCredits;
    std::vector<QWidget*> PicBar;     // decorations BarsOff hides
    platform::Timer* Timer3;          // the roll

    DialogChrome* Chrome;

    int CreditsArmed = 0;
    int PanelCollapsed = 1;
    int PanelExpanded = 0;

    void BarsOff();

    void Form_KeyDown(int& KeyCode, int& Shift);
    void Image3_Click();
    void Image5_Click();
    void Label4_Click();
    void Label5_Click();
    void Timer3_Timer();

    // Where the credit labels stand after a wrap-around or Esc.
    static constexpr std::array<double, 6> ResetTops{2040, 3000, 4080, 6000, 7440, 9000};
    static constexpr std::array<double, 6> DesignTops{2040, 3000, 5520, 4080, 7440, 9000};

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resetToDesign() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildCredits();
    void wireChrome();
    void openPanel();
    void closePanel();
    void stopRoll();
    void startRoll();
    void putCreditsAt(const std::array<double, 6>& tops);
};
