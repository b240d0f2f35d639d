#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/PictureButton.h"

#include <QColor>
#include <QLabel>
#include <QPointF>

#include <vector>

// Set by the splash's timer at its first tick; start-up waits for it before
// the bar slides in. Never reset.
extern bool SplashTimeUp;

namespace shell {

// A line control: two end points in twips relative to its container.
struct LineShape {
    QPointF from;
    QPointF to;
    QColor colour;
};

// A label sized to its text: it keeps its Left and Top and takes the size
// its text needs whenever the text is set through it.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString& text = QString(), QWidget* parent = nullptr);
    void setText(const QString& text);
    void fit();
};

// A borderless picture box that draws line controls over its background.
class LinedBox : public platform::PictureBox {
    Q_OBJECT
public:
    explicit LinedBox(const QColor& background = Qt::black, QWidget* parent = nullptr);
    std::vector<const LineShape*> lines;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell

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
    shell::LinedBox* Label5;
    platform::PictureBox* Picture2;
    shell::FittedLabel* lblVersion;
    shell::FittedLabel* Label1;
    shell::FittedLabel* Label3;
    platform::Timer* Timer2;

    // The bevel on the window.
    shell::LineShape Line1;
    shell::LineShape Line2;
    shell::LineShape Line3;
    shell::LineShape Line4;
    // Along the top edge of the bar Label5.
    shell::LineShape Line5;
    // Over the end cap Image1; drawn into its picture.
    shell::LineShape Line6;
    shell::LineShape Line7;

protected:
    void Form_Load() override;
    void resetToDesign() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void centreOnScreen();

    void Timer2_Timer();
};
