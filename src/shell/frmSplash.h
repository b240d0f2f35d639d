#pragma once

#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"

// Set by the splash's timer at its first tick; start-up waits for it before
// the bar slides in. Never reset.
extern bool SplashTimeUp;

// The splash window shown while the program starts.
class frmSplash : public platform::Form {
    Q_OBJECT

public:
    frmSplash();
    // Appends ".." to the progress line: start-up shows each stage done.
    void addProgressMark();

    platform::PictureBox* Picture1;
    platform::PictureButton* Image1;
    platform::PictureButton* Image3;
    platform::LinedBox* Label5;
    platform::PictureBox* Picture2;
    platform::FittedLabel* lblVersion;
    platform::FittedLabel* Label1;
    platform::FittedLabel* Label3;
    platform::Timer* Timer2;

    // The bevel on the window.
    platform::LineShape Line1;
    platform::LineShape Line2;
    platform::LineShape Line3;
    platform::LineShape Line4;
    // Along the top edge of the bar Label5.
    platform::LineShape Line5;
    // Over the end cap Image1; drawn into its picture.
    platform::LineShape Line6;
    platform::LineShape Line7;

protected:
    void Form_Load() override;
    void resetToDesign() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void centreOnScreen();

    void Timer2_Timer();
};
