#pragma once

#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"
#include "sysinfo/System.h"
#include "sysinfo/SystemReport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <array>
#include <map>

// One bar of the memory monitor: a framed box with the bar and its percent
// text. The bar's width is in twips; 20 is the stub it shows before the
// first figure.
class MemoryBar : public QWidget {
    Q_OBJECT
public:
    explicit MemoryBar(QWidget* parent = nullptr);
    QLabel* lblResInfo;
    double barWidth() const { return barWidth_; }
    // A negative width is refused with 380, as a shape refuses it.
    void setBarWidth(double twipsWidth);
    QColor fill() const { return fill_; }
    void setFill(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double barWidth_ = 2000;
    QColor fill_;
};

// The system information window: what the machine is, live memory bars, and
// on demand a text report. Not modal; a themed dialog with one OK button.
class frmCallDlls : public platform::Form {
    Q_OBJECT

public:
    frmCallDlls();

    platform::PictureButton* Image2;
    platform::PictureButton* Image1;
    platform::PictureButton* Image3;
    std::map<int, QGroupBox*> fraInfo;   // 1 system, 2 memory, 3 video
    std::map<int, QLabel*> lblInfo;
    std::array<QLabel*, 3> lblR;         // caption lines of the bars
    std::array<MemoryBar*, 3> bars;      // Picture1 to Picture3
    platform::CheckBox* Check2;          // "&Details"
    platform::PictureButton* PicBut;
    platform::PictureButton* LabelOK;
    platform::CheckBox* Check1;          // stay on top
    platform::PictureBox* Picture4;      // the report panel
    QPlainTextEdit* Text1;               // the report
    platform::Timer* Timer4;             // keeps the idle drawing off
    platform::Timer* tmrSysInfo;         // memory update
    platform::Timer* Timer1;             // flashing of the three bars
    platform::Timer* Timer2;
    platform::Timer* Timer3;

    DialogChrome* Chrome;


    void Check1_Click();
    void Check2_Click();
    void LabelOK_Click();
    void Form_KeyDown(int& KeyCode, int& Shift);
    void Timer4_Timer();

    // The report.
    void GInfo();
    void Drives();
    void AniOK();

    // The memory monitor.
    void UpdateMemoryDisplay();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    ReportFigures Figures;
    int LastFreePhysWidth = 0;
    int LastLoadWidth = 0;
    int LastFreePageWidth = 0;
    int FreePhysBlink = 1;
    int LoadBlink = 1;
    int FreePageBlink = 0;

protected:
    void Form_Load() override;
    void resetToDesign() override;

private:
    void buildControls();
    void buildMemoryFrame();
    void wireChrome();
    void FillSystemLabels();
    void firstMemoryUpdate();
    void flash(int bar, bool critical, int& phase);

    const System systemQuery_;
    // Set from the first OK until the window is down: a second OK from a
    // pause of the closing slide closes nothing twice.
    bool closing_ = false;
};
