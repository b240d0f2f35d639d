#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/system/RandomSource.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "shell/IdleDrawingState.h"

#include <QPainter>
#include <QPen>
#include <QRect>

#include <chrono>
#include <cmath>
#include <thread>

namespace twips = platform::twips;

namespace {

// Halves round to even, as Windows' rounding does.
int colourComponent() { return static_cast<int>(std::nearbyint(platform::random::next() * 255)); }

QColor randomColour() {
    const int red = colourComponent();
    const int green = colourComponent();
    const int blue = colourComponent();
    return QColor(red, green, blue);
}

double px(double twipsValue) { return twipsValue / twips::PerPixel; }

// Draws on the panel's canvas and repaints only the figure's box.
template <typename Draw>
void drawOnPanel(platform::DrawingPanel* panel, const QColor& colour, int penWidth, Draw&& draw) {
    QRectF box;
    {
        QPainter painter(&panel->canvas());
        painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap));
        box = draw(painter);
    }
    const int margin = penWidth + 1;
    panel->update(box.toAlignedRect().adjusted(-margin, -margin, margin, margin));
}

}  // namespace

void MainScreen::connectIdleDrawing() {
    idleDrawing_ = std::make_shared<IdleDrawingState>();
    connect(Timer5, &platform::Timer::Tick, this, &MainScreen::Timer5_Timer);
    connect(Timer6, &platform::Timer::Tick, this, &MainScreen::Timer6_Timer);
    connect(Image3, &platform::PictureButton::Click, this, &MainScreen::Image3_Click);
}

void MainScreen::StartIdleDrawing() {
    // A stored value that is no number at all counts as switched on, as the
    // load handler's test does; a garbled setting never escapes as a failure.
    const bool on = platform::testHolds(
        [] { return SettingNumber(settings::CloseAni) == 1; });
    if (!on)
        return;

    platform::random::seedFromClock();
    const int n = static_cast<int>(platform::random::next() * 4 + 1);
    idleDrawing_->setMode(n == 1, n == 3, n == 2, n == 4);
    DemoForm->Cls();
    linLineCtl->setVisible(idleDrawing_->DemoMovingLine == 1);
    DemoForm->show();
    Timer5->setEnabled(true);
    MoveDemo();
}

void MainScreen::AdvanceDemoMode() {
    IdleDrawingState& d = *idleDrawing_;
    if (d.DemoCircles == 1)
        d.setMode(0, 1, 0, 0);
    else if (d.DemoLines == 1)
        d.setMode(0, 0, 1, 0);
    else if (d.DemoDots == 1)
        d.setMode(0, 0, 0, 1);
    else if (d.DemoMovingLine == 1)
        d.setMode(1, 0, 0, 0);
    else
        return;
    DemoForm->Cls();
    linLineCtl->setVisible(d.DemoMovingLine == 1);
}

void MainScreen::Image3_Click() {
    if (!DemoForm->isHidden())
        AdvanceDemoMode();
}

// One figure a tick: its cost follows the panel's size, never the document.
void MainScreen::Timer5_Timer() {
    IdleDrawingState& d = *idleDrawing_;
    if (DemoForm->isHidden())
        return;
    // The moving line holds each place a quarter second; the ticks in between
    // pass without blocking the window (the Windows version slept in the tick).
    if (d.DemoMovingLine == 1 && std::chrono::steady_clock::now() < d.movingLineHeldUntil)
        return;
    const double width = twips::Width(DemoForm);
    const double height = twips::Height(DemoForm);
    const auto fraction = platform::random::next;

    if (d.DemoCircles == 1) {
        const QColor colour = randomColour();
        const double radius = fraction() * (0.9 * height / 2 + 1);
        const QPointF centre(px(width / 2), px(height / 2));
        drawOnPanel(DemoForm, colour, 1, [&](QPainter& painter) {
            painter.drawEllipse(centre, px(radius), px(radius));
            return QRectF(centre.x() - px(radius), centre.y() - px(radius), 2 * px(radius), 2 * px(radius));
        });
    } else if (d.DemoDots == 1) {
        const QColor colour = randomColour();
        const double x = fraction() * width;
        const double y = fraction() * height;
        drawOnPanel(DemoForm, colour, 6, [&](QPainter& painter) {
            painter.drawPoint(QPointF(px(x), px(y)));
            return QRectF(px(x), px(y), 0, 0);
        });
    } else if (d.DemoLines == 1) {
        const QColor colour = randomColour();
        const double x = std::floor(fraction() * width + 1);
        const double y = std::floor(fraction() * height + 1);
        drawOnPanel(DemoForm, colour, 1, [&](QPainter& painter) {
            painter.drawLine(QPointF(0, 0), QPointF(px(x), px(y)));
            return QRectF(0, 0, px(x), px(y));
        });
    } else if (d.DemoMovingLine == 1) {
        const QColor colour = randomColour();
        const double x1 = std::floor(fraction() * width);
        const double y1 = std::floor(fraction() * height);
        const double x2 = std::floor(fraction() * width);
        const double y2 = std::floor(fraction() * height);
        linLineCtl->setEnds(x1, y1, x2, y2);
        linLineCtl->setBorderColor(colour);
        DemoForm->Cls();
        d.movingLineHeldUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    }
}

void MainScreen::Timer6_Timer() {
    IdleDrawingState& d = *idleDrawing_;
    ++d.DemoWipeTicks;
    if (d.DemoWipeTicks == 150) {
        d.DemoWipeTicks = 1;
        DemoForm->Cls();
    }
}

