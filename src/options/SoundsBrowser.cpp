#include "options/SoundsBrowser.h"

#include "options/Options.h"
#include "options/SoundFolder.h"
#include "options/Sounds.h"
#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"

#include <QCloseEvent>
#include <QSignalBlocker>

using platform::placed;
using platform::runStep;
namespace keys = platform::keys;
namespace mb = platform::mb;
namespace twips = platform::twips;

namespace {

using theme::Green;
using theme::Cyan;
using theme::LightGrey;
using theme::DesignGrey;
const QString WavFilter = QStringLiteral("WAV-Dateien (*.wav)");
const QString AllFilter = QStringLiteral("Alle Dateien (*.*)");
const QString WavPattern = QStringLiteral("*.wav");
const QString Heading = QStringLiteral("Sounddatei");

constexpr double OKTop = 240, CancelTop = 840, ButtonsHome = 120, ButtonsAway = 2200;

Sounds& soundsDialog() { return platform::instanceOf<Sounds>(); }

}  // namespace

SoundsBrowser::SoundsBrowser() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("SoundsBrowser"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void SoundsBrowser::buildControls() {
    const QFont plain = DialogChrome::sizeAndFonts(this, 7500, 3930);

    Image3 = placed<platform::PictureButton>(this, 145, 135, 480, 480);
    Image2 = placed<platform::PictureButton>(this, 720, 120, 2250, 495);
    Image4 = placed<platform::PictureButton>(this, 2950, 120, 4410, 510);
    DialogChrome::titlePictures(Image3, Image2, Image4, QStringLiteral("WAVE"));

    File1 = placed<platform::FileListBox>(this, 480, 840, 2415, 1650);
    Dir1 = placed<platform::DirListBox>(this, 3000, 840, 2295, 1665);
    Drive1 = placed<platform::DriveListBox>(this, 3000, 2640, 2295, 315);
    Endungen = placed<QComboBox>(this, 480, 2640, 2415, 315);
    Endungen->setEditable(true);
    Endungen->setInsertPolicy(QComboBox::NoInsert);
    Endungen->addItems({AllFilter, WavFilter});  // sorted
    Label1 = placed<QLabel>(this, 480, 3240, 4815, 255, Heading);
    QFont labelFont = plain;
    labelFont.setBold(true);
    Label1->setFont(labelFont);
    DialogChrome::colourControl(Label1, Cyan, Qt::black);
    Dateiname = placed<QLineEdit>(this, 480, 3480, 4815, 285);
    for (QWidget* w : std::initializer_list<QWidget*>{File1, Dir1, Drive1, Endungen, Dateiname}) {
        w->setFont(plain);
        DialogChrome::colourControl(w, Green, Qt::black);
    }

    Command2 = placed<QPushButton>(this, 5520, 3480, 855, 330, QStringLiteral("Ab&spielen"));
    Command3 = placed<QPushButton>(this, 6480, 3480, 855, 330, QStringLiteral("Sto&p"));
    for (QPushButton* b : {Command2, Command3}) {
        b->setFont(plain);
        DialogChrome::colourControl(b, Qt::black, LightGrey);
        b->setFocusPolicy(Qt::TabFocus);
    }

    PicBut = placed<platform::PictureButton>(this, 5400, 600, 2100, 1575);
    PicBut->setBackColor(Qt::black);
    Chrome = new DialogChrome(this, PicBut);
    LabelOK = placed<platform::PictureButton>(PicBut, 120, OKTop, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, 120, CancelTop, 1800, 450);
    Timer1 = Chrome->addCloseWaveTimer();

    connect(Drive1, &platform::DriveListBox::Change, this, &SoundsBrowser::Drive1_Change);
    connect(Dir1, &platform::DirListBox::Change, this, &SoundsBrowser::Dir1_Change);
    connect(Endungen, &QComboBox::activated, this, [this] { Endungen_Change(); });
    connect(Endungen, &QComboBox::editTextChanged, this, [this] { Endungen_Change(); });
    connect(File1, &platform::FileListBox::Click, this, &SoundsBrowser::File1_Click);
    connect(File1, &platform::FileListBox::DblClick, this, &SoundsBrowser::File1_DblClick);
    connect(Command2, &QPushButton::clicked, this, &SoundsBrowser::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &SoundsBrowser::Command3_Click);
    connect(LabelOK, &platform::PictureButton::Click, this, &SoundsBrowser::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &SoundsBrowser::LabelCancel_Click);
}

void SoundsBrowser::wireChrome() {
    // OK is offline while the name box is empty; read at every mouse event.
    Chrome->addButton(LabelOK, shell::pictures::ImageOK(), [this] { return Dateiname->text().isEmpty(); });
    Chrome->addButton(LabelCancel, shell::pictures::ImageCancel());
    Chrome->wireButton(LabelOK, {LabelCancel}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    for (QWidget* surface : std::initializer_list<QWidget*>{this, PicBut, Image2, Image3, Image4})
        Chrome->dragSurface(surface);
    for (QWidget* surface : std::initializer_list<QWidget*>{Dateiname, Dir1, Dir1->viewport(), File1, File1->viewport()})
        Chrome->resetSurface(surface);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void SoundsBrowser::resetToDesign() {
    for (platform::PictureButton* b : {LabelOK, LabelCancel}) {
        b->setBackColor(DesignGrey);
        b->setPicture(nullptr);
    }
    twips::Move(LabelOK, ButtonsHome, OKTop);
    twips::Move(LabelCancel, ButtonsHome, CancelTop);
    {
        const QSignalBlocker b1(Endungen), b2(Dateiname);
        Endungen->setCurrentIndex(Endungen->findText(WavFilter));
        Dateiname->clear();
    }
    runStep([&] { File1->setPattern(WavPattern); });
    Label1->setText(Heading);
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

bool SoundsBrowser::retrying(const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::Failure& failure) {
            if (Chrome->besideTopmost([&] {
                    return platform::MsgBox(failure.Description(), mb::RetryCancel + mb::Exclamation,
                                            QStringLiteral("Fehler"));
                }) != mb::Retry)
                return false;
        }
    }
}

void SoundsBrowser::Form_Load() {
    Sounds& sounds = soundsDialog();
    runStep([&] { Chrome->loadStep(); });
    runStep([&] {
        Chrome->centre();
        Chrome->setTopmost(true);
    });
    runStep([&] { setWindowState(Qt::WindowNoState); });
    runStep([&] { sounds.setEnabled(false); });
    setOwner(&sounds);
    runStep([&] { Dateiname->setText(sounds.TextFile->text()); });
    runStep([&] {
        const QListWidgetItem* event = sounds.ListEvent->currentItem();
        Label1->setText(Label1->text() + QStringLiteral(" für ") + u'<' + (event ? event->text() : QString()) +
                        u'>' + u':');
    });
    const QString path = sounds.TextFile->text();
    if (path.isEmpty()) {
        RestoreSoundFolder(*Drive1, *Dir1);
        return;
    }
    // The file's folder: drive first, then the file list moves to the file's
    // folder, and the folder list follows it.
    const std::function<void()> steps[] = {
        [&] { Drive1->setDrive(path); },
        [&] {
            // Choosing the file here is no click of the user's.
            const QSignalBlocker quiet(File1);
            File1->setFileName(path);
        },
        [&] { Dir1->setPath(File1->Path()); },
        [&] { File1->setPattern(WavPattern); },
    };
    for (const auto& step : steps) {
        if (!retrying(step)) {
            Dateiname->clear();
            return;
        }
    }
}

void SoundsBrowser::Drive1_Change() { retrying([&] { Dir1->setPath(Drive1->Drive()); }); }

void SoundsBrowser::Dir1_Change() {
    runStep([&] { File1->setPath(Dir1->Path()); });
}

void SoundsBrowser::Endungen_Change() {
    const QString text = Endungen->currentText();
    const QString pattern = text == WavFilter ? WavPattern : text == AllFilter ? QStringLiteral("*.*") : text;
    runStep([&] { File1->setPattern(pattern); });
}

void SoundsBrowser::File1_Click() {
    QString folder = Dir1->Path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    Dateiname->setText(folder + File1->FileName());
}

void SoundsBrowser::File1_DblClick() {
    if (isVisible())
        LabelOK_Click();
}

void SoundsBrowser::Command2_Click() { PlaySoundPreview(Dateiname->text()); }

void SoundsBrowser::Command3_Click() { StopSoundPreview(soundsDialog().Text1->text()); }

void SoundsBrowser::slideOut() {
    if (!DialogChrome::animationsOn())
        return;
    const double step = DialogChrome::buttonStep();
    Chrome->slideAway(LabelCancel, DialogChrome::Axis::Left, ButtonsAway, step);
    Chrome->slideAway(LabelOK, DialogChrome::Axis::Left, ButtonsAway, step);
}

void SoundsBrowser::LabelOK_Click() {
    if (closing_)
        return;
    if (Dateiname->text().isEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    closing_ = true;
    PlayEventSound(QStringLiteral("OK"));
    slideOut();
    Sounds& sounds = soundsDialog();
    RememberSoundFolder(*Dir1);
    const QString chosen = Dateiname->text();
    runStep([&] { sounds.TextFile->setText(chosen); });
    runStep([&] { sounds.setEnabled(true); });
    Unload();
    sounds.File();
    closeBrowser();
}

void SoundsBrowser::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("Abbrechen"));
    slideOut();
    RememberSoundFolder(*Dir1);
    runStep([] { soundsDialog().setEnabled(true); });
    Unload();
    closeBrowser();
}

// The steps after the chooser has gone: the main window repainted, the
// sound-event dialog given the focus.
void SoundsBrowser::closeBrowser() {
    Sounds& sounds = soundsDialog();
    runStep([] { platform::instanceOf<MainScreen>().update(); });
    runStep([&] { sounds.SetFocus(); });
    runStep([&] { sounds.PicBut->repaint(); });
}

// A close request from the desktop is a Cancel, so the sound-event dialog
// never stays disabled behind a vanished chooser.
void SoundsBrowser::closeEvent(QCloseEvent* event) {
    event->ignore();
    LabelCancel_Click();
}

void SoundsBrowser::Form_KeyDown(int& KeyCode, int& Shift) {
    if (!DialogChrome::commonKeys(KeyCode, Shift, [this] { LabelOK_Click(); }, [this] { LabelCancel_Click(); }))
        Options::SystemWindowKeys(KeyCode, Shift);
}

void Sounds::Command1_Click() {
    SoundsBrowser& browser = platform::instanceOf<SoundsBrowser>();
    const double step = DialogChrome::buttonStep();
    // Touching the chooser's buttons loads it unseen: its load reads this
    // dialog's row and file.
    runStep([&] {
        const double left = DialogChrome::animationsOn() ? ButtonsAway : ButtonsHome;
        twips::Move(browser.LabelOK, left, OKTop);
        twips::Move(browser.LabelCancel, left, CancelTop);
        browser.ensureLoaded();
    });
    runStep([&] {
        browser.Show();
        browser.repaint();
    });
    if (!DialogChrome::animationsOn()) {
        runStep([&] {
            twips::Move(browser.LabelOK, ButtonsHome, OKTop);
            twips::Move(browser.LabelCancel, ButtonsHome, CancelTop);
        });
        return;
    }
    runStep([&] {
        twips::Move(browser.LabelOK, ButtonsAway, OKTop);
        twips::Move(browser.LabelCancel, ButtonsAway, CancelTop);
    });
    browser.Chrome->slideTo(browser.LabelOK, DialogChrome::Axis::Left, ButtonsHome, step);
    // Cancel stops short of its place and is then put there.
    browser.Chrome->slideAway(browser.LabelCancel, DialogChrome::Axis::Left, 210, -step);
    runStep([&] { twips::Move(browser.LabelCancel, ButtonsHome, CancelTop); });
}
