#include "options/Options.h"

#include "platform/NumberText.h"
#include "platform/SettingsStore.h"
#include "platform/SoundDevice.h"
#include "platform/Twips.h"
#include "shell/Funktionen.h"
#include "shell/Pictures.h"

#include <cmath>

using platform::placed;

namespace {

const QString Section = QStringLiteral("Optionen");
const QColor Grey(0xC0, 0xC0, 0xC0);

int settingValue(const QString& key, const QString& defaultValue) {
    const double v = platform::numbers::settingNumber(GetSetting(Section, key, defaultValue),
                                                      platform::numbers::settingNumber(defaultValue, 0));
    return static_cast<int>(std::lround(v));
}

template <typename W>
void greyOptionLook(W* w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Grey);
    p.setColor(QPalette::Button, Grey);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    w->setPalette(p);
}

// A label sized to its text: it grows with its caption.
void setAutoSized(QLabel* label, const QString& caption) {
    label->setText(caption);
    label->adjustSize();
}

}  // namespace

Options::Options()
    : platform::Form(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Options"));
    buildControls();
}

void Options::buildControls() {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    platform::twips::Move(this, 0, 0, 7470, 5010);

    Picture2 = placed<platform::PictureBox>(this, 0, 120, 2175, 735);
    Picture3 = placed<platform::PictureBox>(Picture2, 120, 120, 2055, 495);
    PicBut = placed<platform::PictureBox>(this, 0, 3240, 2055, 1815);
    LabelOK = placed<platform::PictureButton>(PicBut, 240, 480, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, 240, 1080, 1800, 450);
    Picture1 = placed<platform::PictureBox>(this, 2160, 240, 5175, 4575);
    Label2 = placed<platform::PictureBox>(Picture1, 5, 0, 20, 495, Grey);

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
    connect(ButAni, &platform::HScrollBar::Change, this, &Options::ButAni_Change);
    connect(TextAni, &platform::HScrollBar::Change, this, &Options::TextAni_Change);
    connect(scrlAniSpeed, &platform::HScrollBar::Change, this, &Options::scrlAniSpeed_Change);
    connect(Timer2, &platform::Timer::Tick, this, &Options::Timer2_Timer);

    resetToDesign();
}

void Options::resetToDesign() {
    const QColor grey(0x80, 0x80, 0x80);
    LabelOK->setBackColor(grey);
    LabelOK->setPicture(nullptr);
    LabelCancel->setBackColor(grey);
    LabelCancel->setPicture(nullptr);
    Label2->hide();
    platform::twips::Move(Label2, 5, 0, 20, 495);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, Frame4, Check2, Check5, Command6,
                                                      CheckFull, Check4, CheckLocation, CheckMiniTask, Check3,
                                                      Check1, CheckAni, TextAni, ButAni, Label4, Label3,
                                                      scrlAniSpeed, lblAniSpeed, Text, Button, Command1, Command2,
                                                      Command3, Command4})
        w->hide();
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
    Command6->setEnabled(false);
    setSpeedGroupEnabled(true, true);
    Timer1->setEnabled(false);
    Timer2->setEnabled(true);
    Timer3->setEnabled(false);
    Timer4->setEnabled(false);
}

void Options::Form_Load() {
    LabelOK->setBackColor(Qt::black);
    LabelOK->setPicture(shell::pictures::ImageOK().ListImages(1));
    LabelCancel->setBackColor(Qt::black);
    LabelCancel->setPicture(shell::pictures::ImageCancel().ListImages(1));

    const int taskAni = settingValue(QStringLiteral("TaskAni"), QStringLiteral("1"));
    const int generalAni = settingValue(QStringLiteral("GeneralAni"), QStringLiteral("1"));
    const int splashShow = settingValue(QStringLiteral("SplashShow"), QStringLiteral("1"));
    const int minStart = MinStartOption;

    ButAni->setValue(settingValue(QStringLiteral("ButAni"), QStringLiteral("10")));
    TextAni->setValue(settingValue(QStringLiteral("TextAni"), QStringLiteral("100")));

    setWindowState(Qt::WindowNoState);

    Check1->setValue(taskAni);
    Check2->setValue(minStart);
    Check3->setValue(generalAni);
    Check4->setValue(splashShow);
    Check5->setValue(settingValue(QStringLiteral("Sounds"), QStringLiteral("0")));
    CheckFull->setValue(FullScreenOption);
    CheckLocation->setValue(settingValue(QStringLiteral("RecalLocation"), QStringLiteral("0")));
    CheckMiniTask->setValue(settingValue(QStringLiteral("TaskMini"), QStringLiteral("0")));
    CheckAni->setValue(settingValue(QStringLiteral("CloseAni"), QStringLiteral("1")));

    scrlAniSpeed->setValue(static_cast<int>(std::lround(platform::numbers::settingNumber(AniWaitSetting, 3))));
    scrlAniSpeed_Change();

    setAutoSized(Label4, QStringLiteral("Für die Textfenster: ") + QString::number(TextAni->Value()));
    setAutoSized(Label3, QStringLiteral("Für die Schaltflächen: ") + QString::number(ButAni->Value()));

    if (Check1->Value() == 0 && Check3->Value() == 0)
        setSpeedGroupEnabled(false, false);

    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void Options::setSpeedGroupEnabled(bool on, bool includingFrame) {
    for (QWidget* w : std::initializer_list<QWidget*>{ButAni, TextAni, scrlAniSpeed, lblAniSpeed, Text, Button,
                                                      Label3, Label4})
        w->setEnabled(on);
    if (includingFrame)
        Frame3->setEnabled(on);
}

void Options::Check3_Click() { setSpeedGroupEnabled(Check3->Value() != 0, true); }

void Options::Check1_Click() { Check3_Click(); }

void Options::Check5_Click() { Command6->setEnabled(Check5->Value() == 1); }

void Options::ButAni_Change() {
    setAutoSized(Label3, QStringLiteral("Für die Schaltflächen: ") + QString::number(ButAni->Value()));
}

void Options::TextAni_Change() {
    setAutoSized(Label4, QStringLiteral("Für die Textfenster: ") + QString::number(TextAni->Value()));
}

void Options::scrlAniSpeed_Change() {
    static const char16_t* names[] = {u"Sehr langsam", u"Langsam", u"Normal", u"Schnell", u"Sehr schnell"};
    const int v = scrlAniSpeed->Value();
    if (v >= 1 && v <= 5)
        lblAniSpeed->setText(QString::fromUtf16(names[v - 1]));
}

void Options::Timer2_Timer() { platform::sound::sendCommand(QStringLiteral("Close Wave")); }
