#include "options/Sounds.h"

#include "options/Options.h"
#include "options/SoundFolder.h"
#include "platform/system/Failure.h"
#include "platform/window/FolderChooser.h"
#include "platform/settings/IniFile.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "services/SettingsCatalogue.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "sysinfo/Info.h"
#include "sysinfo/frmCallDlls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

using platform::placed;
using platform::runStep;
namespace keys = platform::keys;
namespace twips = platform::twips;

namespace {

using theme::Green;
using theme::Cyan;
using theme::LightGrey;
using theme::DesignGrey;
const QString PackTitle = QStringLiteral("Sound Pack einrichten");
const QString TwoLineFeeds = QStringLiteral("\n\n");

constexpr double OKTop = 360, CancelTop = 960, ButtonsHome = 240, ButtonsAway = 2300;

Options& optionsDialog() { return platform::instanceOf<Options>(); }

void backToOptions() {
    Options& options = optionsDialog();
    runStep([&] { options.setEnabled(true); });
    runStep([] { platform::instanceOf<MainScreen>().update(); });
    runStep([&] { options.SetFocus(); });
    runStep([&] { options.PicBut->repaint(); });
}

}  // namespace

Sounds::Sounds() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("Sounds"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void Sounds::buildControls() {
    twips::Move(this, 0, 0, 7230, 3540);
    setFixedSize(size());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSizeF(8.25);
    setFont(windowFont);

    Image1 = placed<platform::PictureButton>(this, 120, 120, 7170, 525);
    Image1->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleBar(Image1->width(), Image1->height())));
    Image2 = placed<platform::PictureButton>(this, 720, 120, 2250, 495);
    Image2->setPicture(std::make_shared<const QPixmap>(
        DialogChrome::titleLettering(QStringLiteral("SOUNDS"), Image2->width(), Image2->height())));

    QFont labelFont = windowFont;
    labelFont.setBold(true);
    Label1[0] = placed<QLabel>(this, 480, 720, 855, 255, QStringLiteral("Ereignis:"));
    Label1[1] = placed<QLabel>(this, 480, 2880, 1095, 255, QStringLiteral("Sounddatei:"));
    for (QLabel* l : Label1) {
        l->setFont(labelFont);
        DialogChrome::colourControl(l, Cyan, Qt::black);
    }
    ListEvent = placed<QListWidget>(this, 480, 960, 3135, 1620);
    for (const SoundEventRow& row : SoundEventRowTable())
        ListEvent->addItem(QString::fromUtf16(row.listText));
    TextFile = placed<QLineEdit>(this, 480, 3120, 3135, 285);
    DialogChrome::colourControl(ListEvent, Green, Qt::black);
    DialogChrome::colourControl(TextFile, Green, Qt::black);

    Command2 = placed<QPushButton>(this, 3840, 1800, 855, 330, QStringLiteral("Ab&spielen"));
    Command3 = placed<QPushButton>(this, 3840, 2280, 855, 330, QStringLiteral("Sto&p"));
    Command1 = placed<QPushButton>(this, 3720, 3120, 1215, 300, QStringLiteral("&Durchsuchen"));
    Command5 = placed<QPushButton>(this, 5760, 2760, 1215, 300, QStringLiteral("Sound Pack..."));
    Command4 = placed<QPushButton>(this, 5040, 3120, 1935, 300, QStringLiteral("Systemk&länge zuweisen"));
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5}) {
        DialogChrome::colourControl(b, Qt::black, LightGrey);
        b->setFocusPolicy(Qt::TabFocus);
    }

    PicBut = placed<platform::PictureButton>(this, 5070, 600, 2175, 1695);
    PicBut->setBackColor(Qt::black);
    Chrome = new DialogChrome(this, PicBut);
    LabelOK = placed<platform::PictureButton>(PicBut, ButtonsHome, OKTop, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, ButtonsHome, CancelTop, 1800, 450);
    Text1 = placed<QLineEdit>(this, 4200, 960, 255, 285);
    Text1->hide();
    Timer1 = Chrome->addCloseWaveTimer();

    connect(ListEvent, &QListWidget::currentRowChanged, this, [this] { ListEvent_Click(); });
    connect(ListEvent, &QListWidget::itemDoubleClicked, this, [this] { ListEvent_DblClick(); });
    connect(TextFile, &QLineEdit::textChanged, this, [this] { TextFile_Change(); });
    connect(Command1, &QPushButton::clicked, this, &Sounds::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Sounds::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Sounds::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Sounds::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Sounds::Command5_Click);
    connect(LabelOK, &platform::PictureButton::Click, this, &Sounds::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &Sounds::LabelCancel_Click);
}

void Sounds::wireChrome() {
    Chrome->addButton(LabelOK, shell::pictures::ImageOK());
    Chrome->addButton(LabelCancel, shell::pictures::ImageCancel());
    Chrome->wireButton(LabelOK, {LabelCancel}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    for (QWidget* surface : std::initializer_list<QWidget*>{this, PicBut, Image1, Image2})
        Chrome->dragSurface(surface);
    for (QWidget* surface : std::initializer_list<QWidget*>{ListEvent, ListEvent->viewport(), TextFile, Command1,
                                                            Command2, Command3})
        Chrome->resetSurface(surface);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void Sounds::resetToDesign() {
    for (platform::PictureButton* b : {LabelOK, LabelCancel}) {
        b->setBackColor(DesignGrey);
        b->setPicture(nullptr);
    }
    twips::Move(LabelOK, ButtonsHome, OKTop);
    twips::Move(LabelCancel, ButtonsHome, CancelTop);
    EventSoundFiles.fill(QString());
    ShownSoundFile.clear();
    {
        const QSignalBlocker b1(ListEvent), b2(TextFile);
        ListEvent->setCurrentRow(-1);
        TextFile->clear();
    }
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

void Sounds::readAssignments() {
    const auto& table = SoundEventRowTable();
    for (size_t i = 0; i < table.size(); ++i)
        EventSoundFiles[i] = GetSetting(settings::SoundsSection, QString::fromUtf16(table[i].key), QString());
}

void Sounds::Form_Load() {
    runStep([&] { Chrome->loadStep(); });
    runStep([] { optionsDialog().setEnabled(false); });
    setOwner(&optionsDialog());
    runStep([&] { readAssignments(); });
    runStep([&] {
        const QList<QListWidgetItem*> rows = ListEvent->findItems(QStringLiteral("Datei öffnen"), Qt::MatchExactly);
        if (!rows.isEmpty())
            ListEvent->setCurrentItem(rows.first());
        ListEvent_Click();
    });
    runStep([&] {
        setWindowState(Qt::WindowNoState);
        Chrome->setTopmost(true);
        Chrome->centre();
    });
}

void Sounds::LoadSounds() {
    Show();
    repaint();
    readAssignments();
    TextFile->setText(EventSoundFiles[0]);
    File();
}

void Sounds::File() {
    const int row = ListEvent->currentItem() ? SoundEventRowOf(ListEvent->currentItem()->text()) : -1;
    if (row >= 0)
        EventSoundFiles[size_t(row)] = TextFile->text();
}

void Sounds::TextFile_Change() { File(); }

void Sounds::ListEvent_Click() {
    const int row = ListEvent->currentItem() ? SoundEventRowOf(ListEvent->currentItem()->text()) : -1;
    if (row >= 0)
        ShownSoundFile = EventSoundFiles[size_t(row)];
    TextFile->setText(ShownSoundFile);
}

void Sounds::ListEvent_DblClick() { Command2_Click(); }

void Sounds::Command2_Click() { PlaySoundPreview(TextFile->text()); }

void Sounds::Command3_Click() { StopSoundPreview(Text1->text()); }

void Sounds::LabelOK_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("OK"));
    const auto& table = SoundEventRowTable();
    for (size_t i = 0; i < table.size(); ++i)
        SaveSetting(settings::SoundsBackupSection, QString::fromUtf16(table[i].key), EventSoundFiles[i]);
    slideOut();
    closeDialog();
}

void Sounds::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("Abbrechen"));
    slideOut();
    closeDialog();
}

void Sounds::slideOut() {
    if (!DialogChrome::animationsOn())
        return;
    const double step = DialogChrome::buttonStep();
    Chrome->slideAway(LabelCancel, DialogChrome::Axis::Left, ButtonsAway, step);
    Chrome->slideAway(LabelOK, DialogChrome::Axis::Left, ButtonsAway, step);
}

void Sounds::closeDialog() {
    runStep([] { optionsDialog().setEnabled(true); });
    Unload();
    backToOptions();
}

// A close request from the desktop is a Cancel, so the options dialog never
// stays disabled behind a vanished dialog.
void Sounds::closeEvent(QCloseEvent* event) {
    event->ignore();
    LabelCancel_Click();
}

void Sounds::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == keys::Return)
        LabelOK_Click();
    else if (KeyCode == keys::Escape)
        LabelCancel_Click();
    else if (Shift != keys::AltMask)
        return;
    else if (KeyCode == 'K')
        LabelOK_Click();
    else if (KeyCode == 'A')
        LabelCancel_Click();
    else if (KeyCode == 'Y')
        platform::instanceOf<frmCallDlls>().Show();
    else if (KeyCode == 'I')
        platform::instanceOf<Info>().Show();
}

void Sounds::backToDialog(double left, double top) {
    runStep([&] { Chrome->setTopmost(true); });
    runStep([&] {
        twips::setLeft(this, left);
        twips::setTop(this, top);
    });
    runStep([&] { SetFocus(); });
    runStep([&] { PicBut->repaint(); });
}

void Sounds::centredPlace(double& left, double& top) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    left = twips::fromPixels(area.width()) / 2 - twips::Width(this) / 2;
    top = twips::fromPixels(area.height()) / 2 - twips::Height(this) / 2;
}

void Sounds::Command4_Click() {
    const double left = twips::Left(this), top = twips::Top(this);
    runStep([&] { Chrome->setTopmost(false); });
    const int answer = MsgBox(
        QStringLiteral("Tolvendi kann einigen Soundereignissen die Systemklänge von Windows zuweisen. Das kann ihnen "
                       "helfen Zeit zu sparen, wenn es darum geht passende Sounds zu finden. ACHTUNG! Dies "
                       "überschreibt die aktuellen Soundzuweisungen!") +
            TwoLineFeeds +
            QStringLiteral("Ein Tip: Auf der Tolvendi Webseite (siehe Hilfe) finden Sie ein Sound Pack, in dem die "
                           "passenden Sounds für jedes Soundereignis von Tolvendi enthalten sind.") +
            TwoLineFeeds + QStringLiteral("Systemklänge jetzt zuweisen?"),
        platform::mb::YesNo | platform::mb::Information, platform::ApplicationTitle);
    if (answer != platform::mb::Yes) {
        backToDialog(left, top);
        return;
    }
    for (const auto& [key, file] : SystemSoundFill(DesktopSoundTheme()))
        runStep([&] { SaveSetting(settings::SoundsBackupSection, key, file); });
    LabelCancel_Click();
}

bool Sounds::packListOpens(const QString& folder) const {
    // A list that would not be read (no regular file, or far larger than any
    // list) counts as missing.
    return platform::ini::readable(folder + u'/' + SoundPackList);
}

void Sounds::Command5_Click() {
    const double left = twips::Left(this), top = twips::Top(this);
    runStep([&] { Chrome->setTopmost(false); });
    const int answer = MsgBox(
        QStringLiteral("Diese Prozedur wird das Sound Pack, das Sie auf der Tolvendi Webseite (siehe Hilfe) finden, "
                       "einrichten. Sollte das Sound Pack nicht im Anwendungsverzeichnis gefunden werden, werden Sie "
                       "dazu aufgefordert den Ordner anzugeben, in dem sich das Sound Pack befindet.") +
            TwoLineFeeds +
            QStringLiteral("ACHTUNG: Wenn Sie fortfahren werden die benutzerdefinierten Soundzuweisungen "
                           "überschrieben!") +
            TwoLineFeeds + QStringLiteral("Sound Pack jetzt einrichten?"),
        platform::mb::YesNo | platform::mb::Information, PackTitle);
    if (answer != platform::mb::Yes) {
        backToDialog(left, top);
        return;
    }
    const QString programFolder = platform::programFolder();
    if (!packListOpens(programFolder)) {
        InstallSoundPackFrom();
        return;
    }
    fillFromPack(programFolder);
}

void Sounds::InstallSoundPackFrom() {
    double left = 0, top = 0;
    centredPlace(left, top);
    const QString folder = platform::ChooseFolder(
        this, QStringLiteral("Das Sound Pack wurde nicht im Anwendungsverzeichnis gefunden. Bitte geben Sie den "
                             "Ordner an:"));
    if (folder.isEmpty()) {
        backToDialog(left, top);
        return;
    }
    const platform::ini::Readable list = platform::ini::readability(folder + u'/' + SoundPackList);
    if (list == platform::ini::Readable::NotAnswered) {
        // Whether the pack is there is not known: "not found" would be a guess.
        MsgBox(folder + QChar(13) + QStringLiteral("Der Datenträger hat nicht geantwortet."), platform::mb::Critical,
               PackTitle);
        backToDialog(left, top);
        return;
    }
    if (list != platform::ini::Readable::Yes) {
        MsgBox(QStringLiteral("Das Sound Pack wurde im von ihnen angegebenen Verzeichnis ") + folder +
                   QStringLiteral(" nicht gefunden. Bitte stellen Sie sicher das sich die Datei 'SPack.lst' im "
                                  "Originalzustand und mit dem Originaldateinamen im angegebenen Verzeichnis "
                                  "befindet."),
               platform::mb::Critical, PackTitle);
        backToDialog(left, top);
        return;
    }
    fillFromPack(folder);
}

void Sounds::fillFromPack(const QString& folder) {
    for (const auto& [key, file] : SoundPackFill(folder))
        runStep([&] { SaveSetting(settings::SoundsBackupSection, key, file); });
    MsgBox(QStringLiteral("Sound Pack erfolgreich eingerichtet.") + TwoLineFeeds +
               QStringLiteral("Bitte denken Sie daran das die neuen Zuweisungen nur gespeichert werden, wenn Sie "
                              "jetzt in den Optionen auf OK klicken."),
           platform::mb::Information, PackTitle);
    closing_ = true;
    // Enabled first: the keys go to the options dialog as this one closes.
    runStep([] { optionsDialog().setEnabled(true); });
    Unload();
    backToOptions();
}
