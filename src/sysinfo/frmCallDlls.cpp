#include "sysinfo/frmCallDlls.h"

#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "services/SettingsCatalogue.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "sysinfo/Info.h"
#include "sysinfo/MemoryMonitor.h"

#include <QImage>
#include <QPainter>
#include <QSignalBlocker>

using platform::placed;
using platform::runStep;
namespace keys = platform::keys;
namespace twips = platform::twips;

namespace {

using theme::Green;
using theme::LightGrey;
const QColor BarGreen(0, 128, 0);
const QColor BarRed(255, 0, 0);
using theme::DesignGrey;

constexpr double OKLeft = 120, OKTop = 120;
constexpr double OKHidden = 850, OKGone = 800;
constexpr double PanelShownLeft = 120, PanelShownTop = 720;
constexpr double PanelAwayLeft = 10000, PanelAwayTop = 7200;
constexpr double BarStub = 20;

QLabel* greenLabel(QWidget* parent, double left, double top, double width, double height, const QString& caption) {
    auto* label = placed<QLabel>(parent, left, top, width, height, caption);
    DialogChrome::colourControl(label, Green, Qt::black);
    return label;
}

MainScreen& mainScreen() { return platform::instanceOf<MainScreen>(); }

// The drawn faces are wider than the design's: a caption that wraps onto
// more lines than the box was drawn for gets the height it needs, around the
// box's middle, rather than losing its last line.
void roomForCaption(platform::CheckBox* box) {
    const QRect needed = box->fontMetrics().boundingRect(platform::captionArea(box), platform::captionFlags(box),
                                                         box->text());
    const double height = twips::Height(box);
    const double neededHeight = twips::fromPixels(needed.height() + 2);
    if (neededHeight <= height)
        return;
    twips::Move(box, twips::Left(box), twips::Top(box) - (neededHeight - height) / 2, twips::Width(box), neededHeight);
}

// ButAni read as twips, divided as the OK button's slides divide it.
double okStep() { return DialogChrome::buttonStep() / 2.5; }

// The percent text: the bar draws it, since the bar goes over it in XOR;
// the label holds the text for whoever reads it.
class PercentText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

MemoryBar::MemoryBar(QWidget* parent) : QWidget(parent), fill_(BarGreen) {
    lblResInfo = new PercentText(QStringLiteral("%"), this);
    lblResInfo->setAlignment(Qt::AlignCenter);
    lblResInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MemoryBar::setBarWidth(double twipsWidth) {
    if (twipsWidth < 0)
        throw platform::Failure(380, QStringLiteral("Ungültiger Eigenschaftswert"));
    if (twipsWidth == barWidth_)
        return;
    barWidth_ = twipsWidth;
    update();
}

void MemoryBar::setFill(const QColor& colour) {
    if (colour == fill_)
        return;
    fill_ = colour;
    update();
}

void MemoryBar::paintEvent(QPaintEvent*) {
    lblResInfo->setGeometry(rect());
    // The bar is drawn over the white text in XOR: the text stays white over
    // the empty part and turns to its inverse where the bar passes under it.
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(lblResInfo->font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, lblResInfo->text());
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(0, 0, twips::toPixels(barWidth_), height()), fill_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The percent text's single border.
        painter.setPen(Qt::white);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QPainter(this).drawImage(0, 0, image);
}

frmCallDlls::frmCallDlls() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("frmCallDlls"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void frmCallDlls::buildControls() {
    twips::Move(this, 0, 0, 9300, 5220);
    setFixedSize(size());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);

    Image2 = placed<platform::PictureButton>(this, 120, 135, 480, 480);
    Image1 = placed<platform::PictureButton>(this, 690, 165, 1995, 420);
    Image3 = placed<platform::PictureButton>(this, 2760, 120, 6400, 510);
    Image2->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleEndCap()));
    Image1->setPicture(std::make_shared<const QPixmap>(
        DialogChrome::titleLettering(QStringLiteral("SYSINFO"), Image1->width(), Image1->height())));
    Image3->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleBar(Image3->width(), Image3->height())));

    fraInfo[1] = placed<QGroupBox>(this, 240, 720, 4335, 1815, QStringLiteral("Betriebssystem"));
    fraInfo[3] = placed<QGroupBox>(this, 240, 2640, 4335, 1845, QStringLiteral("Video"));
    fraInfo[2] = placed<QGroupBox>(this, 4680, 720, 4455, 3765, QStringLiteral("Speicher"));
    for (auto& [index, frame] : fraInfo)
        DialogChrome::colourControl(frame, Green, Qt::black);

    const struct {
        int index, frame;
        double top, height;
        const char* caption;
    } labels[] = {
        {2, 1, 300, 255, ""},  {3, 1, 540, 255, ""},           {4, 1, 780, 255, ""},
        {11, 1, 1020, 255, "Netzwerk:"}, {12, 1, 1260, 255, "Maus:"}, {14, 1, 1500, 255, ""},
        {8, 3, 300, 495, ""},  {9, 3, 900, 255, ""},           {10, 3, 1200, 255, ""},
        {5, 2, 300, 255, ""},
    };
    for (const auto& l : labels)
        lblInfo[l.index] = greenLabel(fraInfo[l.frame], 240, l.top, 4000, l.height, QString::fromUtf8(l.caption));
    buildMemoryFrame();

    Check2 = placed<platform::CheckBox>(this, 240, 4680, 735, 375, QStringLiteral("&Details"));
    Check2->setButtonStyle(true);
    DialogChrome::colourControl(Check2, Qt::black, LightGrey);
    PicBut = placed<platform::PictureButton>(this, 3600, 4500, 2175, 800);
    Chrome = new DialogChrome(this, PicBut);
    LabelOK = placed<platform::PictureButton>(PicBut, OKLeft, OKTop, 1800, 450);
    Check1 = placed<platform::CheckBox>(this, 7320, 4680, 1815, 375,
                                        QStringLiteral("Dieses Fenster immer im &Vordergrund"));
    DialogChrome::colourControl(Check1, Green, Qt::black);
    roomForCaption(Check1);

    Picture4 = placed<platform::PictureBox>(this, PanelAwayLeft, PanelAwayTop, 9135, 3855, Qt::black);
    Text1 = placed<QPlainTextEdit>(Picture4, 360, 120, 8415, 3615);
    Text1->setReadOnly(true);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSizeF(9.75);
    mono.setStyleHint(QFont::TypeWriter);
    Text1->setFont(mono);
    DialogChrome::colourControl(Text1, Green, Qt::black);

    Timer4 = new platform::Timer(100, false, this);
    tmrSysInfo = new platform::Timer(60, false, this);
    Timer1 = new platform::Timer(400, false, this);
    Timer2 = new platform::Timer(400, false, this);
    Timer3 = new platform::Timer(400, false, this);

    connect(Check1, &platform::CheckBox::Click, this, &frmCallDlls::Check1_Click);
    connect(Check2, &platform::CheckBox::Click, this, &frmCallDlls::Check2_Click);
    connect(LabelOK, &platform::PictureButton::Click, this, &frmCallDlls::LabelOK_Click);
    connect(Timer4, &platform::Timer::Tick, this, &frmCallDlls::Timer4_Timer);
    connect(tmrSysInfo, &platform::Timer::Tick, this, &frmCallDlls::UpdateMemoryDisplay);
    connect(Timer1, &platform::Timer::Tick, this, &frmCallDlls::Timer1_Timer);
    connect(Timer2, &platform::Timer::Tick, this, &frmCallDlls::Timer2_Timer);
    connect(Timer3, &platform::Timer::Tick, this, &frmCallDlls::Timer3_Timer);
}

void frmCallDlls::buildMemoryFrame() {
    QGroupBox* frame = fraInfo[2];
    lblInfo[7] = greenLabel(frame, 240, 720, 4000, 255, QStringLiteral("Gesamter Hauptspeicher"));
    lblInfo[1] = greenLabel(frame, 240, 960, 4000, 255, QStringLiteral("Gesamter Virtueller Speicher"));
    lblInfo[15] = greenLabel(frame, 240, 1320, 4000, 255, QStringLiteral("Größe der Auslagerungsdatei"));
    lblR[1] = greenLabel(frame, 240, 1800, 3975, 255, QStringLiteral("Hauptspeicher"));
    lblR[0] = greenLabel(frame, 240, 2400, 3975, 255, QStringLiteral("Speicherauslastung"));
    lblR[2] = greenLabel(frame, 240, 3000, 3960, 255, QStringLiteral("Virtueller Speicher"));
    bars[0] = placed<MemoryBar>(frame, 240, 2040, 4000, 375);
    bars[1] = placed<MemoryBar>(frame, 240, 2640, 4000, 255);
    bars[2] = placed<MemoryBar>(frame, 240, 3240, 4000, 255);
    QFont barFont(QStringLiteral("MS Sans Serif"));
    barFont.setPointSizeF(8.25);
    barFont.setBold(true);
    for (MemoryBar* bar : bars)
        bar->lblResInfo->setFont(barFont);
}

void frmCallDlls::wireChrome() {
    Chrome->addButton(LabelOK, shell::pictures::ImageOK());
    Chrome->wireButton(LabelOK, {}, {});
    std::vector<QWidget*> surfaces = {this, PicBut, Image1, Image2, Image3, Picture4};
    for (auto& [index, frame] : fraInfo)
        surfaces.push_back(frame);
    for (auto& [index, label] : lblInfo)
        surfaces.push_back(label);
    for (QLabel* label : lblR)
        surfaces.push_back(label);
    for (QWidget* surface : surfaces)
        Chrome->dragSurface(surface);
    for (QWidget* surface : std::initializer_list<QWidget*>{Text1, Text1->viewport(), Check2})
        Chrome->resetSurface(surface);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void frmCallDlls::resetToDesign() {
    for (platform::Timer* t : {Timer4, tmrSysInfo, Timer1, Timer2, Timer3})
        t->setEnabled(false);
    LabelOK->setBackColor(DesignGrey);
    LabelOK->setPicture(nullptr);
    twips::Move(LabelOK, OKLeft, OKTop);
    twips::Move(Picture4, PanelAwayLeft, PanelAwayTop);
    {
        const QSignalBlocker b1(Check1), b2(Check2);
        Check1->setValue(0);
        Check2->setValue(0);
    }
    Text1->clear();
    for (MemoryBar* bar : bars) {
        bar->setBarWidth(2000);
        bar->setFill(BarGreen);
        bar->lblResInfo->setText(QStringLiteral("%"));
    }
    lblInfo[7]->setText(QStringLiteral("Gesamter Hauptspeicher"));
    lblInfo[1]->setText(QStringLiteral("Gesamter Virtueller Speicher"));
    lblInfo[15]->setText(QStringLiteral("Größe der Auslagerungsdatei"));
    lblInfo[11]->setText(QStringLiteral("Netzwerk:"));
    lblInfo[12]->setText(QStringLiteral("Maus:"));
    lblR[1]->setText(QStringLiteral("Hauptspeicher"));
    lblR[0]->setText(QStringLiteral("Speicherauslastung"));
    lblR[2]->setText(QStringLiteral("Virtueller Speicher"));
    Figures = ReportFigures();
    LastFreePhysWidth = LastLoadWidth = LastFreePageWidth = 0;
    FreePhysBlink = LoadBlink = 1;
    FreePageBlink = 0;
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

void frmCallDlls::Form_Load() {
    runStep([&] { Chrome->loadStep(); });
    runStep([&] {
        mainScreen().Timer5->setEnabled(false);
        Timer4->setEnabled(true);
    });
    runStep([] { PlayEventSound(QStringLiteral("System Info")); });
    LastFreePhysWidth = LastLoadWidth = LastFreePageWidth = 0;
    runStep([&] {
        const double onTop = settings::number(settings::SysOnTop);
        Check1->setValue(onTop == 1 ? 1 : 0);
    });
    runStep([&] { Chrome->centre(); });
    runStep([&] { Check1_Click(); });
    runStep([&] {
        const QSignalBlocker blocker(Check2);
        Check2->setValue(0);
    });
    runStep([&] { twips::Move(Picture4, PanelAwayLeft, PanelAwayTop); });
    runStep([&] { Check2_Click(); });
    runStep([&] { FillSystemLabels(); });
    for (platform::Timer* t : {tmrSysInfo, Timer1, Timer2, Timer3})
        t->setEnabled(true);
    firstMemoryUpdate();
    AniOK();
}

void frmCallDlls::FillSystemLabels() {
    for (const auto& [index, text] : SystemLabelTexts(platform::systemSource()))
        lblInfo[index]->setText(text);
}

void frmCallDlls::Check1_Click() {
    const double left = twips::Left(this);
    const double top = twips::Top(this);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    Chrome->setTopmost(Check1->Value() == 1);
    if (!isVisible())
        show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    twips::setLeft(this, left);
    twips::setTop(this, top);
}

void frmCallDlls::Check2_Click() {
    if (Check2->Value() == 1) {
        runStep([] { PlayEventSound(QStringLiteral("SysInfo Details")); });
        runStep([&] { twips::Move(Picture4, PanelShownLeft, PanelShownTop); });
        Picture4->raise();
        Picture4->repaint();
        runStep([&] { GInfo(); });
        Text1->setFocus();
    } else if (Check2->Value() == 0) {
        runStep([&] { twips::Move(Picture4, PanelAwayLeft, PanelAwayTop); });
        Figures.clearDriveCounters();
    }
}

void frmCallDlls::GInfo() {
    Text1->setPlainText(ReportWaitText);
    Text1->repaint();
    QString report = SystemReportText(systemQuery_, Figures);
    report += DriveReportText(systemQuery_, Figures);
    Text1->setPlainText(report);
}

void frmCallDlls::Drives() { Text1->setPlainText(Text1->toPlainText() + DriveReportText(systemQuery_, Figures)); }

void frmCallDlls::LabelOK_Click() {
    if (closing_)
        return;
    closing_ = true;
    runStep([] { PlayEventSound(QStringLiteral("OK")); });
    const double step = okStep();
    settings::write(settings::SysOnTop, QString::number(Check1->Value()));
    Timer4->setEnabled(false);
    runStep([] { mainScreen().Timer5->setEnabled(true); });
    if (DialogChrome::animationsOn())
        Chrome->slideAway(LabelOK, DialogChrome::Axis::Top, OKGone, step);
    Unload();
}

void frmCallDlls::AniOK() {
    if (!DialogChrome::animationsOn()) {
        runStep([&] { twips::Move(LabelOK, OKLeft, OKTop); });
        PicBut->repaint();
        return;
    }
    const double step = okStep();
    runStep([&] { twips::Move(LabelOK, OKLeft, OKHidden); });
    repaint();
    Chrome->slideTo(LabelOK, DialogChrome::Axis::Top, OKTop, step);
    PicBut->repaint();
}

void frmCallDlls::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == keys::Return || KeyCode == keys::Escape) {
        LabelOK_Click();
        return;
    }
    if (Shift != keys::AltMask)
        return;
    if (KeyCode == 'I')
        platform::instanceOf<Info>().Show();
    else if (KeyCode == 'K')
        LabelOK_Click();
}

void frmCallDlls::Timer4_Timer() { mainScreen().Timer5->setEnabled(false); }

void frmCallDlls::firstMemoryUpdate() {
    runStep([&] {
        for (MemoryBar* bar : bars)
            bar->setBarWidth(BarStub);
    });
    try {
        UpdateMemoryDisplay();
    } catch (const platform::Failure&) {
        return;
    }
    FreePhysBlink = LoadBlink = 1;
    FreePageBlink = 0;
}

void frmCallDlls::UpdateMemoryDisplay() {
    const platform::MemoryStatus status = platform::systemSource().memory();
    MemoryFigures f;
    if (!memoryFiguresOf(status, f)) {
        // Nothing to divide by: the first bar falls back to its stub.
        bars[0]->setBarWidth(BarStub);
        return;
    }
    const int widths[] = {f.freePhysWidth(), f.loadWidth(), f.freePageWidth()};
    const int remembered[] = {LastFreePhysWidth, LastLoadWidth, LastFreePageWidth};
    for (int k = 0; k < 3; ++k) {
        if (widths[k] == remembered[k])
            continue;
        try {
            bars[size_t(k)]->setBarWidth(widths[k]);
        } catch (const platform::Failure&) {
            bars[size_t(k)]->setBarWidth(BarStub);
            return;
        }
    }
    const MemoryTexts t = memoryTextsOf(status, f);
    lblR[2]->setText(t.virtualLine);
    bars[2]->lblResInfo->setText(t.virtualPercent);
    lblR[1]->setText(t.physLine);
    bars[0]->lblResInfo->setText(t.physPercent);
    lblR[0]->setText(t.loadLine);
    bars[1]->lblResInfo->setText(t.loadPercent);
    lblInfo[15]->setText(t.pageFileUsed);
    lblInfo[7]->setText(t.physTotal);
    lblInfo[1]->setText(t.pageFileTotal);
    LastFreePhysWidth = widths[0];
    LastLoadWidth = widths[1];
    LastFreePageWidth = widths[2];
}

void frmCallDlls::flash(int bar, bool critical, int& phase) {
    bars[size_t(bar)]->setFill(flashStep(critical, phase) ? BarRed : BarGreen);
}

void frmCallDlls::Timer1_Timer() {
    MemoryFigures f;
    if (memoryFiguresOf(platform::systemSource().memory(), f))
        flash(0, f.freePhysCritical(), FreePhysBlink);
}

void frmCallDlls::Timer2_Timer() {
    MemoryFigures f;
    if (memoryFiguresOf(platform::systemSource().memory(), f))
        flash(1, f.loadCritical(), LoadBlink);
}

void frmCallDlls::Timer3_Timer() {
    MemoryFigures f;
    if (memoryFiguresOf(platform::systemSource().memory(), f))
        flash(2, f.freePageCritical(), FreePageBlink);
}
