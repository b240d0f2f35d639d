#include "sysinfo/Info.h"

#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "shell/Version.h"
#include "sysinfo/frmCallDlls.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

using platform::placed;
using platform::runStep;
namespace keys = platform::keys;
namespace twips = platform::twips;

namespace {

const QColor TextGreen(0, 0xC0, 0);
const QColor Grey(0xC0, 0xC0, 0xC0);
constexpr double DesignHeight = 3480;

QLabel* label(QWidget* parent, double left, double top, double width, double height, const QString& caption,
              const QColor& colour) {
    auto* l = placed<QLabel>(parent, left, top, width, height, caption);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QFont creditFont(const char* family, double points, bool bold = false, bool underline = false) {
    QFont f(QString::fromUtf8(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// The header: a teal band, the title picture standing over it.
QPixmap banner(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.fillRect(QRect(0, size.height() / 3, size.width(), size.height() / 3), QColor(0, 128, 128));
    return pixmap;
}

// The drawer: a teal strip with a small orange arrow that points down.
QPixmap drawer(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    p.fillRect(QRect(w / 4, 0, w / 2, size.height()), QColor(0, 128, 128));
    p.setBrush(QColor(255, 128, 0));
    p.setPen(Qt::NoPen);
    const int y = 12;
    p.drawPolygon(QPolygon({QPoint(w / 2 - 8, y), QPoint(w / 2 + 8, y), QPoint(w / 2, y + 10)}));
    return pixmap;
}

// Orange capitals shrunk until they fit the picture.
QPixmap fittedLettering(const QString& text, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    QFont f = creditFont("DejaVu Sans", 10, true);
    int pixels = std::max(8, size.height() - 6);
    f.setPixelSize(pixels);
    while (pixels > 8 && QFontMetrics(f).horizontalAdvance(text) > size.width()) {
        f.setPixelSize(--pixels);
    }
    p.setFont(f);
    p.setPen(QColor(255, 128, 0));
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

QString versionLine() {
    const ProgramVersion v = TolvendiVersion;
    return QStringLiteral("Version %1.%2 (%1.%2.0%3) - Veröffentlicht am 02. Dezember 2010")
        .arg(v.major)
        .arg(v.minor)
        .arg(v.revision);
}

}  // namespace

Info::Info() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("Info"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void Info::buildControls() {
    twips::Move(this, 0, 0, 6645, DesignHeight);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);
    Chrome = new DialogChrome(this, nullptr);

    Image1 = placed<platform::PictureButton>(this, 0, 0, 6570, 1560);
    Image1->setPicture(std::make_shared<const QPixmap>(banner(Image1->size())));
    Image3 = placed<platform::PictureButton>(this, 3960, 240, 1950, 555);
    Image3->setPicture(std::make_shared<const QPixmap>(fittedLettering(QStringLiteral("TOLVENDI"), Image3->size())));
    Image4 = placed<platform::PictureButton>(this, 6000, 210, 555, 600);
    Image4->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleEndCap()));

    Label1 = label(this, 1680, 1320, 4815, 855,
                   QStringLiteral("Vielen Dank, dass Sie Tolvendi benutzen! Tolvendi ist ein einfacher Texteditor "
                                  "mit DORVI-Interface für reinen Text."),
                   TextGreen);
    Label2 = label(this, 1680, 2280, 4695, 255, QString(), TextGreen);
    Label2->setWordWrap(false);

    Image5 = placed<platform::PictureButton>(this, 360, 1440, 1050, 3180);
    Image5->setBackColor(Qt::black);
    Image5->setPicture(std::make_shared<const QPixmap>(drawer(Image5->size())));
    Shape1 = placed<platform::Shape>(Image5, -120, 480, 1335, 855, Qt::black, false);
    Label4 = label(Image5, 620, 1080, 435, 225, QStringLiteral("Ende"), Qt::white);
    Label5 = label(Image5, 0, 480, 1095, 855, QString(), Qt::white);
    Label6 = label(Image5, 0, 0, 1185, 495, QString(), Qt::white);

    Picture1 = placed<platform::PictureBox>(this, 240, 3250, 1335, 4000, Qt::black);
    Label7 = label(this, 1680, 3480, 4440, 435,
                   QStringLiteral("Einfacher Texteditor für Windows mit DORVI-Interface.   Erstellt und bearbeitet "
                                  "Textdateien unbegrenzter Größe."),
                   Grey);
    Label3 = label(this, 1680, 3960, 4575, 735,
                   QStringLiteral("Ein Programm des\nTolvendi-Projekts."),
                   Grey);
    Image6 = placed<platform::PictureButton>(this, 4080, 4170, 480, 480);
    Image6->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleEndCap()));

    for (int i = 1; i <= 8; ++i) {
        auto* bar = placed<platform::PictureBox>(this, 1680 + 540 * (i - 1), 2640, 480, 60,
                                                 QColor::fromHsv(i * 40, 255, 255));
        PicBar.push_back(bar);
    }
    buildCredits();

    Timer3 = new platform::Timer(50, false, this);
    connect(Timer3, &platform::Timer::Tick, this, &Info::Timer3_Timer);
    connect(Image3, &platform::PictureButton::Click, this, &Info::Image3_Click);
    connect(Image5, &platform::PictureButton::Click, this, &Info::Image5_Click);
    for (QLabel* l : {Label4, Label5})
        l->installEventFilter(this);
}

void Info::buildCredits() {
    Picture3 = placed<platform::PictureBox>(this, 1560, 1200, 4935, 2085, Qt::black);
    const struct {
        const char* text;
        QFont font;
        QColor colour;
        double left, width, height;
    } credits[] = {
        {"CREDITS", creditFont("Comic Sans MS", 27.75, false, true), QColor(0, 255, 255), -120, 4695, 735},
        {"Programmierer:\nDas Tolvendi-Team", creditFont("Arial", 18, true), QColor(255, 0, 0), -120, 4695, 855},
        {"Tester:\nDie Nutzer der\nersten Stunde", creditFont("Arial", 18, true), QColor(0, 0xC0, 0), -120, 4695, 1815},
        {"Idee/Gestaltung:\nDas Tolvendi-Team", creditFont("Arial", 18, true), QColor(255, 255, 0), -120, 4695, 1335},
        {"Herzlichen Dank an:\nAlle, die Fehler melden", creditFont("Arial", 18, true), QColor(255, 128, 0), -120, 4695,
         1335},
        {"Drücken sie ESC, um die Credits zu beenden.", creditFont("Comic Sans MS", 12), QColor(255, 0, 0), 0, 4575, 735},
    };
    for (size_t i = 0; i < lblCredits.size(); ++i) {
        const auto& c = credits[i];
        QLabel* l = label(Picture3, c.left, DesignTops[i], c.width, c.height, QString::fromUtf8(c.text), c.colour);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setFont(c.font);
        lblCredits[i] = l;
    }
    // In front of the labels, so they show only in the band between them.
    Picture2[0] = placed<platform::PictureBox>(Picture3, 0, 0, 4695, 90, Qt::black);
    Picture2[1] = placed<platform::PictureBox>(Picture3, 0, 1950, 4695, 600, Qt::black);
    Picture2[0]->raise();
    Picture2[1]->raise();
}

void Info::wireChrome() {
    std::vector<QWidget*> surfaces = {this, Label1, Label2, Label3, Label6, Label7, Image1, Image3,
                                      Image4, Image6, Picture1, Picture3};
    for (QLabel* l : lblCredits)
        surfaces.push_back(l);
    for (QWidget* bar : PicBar)
        surfaces.push_back(bar);
    for (QWidget* surface : surfaces)
        Chrome->dragSurface(surface, false);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void Info::resetToDesign() {
    Timer3->setEnabled(false);
    twips::setHeight(this, DesignHeight);
    twips::setTop(Picture1, 3250);
    for (QWidget* w : std::initializer_list<QWidget*>{Label7, Label3, Image6, Picture3})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Shape1, Label4})
        w->show();
    for (QWidget* bar : PicBar)
        bar->show();
    putCreditsAt(DesignTops);
    CreditsArmed = 0;
    PanelCollapsed = 1;
    PanelExpanded = 0;
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
}

void Info::Form_Load() {
    CreditsArmed = 0;
    runStep([&] { BarsOff(); });
    PanelCollapsed = 1;
    runStep([] { PlayEventSound(QStringLiteral("Info")); });
    runStep([&] { Label2->setText(versionLine()); });
    runStep([&] {
        setWindowState(Qt::WindowNoState);
        Chrome->setTopmost(true);
        Chrome->centre();
    });
}

void Info::Form_Unload(int&) { platform::instanceOf<MainScreen>().update(); }

void Info::BarsOff() {
    Picture3->hide();
    for (QWidget* bar : PicBar)
        bar->hide();
}

void Info::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == keys::Return) {
        Label5_Click();
    } else if (KeyCode == 'Y' && Shift == keys::AltMask) {
        platform::instanceOf<frmCallDlls>().Show();
    } else if (KeyCode == keys::Escape) {
        if (!Picture3->isHidden())
            stopRoll();
        else
            Label5_Click();
    } else if ((KeyCode == keys::Down && PanelCollapsed == 1) || (KeyCode == keys::Up && PanelCollapsed == 0)) {
        Image5_Click();
    } else if (KeyCode == keys::F1 + 9 && (Shift & (keys::ShiftMask | keys::CtrlMask)) ==
                                              (keys::ShiftMask | keys::CtrlMask) &&
               CreditsArmed == -1) {
        startRoll();
    }
}

void Info::Image3_Click() { CreditsArmed = -1; }

void Info::Image5_Click() {
    if (!Picture3->isHidden())
        return;
    if (PanelCollapsed == 1)
        openPanel();
    else if (PanelExpanded == 1)
        closePanel();
}

void Info::openPanel() {
    PanelCollapsed = 0;
    PanelExpanded = 1;
    Shape1->hide();
    Label4->hide();
    repaint();
    runStep([&] {
        while (twips::Height(this) <= 4780) {
            twips::setTop(Picture1, twips::Top(Picture1) + 10);
            twips::setHeight(this, twips::Height(this) + 10);
            PauseAnimation(AnimationDelay);
        }
        while (twips::Top(Picture1) < 4560) {
            twips::setTop(Picture1, twips::Top(Picture1) + 10);
            PauseAnimation(AnimationDelay);
        }
    });
    for (QWidget* w : std::initializer_list<QWidget*>{Shape1, Label4, Image6, Label3, Label7})
        w->show();
    repaint();
}

void Info::closePanel() {
    PanelExpanded = 0;
    PanelCollapsed = 1;
    for (QWidget* w : std::initializer_list<QWidget*>{Image6, Label3, Label7, Shape1, Label4})
        w->hide();
    repaint();
    runStep([&] {
        while (twips::Height(this) >= 3510) {
            twips::setTop(Picture1, twips::Top(Picture1) - 10);
            twips::setHeight(this, twips::Height(this) - 10);
            PauseAnimation(AnimationDelay);
        }
        while (twips::Top(Picture1) > 3250) {
            twips::setTop(Picture1, twips::Top(Picture1) - 10);
            PauseAnimation(AnimationDelay);
        }
    });
    Shape1->show();
    Label4->show();
}

void Info::startRoll() {
    if (PanelExpanded == 1)
        closePanel();
    BarsOff();
    Picture3->show();
    Picture3->raise();
    Timer3->setEnabled(true);
    CreditsArmed = 0;
}

void Info::stopRoll() {
    Picture3->hide();
    Timer3->setEnabled(false);
    putCreditsAt(ResetTops);
}

void Info::putCreditsAt(const std::array<double, 6>& tops) {
    for (size_t i = 0; i < lblCredits.size(); ++i)
        twips::setTop(lblCredits[i], tops[i]);
}

void Info::Timer3_Timer() {
    for (QLabel* l : lblCredits)
        twips::setTop(l, twips::Top(l) - 20);
    QLabel* last = lblCredits[5];
    if (twips::Top(last) < -twips::Height(last) - 240)
        putCreditsAt(ResetTops);
}

void Info::Label4_Click() { Unload(); }
void Info::Label5_Click() { Unload(); }

bool Info::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label4) {
            Label4_Click();
            return true;
        }
        if (watched == Label5) {
            Label5_Click();
            return true;
        }
    }
    return platform::Form::eventFilter(watched, event);
}
