#include "options/Options.h"

#include "options/EditFont.h"
#include "options/OptionSettings.h"
#include "options/SoundFolder.h"
#include "platform/window/CommonDialog.h"
#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/text/NumberText.h"
#include "platform/editor/RichEdit.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/Switches.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "sysinfo/Info.h"
#include "sysinfo/frmCallDlls.h"

#include <QCloseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <cmath>
#include <optional>

using platform::placed;
using platform::runStep;

namespace {

const QColor Grey(0xC0, 0xC0, 0xC0);
const QColor Orange(255, 128, 0);
const QColor DisabledGrey(0x80, 0x80, 0x80);

// The sound and animation boxes are live switches for the whole program; a
// box read loads this window hidden, as a setting read would not.
[[maybe_unused]] const bool boxesHandedOver = (switches::setBoxes([] { return platform::loaded<Options>().Check5->Value() == 1; },
                                                 [] { return platform::loaded<Options>().Check3->Value() == 1; }),
                              true);

// A stored text that is not a number, or whose number the control cannot
// hold, leaves the control at its design value.
std::optional<int> fitting(const QString& text, int low, int high) {
    bool ok = false;
    const double v = platform::numbers::leadingNumber(text, &ok);
    if (!ok)
        return std::nullopt;
    const double rounded = std::nearbyint(v);
    if (rounded < low || rounded > high)
        return std::nullopt;
    return static_cast<int>(rounded);
}

void loadValue(platform::CheckBox* box, const QString& text) {
    if (const auto v = fitting(text, 0, 2))
        box->setValue(*v);
}

void loadValue(platform::HScrollBar* bar, const QString& text) {
    if (const auto v = fitting(text, bar->minimum(), bar->maximum()))
        bar->setValue(*v);
}

template <typename W>
void greyOptionLook(W* w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Grey);
    p.setColor(QPalette::Button, Grey);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    // A control that is not available says so in grey lettering.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, DisabledGrey);
    w->setPalette(p);
}

// An orange bar with the word OPTIONEN in black capitals at its right end,
// its E (the main window's Alt+E) underlined.
QPixmap titlePicture(int width, int height) {
    QPixmap p(std::max(1, width), std::max(1, height));
    p.fill(Orange);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(8, height - 14));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString word = QStringLiteral("OPTIONEN");
    const QFontMetrics metrics(font);
    const int x = p.width() - metrics.horizontalAdvance(word) - 4;
    const int baseline = (p.height() + metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(x, baseline, word);
    const int eLeft = x + metrics.horizontalAdvance(word.left(6));
    painter.drawLine(eLeft, baseline + 2, eLeft + metrics.horizontalAdvance(QStringLiteral("E")), baseline + 2);
    return p;
}

const QString SettingsTextPrefix = QStringLiteral("Für die Textfenster: ");
const QString SettingsButtonPrefix = QStringLiteral("Für die Schaltflächen: ");

// A label sized to its text: it grows with its caption.
void setAutoSized(QLabel* label, const QString& caption) {
    label->setText(caption);
    label->adjustSize();
}

}  // namespace

Options::Options() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("Options"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void Options::buildControls() {
    platform::twips::Move(this, 0, 0, 7470, 5010);

    Picture2 = placed<platform::PictureBox>(this, 0, 120, 2175, 735);
    Picture3 = placed<platform::PictureButton>(Picture2, 120, 120, 2055, 495);
    Picture3->setPicture(std::make_shared<const QPixmap>(titlePicture(Picture3->width(), Picture3->height())));
    PicBut = placed<platform::PictureBox>(this, 0, 3240, 2055, 1815);
    LabelOK = placed<platform::PictureButton>(PicBut, 240, 480, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, 240, 1080, 1800, 450);
    Picture1 = placed<platform::PictureBox>(this, 2160, 240, 5175, 4575);
    Label2 = placed<platform::PictureBox>(Picture1, 5, 0, 20, 495, Grey);
    Chrome = new DialogChrome(this, PicBut);

    Frame1 = placed<QGroupBox>(this, 2280, 360, 2535, 2415, QStringLiteral("Anzeige / Sound"));
    Frame2 = placed<QGroupBox>(this, 2280, 2880, 2535, 1815, QStringLiteral("Animationen"));
    Frame3 = placed<QGroupBox>(this, 4920, 360, 2295, 2415, QStringLiteral("Animationsgeschwindigkeit"));
    Frame4 = placed<QGroupBox>(this, 4920, 2880, 2295, 1815, QStringLiteral("Das Editorfeld"));

    Check2 = placed<platform::CheckBox>(this, 2520, 720, 1455, 195, QStringLiteral("&Minimiert starten"));
    Check5 = placed<platform::CheckBox>(this, 2520, 1080, 1335, 315, QStringLiteral("Sound &Effekte"));
    Command6 = placed<platform::CommandButton>(this, 3990, 960, 735, 495, QStringLiteral("Sounds än&dern"));
    CheckFull = placed<platform::CheckBox>(this, 2520, 1480, 1335, 315, QStringLiteral("&Vollbildmodus"));
    Check4 = placed<platform::CheckBox>(this, 2760, 1560, 1815, 405,
                                        QStringLiteral("Eröffnungs&bildschirm beim Start anzeigen"));
    CheckLocation = placed<platform::CheckBox>(this, 2520, 1860, 2055, 375,
                                               QStringLiteral("&Position beim Start wiederherstellen"));
    CheckMiniTask = placed<platform::CheckBox>(this, 2520, 2280, 1815, 435,
                                               QStringLiteral("In die &Taskleiste minimieren"));
    Check3 = placed<platform::CheckBox>(this, 2400, 3240, 2175, 615,
                                        QStringLiteral("All&gemeine Animationen (Schaltflächen, Textfelder usw.)"));
    Check1 = placed<platform::CheckBox>(this, 2520, 3360, 2055, 495,
                                        QStringLiteral("\"In die Ta&skleiste minimieren\"-Animation"));
    CheckAni = placed<platform::CheckBox>(this, 2400, 3960, 2175, 615,
                                          QStringLiteral("Animationen, &wenn keine Dateien geöffnet sind"));
    TextAni = placed<platform::HScrollBar>(this, 5040, 1080, 2055, 255, 10, 200, 5, 50);
    ButAni = placed<platform::HScrollBar>(this, 5040, 1800, 2055, 255, 5, 50, 5, 5);
    Label4 = placed<QLabel>(Frame3, 120, 990, 1365, 195, QStringLiteral("Für die Textfenster:"));
    Label3 = placed<QLabel>(Frame3, 120, 1710, 1545, 195, QStringLiteral("Für die Schaltflächen:"));
    scrlAniSpeed = placed<platform::HScrollBar>(Frame3, 120, 2040, 2055, 255, 1, 5, 5, 3);
    lblAniSpeed = placed<QLabel>(Frame3, 120, 1440, 2055, 195);
    lblAniSpeed->setAlignment(Qt::AlignHCenter);
    Text = placed<QLabel>(Frame3, 1560, 840, 495, 255);
    Button = placed<QLabel>(Frame3, 1800, 1800, 375, 165);
    Command1 = placed<platform::CommandButton>(this, 5160, 3120, 1815, 300, QStringLiteral("Te&xtfarbe..."));
    Command2 = placed<platform::CommandButton>(this, 5160, 3480, 1815, 300, QStringLiteral("&Hintergrundfarbe..."));
    Command3 = placed<platform::CommandButton>(this, 5160, 3960, 1815, 300, QStringLiteral("Dr&uckereinstellungen..."));
    Command4 = placed<platform::CommandButton>(this, 5160, 4320, 1815, 300, QStringLiteral("F&ont ändern"));

    // Frames lie over the panel, the other option controls over the frames.
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, Frame4})
        greyOptionLook(w);
    for (QWidget* w : std::initializer_list<QWidget*>{Check2, Check5, Command6, CheckFull, Check4, CheckLocation,
                                                      CheckMiniTask, Check3, Check1, CheckAni, TextAni, ButAni,
                                                      Command1, Command2, Command3, Command4}) {
        greyOptionLook(w);
        w->raise();
    }

    Timer1 = new platform::Timer(150, false, this);
    Timer2 = new platform::Timer(500, true, this);
    Timer3 = new platform::Timer(200, false, this);
    Timer4 = new platform::Timer(100, false, this);

    connect(Check1, &platform::CheckBox::Click, this, &Options::Check1_Click);
    connect(Check3, &platform::CheckBox::Click, this, &Options::Check3_Click);
    connect(Check5, &platform::CheckBox::Click, this, &Options::Check5_Click);
    connect(CheckFull, &platform::CheckBox::Click, this, &Options::CheckFull_Click);
    connect(ButAni, &platform::HScrollBar::Change, this, &Options::ButAni_Change);
    connect(TextAni, &platform::HScrollBar::Change, this, &Options::TextAni_Change);
    connect(scrlAniSpeed, &platform::HScrollBar::Change, this, &Options::scrlAniSpeed_Change);
    connect(Command1, &QPushButton::clicked, this, &Options::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Options::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Options::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Options::Command4_Click);
    connect(Command6, &QPushButton::clicked, this, &Options::Command6_Click);
    connect(Timer2, &platform::Timer::Tick, this, &Options::Timer2_Timer);
    connect(Timer4, &platform::Timer::Tick, this, &Options::Timer4_Timer);
    connect(LabelOK, &platform::PictureButton::Click, this, &Options::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &Options::LabelCancel_Click);
}

void Options::wireChrome() {
    Chrome->addButton(LabelOK, shell::pictures::ImageOK());
    Chrome->addButton(LabelCancel, shell::pictures::ImageCancel());
    Chrome->wireButton(LabelOK, {LabelCancel}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    Chrome->dragSurface(this);
    Chrome->dragSurface(PicBut);
    for (QWidget* surface : std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, Frame4, Label2})
        Chrome->resetSurface(surface);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

std::vector<QWidget*> Options::optionControls() const {
    return {Check2,  Check3,   Check4, Check5,   CheckFull, CheckAni, CheckLocation, CheckMiniTask,
            ButAni,  TextAni,  scrlAniSpeed, lblAniSpeed, Label3, Label4, Button, Text,
            Frame1,  Frame2,   Frame3, Frame4,   Command1,  Command2, Command3, Command4, Command6};
}

void Options::resetToDesign() {
    const QColor grey(0x80, 0x80, 0x80);
    LabelOK->setBackColor(grey);
    LabelOK->setPicture(nullptr);
    LabelCancel->setBackColor(grey);
    LabelCancel->setPicture(nullptr);
    platform::twips::Move(LabelOK, 240, 480);
    platform::twips::Move(LabelCancel, 240, 1080);
    Label2->hide();
    platform::twips::Move(Label2, 5, 0, 20, 495);
    Picture1->setBackColor(Qt::black);
    for (QWidget* w : optionControls())
        w->hide();
    Check1->hide();
    // Design values, set without running handlers.
    for (platform::CheckBox* c : {Check2, Check5, CheckFull, Check4, CheckLocation, CheckMiniTask, Check3, Check1,
                                  CheckAni}) {
        const QSignalBlocker block(c);
        c->setValue(0);
    }
    {
        const QSignalBlocker b1(TextAni), b2(ButAni), b3(scrlAniSpeed);
        TextAni->setValue(50);
        ButAni->setValue(5);
        scrlAniSpeed->setValue(3);
    }
    Label4->setText(QStringLiteral("Für die Textfenster:"));
    Label3->setText(QStringLiteral("Für die Schaltflächen:"));
    lblAniSpeed->clear();
    Command6->setEnabled(false);
    setSpeedGroupEnabled(true, true);
    Timer1->setEnabled(false);
    Timer2->setEnabled(true);
    Timer3->setEnabled(false);
    Timer4->setEnabled(false);
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

void Options::Form_Load() {
    Chrome->loadStep();

    const QString taskAni = options::read(options::TaskAni);
    const QString generalAni = options::read(options::GeneralAni);
    const QString splashShow = options::read(options::SplashShow);
    const short minStart = MinStartOption;

    loadValue(ButAni, options::read(options::ButAni));
    loadValue(TextAni, options::read(options::TextAni));

    setWindowState(Qt::WindowNoState);

    loadValue(Check1, taskAni);
    loadValue(Check2, QString::number(minStart));
    loadValue(Check3, generalAni);
    loadValue(Check4, splashShow);
    loadValue(Check5, options::read(options::Sounds));
    loadValue(CheckFull, QString::number(FullScreenOption));
    loadValue(CheckLocation, options::read(options::RecalLocation));
    loadValue(CheckMiniTask, options::read(options::TaskMini));
    loadValue(CheckAni, options::read(options::CloseAni));

    loadValue(scrlAniSpeed, AniWaitSetting);
    scrlAniSpeed_Change();

    setAutoSized(Label4, SettingsTextPrefix + QString::number(TextAni->Value()));
    setAutoSized(Label3, SettingsButtonPrefix + QString::number(ButAni->Value()));

    if (Check1->Value() == 0 && Check3->Value() == 0)
        setSpeedGroupEnabled(false, false);

    Chrome->setTopmost(true);
}

void Options::setSpeedGroupEnabled(bool on, bool includingFrame) {
    for (QWidget* w : std::initializer_list<QWidget*>{ButAni, TextAni, scrlAniSpeed, lblAniSpeed, Text, Button,
                                                      Label3, Label4})
        w->setEnabled(on);
    if (includingFrame)
        Frame3->setEnabled(on);
}

// The handlers of the dialog's controls.

void Options::Check3_Click() { setSpeedGroupEnabled(Check3->Value() != 0, true); }

void Options::Check1_Click() { Check3_Click(); }

void Options::Check5_Click() { Command6->setEnabled(Check5->Value() == 1); }

void Options::ButAni_Change() { setAutoSized(Label3, SettingsButtonPrefix + QString::number(ButAni->Value())); }

void Options::TextAni_Change() { setAutoSized(Label4, SettingsTextPrefix + QString::number(TextAni->Value())); }

void Options::scrlAniSpeed_Change() {
    static const char16_t* names[] = {u"Sehr langsam", u"Langsam", u"Normal", u"Schnell", u"Sehr schnell"};
    const int v = scrlAniSpeed->Value();
    if (v >= 1 && v <= 5)
        lblAniSpeed->setText(QString::fromUtf16(names[v - 1]));
}

void Options::CheckFull_Click() {
    // Never while the dialog loads, opens or closes: the frames are hidden then.
    if (!options::isOne(options::FullMsg))
        return;
    for (const QWidget* w : std::initializer_list<const QWidget*>{Frame1, Frame2, Frame3, CheckFull})
        if (w->isHidden())
            return;
    const int answer = Chrome->besideTopmost([] {
        return MsgBox(QStringLiteral("Der Vollbildmodus wird erst nach einem Neustart von Tolvendi wirksam.") +
                          QStringLiteral("\r\r") +
                          QStringLiteral("Soll diese Meldung auch weiterhin angezeigt werden?"),
                      platform::mb::YesNo | platform::mb::Information);
    });
    options::write(options::FullMsg, answer == platform::mb::No ? QStringLiteral("0") : QStringLiteral("1"));
}

void Options::collapseEditorSelection() {
    platform::RichEdit* editor = platform::instanceOf<MainScreen>().Text2;
    runStep([&] { editor->setSelLength(0); });
}

void Options::colourWholeText(quint32 colour) {
    platform::RichEdit* editor = platform::instanceOf<MainScreen>().Text2;
    runStep([&] { editor->setSelLength(0); });
    int caret = 0;
    runStep([&] { caret = editor->SelStart(); });
    runStep([&] { editor->setSelStart(0); });
    runStep([&] { editor->setSelLength(static_cast<int>(editor->Length())); });
    runStep([&] { editor->setSelColor(colour); });
    runStep([&] { editor->setSelLength(0); });
    runStep([&] { editor->setSelStart(caret); });
}

void Options::chooseEditorColour(quint32 preset, const std::function<void(quint32)>& apply) {
    std::optional<quint32> chosen;
    Chrome->besideTopmost([&] {
        chosen = platform::ShowColor(this, preset);
        return 0;
    });
    if (chosen)
        apply(*chosen);
    else
        collapseEditorSelection();
    activateWindow();
}

void Options::Command1_Click() {
    chooseEditorColour(platform::instanceOf<MainScreen>().Text2->SelColor(),
                       [this](quint32 colour) { colourWholeText(colour); });
}

void Options::Command2_Click() {
    platform::RichEdit* editor = platform::instanceOf<MainScreen>().Text2;
    chooseEditorColour(editor->BackColor(), [editor](quint32 colour) { runStep([&] { editor->setBackColor(colour); }); });
}

void Options::Command3_Click() {
    Chrome->besideTopmost([this] {
        const int answer = MsgBox(
            QStringLiteral("Wenn Sie die Druckereinstellungen ändern, gelten diese Änderungen Systemweit. Das heißt, "
                           "wenn Sie z.B. die zu Druckenden Kopien auf 2 erhöhen, druckt jedes Programm so lange "
                           "standartmäßig 2 Kopien bis Sie dies wieder ändern. Vorgang fortsetzen?"),
            platform::mb::YesNo | platform::mb::Information, QStringLiteral("Druckereinstellungen ändern?"));
        if (answer == platform::mb::Yes)
            platform::ShowPrinter(this);
        return answer;
    });
    activateWindow();
}

void Options::Command4_Click() {
    FontListLoading = -1;
    // The whole load, font list included, runs inside this request; a close
    // during it leaves nothing to show.
    EditFont& fonts = platform::instanceOf<EditFont>();
    runStep([&] { fonts.ensureLoaded(); });
    if (fonts.isLoaded())
        runStep([&] { fonts.raise(); });
}

void Options::Timer2_Timer() { platform::sound::sendCommand(QStringLiteral("Close Wave")); }

void Options::Timer4_Timer() { platform::instanceOf<MainScreen>().Timer5->setEnabled(false); }

// The dialog's keys.

void Options::Form_KeyDown(int& KeyCode, int& Shift) {
    Timer3->setEnabled(false);
    if (!DialogChrome::commonKeys(KeyCode, Shift, [this] { LabelOK_Click(); }, [this] { LabelCancel_Click(); }))
        SystemWindowKeys(KeyCode, Shift);
}

void Options::SystemWindowKeys(int keyCode, int shift) {
    if (shift != platform::keys::AltMask)
        return;
    if (keyCode == 'Y')
        platform::instanceOf<frmCallDlls>().Show();
    else if (keyCode == 'I')
        platform::instanceOf<Info>().Show();
}

void Options::closeEvent(QCloseEvent* event) {
    // A close from the desktop while the dialog is open is its Cancel, so the
    // main window, disabled behind it, is always given back.
    if (isVisible()) {
        event->ignore();
        if (!closing_)
            LabelCancel_Click();
        return;
    }
    platform::Form::closeEvent(event);
}
