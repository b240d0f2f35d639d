#include "shell/frmSplash.h"

#include "platform/window/Twips.h"
#include "shell/SplashPictures.h"
#include "shell/Version.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

bool SplashTimeUp = false;

using platform::placed;
namespace twips = platform::twips;

namespace {

const QString ProgressText = QStringLiteral("Initialisiere DORVI-Interface. Bitte warten");
constexpr double BarDesignLeft = 8000;

QFont sansSerif(bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

void colourText(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

}  // namespace

// A tool window has no taskbar button of its own: that stands in for the
// Windows version's switch of the application's taskbar entry while the splash is up.
frmSplash::frmSplash()
    : platform::Form(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    buildControls();
}

void frmSplash::buildControls() {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    twips::Move(this, 0, 0, 7470, 2595);

    Line1 = {{20, 20}, {20, 2580}, Qt::white};
    Line2 = {{7440, 20}, {7440, 2580}, QColor(224, 224, 224)};
    Line3 = {{20, 2560}, {7440, 2560}, QColor(128, 128, 128)};
    Line4 = {{20, 20}, {7440, 20}, QColor(192, 192, 192)};
    Line5 = {{0, 0}, {5340, 0}, Qt::black};
    Line6 = {{0, 0}, {660, 0}, Qt::black};
    Line7 = {{180, 0}, {90, 60}, Qt::black};

    Picture1 = placed<platform::PictureBox>(this, 30, 30, 7400, 855);
    Image1 = placed<platform::PictureButton>(Picture1, 150, 150, 645, 615);
    Image1->setAutoSize(true);
    Image1->setPicture(shell::pictures::SplashEndCap());
    Image3 = placed<platform::PictureButton>(Picture1, 840, 160, 2070, 600);
    Image3->setAutoSize(true);
    Image3->setPicture(shell::pictures::SplashWordmark());
    Label5 = placed<platform::LinedBox>(Picture1, BarDesignLeft, 150, 4410, 615, QColor(192, 192, 0));
    Label5->lines = {&Line5};
    // Made after the bar so that it covers the bar's right end.
    Picture2 = placed<platform::PictureBox>(Picture1, 7240, 150, 200, 615);

    lblVersion = placed<platform::FittedLabel>(this, 480, 1080, 0, 0);
    lblVersion->setFont(sansSerif(false));
    colourText(lblVersion, Qt::white);
    Label1 = placed<platform::FittedLabel>(this, 480, 1320, 0, 0);
    Label1->setFont(sansSerif(false));
    colourText(Label1, Qt::white);
    Label3 = placed<platform::FittedLabel>(this, 480, 2160, 0, 0);
    Label3->setFont(sansSerif(true));
    colourText(Label3, QColor(0, 255, 255));

    Timer2 = new platform::Timer(400, false, this);
    connect(Timer2, &platform::Timer::Tick, this, &frmSplash::Timer2_Timer);

    resetToDesign();
}

void frmSplash::resetToDesign() {
    // The bar waits beyond the strip's right edge, hidden until start-up shows it.
    Label5->hide();
    twips::setLeft(Label5, BarDesignLeft);
    lblVersion->setText(QString());
    Label1->setText(QStringLiteral("Texteditor mit Dorvi-Oberfläche"));
    Label3->setText(ProgressText);
    Timer2->setEnabled(false);
    // Gone for good once start-up has unloaded it: without its native window
    // no focus hand-over, of the desktop or of the toolkit, can make the
    // splash the active window and swallow the keys.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
}

void frmSplash::Form_Load() {
    setWindowState(Qt::WindowNoState);
    centreOnScreen();
    lblVersion->setText(QStringLiteral("Version %1.%2.0%3").arg(TolvendiVersion.major).arg(TolvendiVersion.minor).arg(TolvendiVersion.revision));
}

void frmSplash::centreOnScreen() { twips::centreOnScreen(this); }

void frmSplash::paintEvent(QPaintEvent* event) {
    platform::Form::paintEvent(event);
    QPainter painter(this);
    for (const platform::LineShape* line : {&Line4, &Line1, &Line2, &Line3})
        platform::drawLine(painter, *line);
}

void frmSplash::Timer2_Timer() {
    SplashTimeUp = true;
    Timer2->setEnabled(false);
}

void frmSplash::addProgressMark() {
    Label3->setText(Label3->text() + QStringLiteral(".."));
    Label3->repaint();
}
