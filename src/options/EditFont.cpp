#include "options/EditFont.h"

#include "options/OptionSettings.h"
#include "options/Options.h"
#include "options/SoundFolder.h"
#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>

#include <optional>

using platform::placed;
using platform::runStep;
namespace keys = platform::keys;
namespace twips = platform::twips;

namespace {

using theme::Cyan;
using theme::DesignGrey;
const QStringList FontSizes = {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("12"),
                               QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
                               QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"),
                               QStringLiteral("30"), QStringLiteral("32"), QStringLiteral("36"), QStringLiteral("38"),
                               QStringLiteral("42")};
const QString PreviewText = QStringLiteral("AaBbCc 123");

constexpr double OKTop = 360, CancelTop = 960, ButtonsHome = 240, ButtonsAway = 2400;
constexpr double BarStart = 10, BarFull = 5115;

QStringList& testFamilies() {
    static QStringList families;
    return families;
}

QStringList screenFonts() { return testFamilies().isEmpty() ? QFontDatabase::families() : testFamilies(); }

platform::RichEdit* editor() { return platform::instanceOf<MainScreen>().Text2; }
Options& optionsDialog() { return platform::instanceOf<Options>(); }

// A size typed or picked, read in the user's locale; nothing for a text that
// is no number.
std::optional<double> sizeFrom(const QString& text) {
    bool ok = false;
    const double size = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(size) : std::nullopt;
}

// The editor takes the name and size (a size that is no number leaves its
// size) and plain style, each step on past a failure.
void setPlainFont(platform::RichEdit* text2, const QString& name, const QString& sizeText) {
    runStep([&] { text2->setSelFontName(name); });
    runStep([&] {
        if (const std::optional<double> size = sizeFrom(sizeText))
            text2->setSelFontSize(*size);
    });
    runStep([&] { text2->setSelBold(false); });
    runStep([&] { text2->setSelItalic(false); });
    runStep([&] { text2->setSelStrikeThru(false); });
    runStep([&] { text2->setSelUnderline(false); });
}

std::optional<quint32> colourFrom(const QString& text) {
    bool ok = false;
    const quint32 colour = text.toUInt(&ok);
    return ok ? std::optional<quint32>(colour) : std::nullopt;
}

void plainFace(QFont& font) {
    font.setBold(false);
    font.setItalic(false);
    font.setStrikeOut(false);
    font.setUnderline(false);
}

QPixmap fontTitle(int width, int height) {
    QPixmap title = DialogChrome::titleBar(width, height);
    QPainter painter(&title);
    painter.drawPixmap(height / 2, 0, DialogChrome::titleLettering(QStringLiteral("FONT"), width / 5, height));
    return title;
}

}  // namespace

void EditFont::setFamiliesForTests(const QStringList& families) { testFamilies() = families; }

EditFont::EditFont() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("EditFont"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void EditFont::buildControls() {
    const QFont plain = DialogChrome::sizeAndFonts(this, 6705, 3300);
    QFont bold = plain;
    bold.setBold(true);

    Image1 = placed<platform::PictureButton>(this, 120, 120, 6465, 525);
    Image1->setPicture(std::make_shared<const QPixmap>(fontTitle(Image1->width(), Image1->height())));
    Label3 = placed<platform::PictureBox>(this, 1450, 0, 5175, 735);
    FontBar = placed<platform::PictureButton>(Label3, 0, 120, BarStart, 510);
    FontBar->setPicture(std::make_shared<const QPixmap>(
        DialogChrome::titleBar(twips::toPixels(BarFull), FontBar->height())));

    Label1 = placed<QLabel>(this, 360, 960, 2055, 255, QStringLiteral("Font für das Editorfeld:"));
    Label2 = placed<QLabel>(this, 2760, 960, 855, 255, QStringLiteral("Größe:"));
    for (QLabel* l : {Label1, Label2}) {
        l->setFont(bold);
        DialogChrome::colourControl(l, Cyan, Qt::black);
    }
    Schrift = placed<QLineEdit>(this, 360, 1200, 2055, 285);
    List1 = placed<QListWidget>(this, 360, 1440, 2055, 1620);
    List1->setSortingEnabled(true);
    Size = placed<QLineEdit>(this, 2760, 1200, 735, 285);
    List2 = placed<QListWidget>(this, 2760, 1440, 735, 1620);
    List2->addItems(FontSizes);
    for (QWidget* w : std::initializer_list<QWidget*>{Schrift, List1, Size, List2}) {
        w->setFont(plain);
        DialogChrome::colourControl(w, Qt::white, Qt::black);
    }
    Frame1 = placed<QGroupBox>(this, 3840, 2115, 2655, 975, QStringLiteral("Vorschau"));
    Frame1->setFont(bold);
    DialogChrome::colourControl(Frame1, Cyan, Qt::black);
    text1 = placed<QLabel>(Frame1, 120, 240, 2415, 615);
    text1->setAlignment(Qt::AlignCenter);
    DialogChrome::colourControl(text1, Qt::white, Qt::black);

    PicBut = placed<platform::PictureButton>(this, 4440, 600, 2295, 1500);
    PicBut->setBackColor(Qt::black);
    Chrome = new DialogChrome(this, PicBut);
    LabelOK = placed<platform::PictureButton>(PicBut, ButtonsHome, OKTop, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, ButtonsHome, CancelTop, 1800, 450);
    Timer1 = Chrome->addCloseWaveTimer();
    Timer2 = new platform::Timer(500, false, this);

    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(Schrift, &QLineEdit::textChanged, this, &EditFont::Schrift_Change);
    connect(List2, &QListWidget::currentRowChanged, this, [this] { List2_Click(); });
    connect(Size, &QLineEdit::textChanged, this, &EditFont::Size_Change);
    connect(LabelOK, &platform::PictureButton::Click, this, &EditFont::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &EditFont::LabelCancel_Click);
}

void EditFont::wireChrome() {
    Chrome->addButton(LabelOK, shell::pictures::ImageOK());
    Chrome->addButton(LabelCancel, shell::pictures::ImageCancel());
    Chrome->wireButton(LabelOK, {LabelCancel}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    for (QWidget* surface : std::initializer_list<QWidget*>{this, PicBut, Image1, FontBar})
        Chrome->dragSurface(surface);
    for (QWidget* surface : std::initializer_list<QWidget*>{text1, Frame1, Schrift, List1, List1->viewport(), Size,
                                                            List2, List2->viewport()})
        Chrome->resetSurface(surface);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void EditFont::resetToDesign() {
    for (platform::PictureButton* b : {LabelOK, LabelCancel}) {
        b->setBackColor(DesignGrey);
        b->setPicture(nullptr);
    }
    twips::Move(LabelOK, ButtonsHome, OKTop);
    twips::Move(LabelCancel, ButtonsHome, CancelTop);
    {
        const QSignalBlocker b1(List1), b2(List2), b3(Schrift), b4(Size);
        List1->clear();
        List2->setCurrentRow(-1);
        Schrift->clear();
        Size->clear();
    }
    text1->clear();
    text1->setFont(font());
    twips::setWidth(FontBar, BarStart);
    FontBar->hide();
    Label3->show();
    FontBarStep = 0;
    InitialFontName.clear();
    InitialFontSize.clear();
    KeptBackColor.clear();
    KeptForeColor.clear();
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

void EditFont::Form_Load() {
    platform::RichEdit* text2 = editor();
    runStep([&] { Chrome->loadStep(); });
    runStep([&] {
        Chrome->centre();
        Chrome->setTopmost(true);
    });
    setOwner(&optionsDialog());
    show();
    // The keys go to this dialog, not to the options dialog behind it.
    activateWindow();
    runStep([] { optionsDialog().setEnabled(false); });
    const QStringList fonts = screenFonts();
    twips::setWidth(FontBar, BarStart);
    FontBarStep = fonts.isEmpty() ? 0 : BarFull / double(fonts.size());
    runStep([&] {
        QFont preview = text1->font();
        plainFace(preview);
        preview.setFamily(text2->SelFontName());
        preview.setPointSizeF(text2->SelFontSize());
        text1->setFont(preview);
    });
    InitialFontName = text2->SelFontName();
    InitialFontSize = options::fontSizeText(text2->SelFontSize());
    FontBar->show();
    repaint();
    const double step = DialogChrome::buttonStep();
    if (DialogChrome::animationsOn()) {
        slideIn(step);
    } else {
        twips::Move(LabelOK, ButtonsHome, OKTop);
        twips::Move(LabelCancel, ButtonsHome, CancelTop);
    }
    if (!isLoaded() || !fillFontList())
        return;
    twips::setWidth(FontBar, BarFull);
    FontBar->hide();
    Label3->hide();
    {
        const QList<QListWidgetItem*> named = List1->findItems(text2->SelFontName(), Qt::MatchExactly);
        if (!named.isEmpty())
            List1->setCurrentItem(named.first());
        Schrift->setText(text2->SelFontName());
        const QList<QListWidgetItem*> sized = List2->findItems(InitialFontSize, Qt::MatchExactly);
        if (!sized.isEmpty())
            List2->setCurrentItem(sized.first());
        Size->setText(InitialFontSize);
    }
    text1->setText(PreviewText);
    setWindowState(Qt::WindowNoState);
}

void EditFont::slideIn(double step) {
    const std::pair<platform::PictureButton*, double> buttons[] = {{LabelOK, OKTop}, {LabelCancel, CancelTop}};
    for (const auto& [button, top] : buttons)
        twips::Move(button, ButtonsAway, top);
    for (const auto& [button, top] : buttons) {
        if (!isLoaded())
            return;
        Chrome->slideTo(button, DialogChrome::Axis::Left, ButtonsHome, step);
        runStep([&] { twips::Move(button, ButtonsHome, top); });
    }
}

bool EditFont::fillFontList() {
    // The count is taken once; a close in any yield ends the load there.
    for (const QString& family : screenFonts()) {
        List1->addItem(family);
        twips::setWidth(FontBar, twips::Width(FontBar) + FontBarStep);
        List1->repaint();
        FontBar->repaint();
        platform::events::pump(0);
        if (FontListLoading == 0 || !isLoaded())
            return false;
    }
    return true;
}

void EditFont::List1_Click() {
    if (QListWidgetItem* item = List1->currentItem())
        Schrift->setText(item->text());
    Schrift_Change();
}

void EditFont::Schrift_Change() {
    QFont preview = text1->font();
    plainFace(preview);
    preview.setFamily(Schrift->text());
    text1->setFont(preview);
}

void EditFont::List2_Click() {
    if (QListWidgetItem* item = List2->currentItem())
        Size->setText(item->text());
    Size_Change();
}

void EditFont::Size_Change() {
    const std::optional<double> size = sizeFrom(Size->text());
    if (!size || !(*size > 0))
        return;
    QFont preview = text1->font();
    preview.setPointSizeF(*size);
    text1->setFont(preview);
}

void EditFont::LabelOK_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("OK"));
    FontListLoading = 0;
    platform::RichEdit* text2 = editor();
    runStep([&] { KeptBackColor = QString::number(text2->BackColor()); });
    runStep([&] { KeptForeColor = QString::number(text2->SelColor()); });
    setPlainFont(text2, Schrift->text(), Size->text());
    applyKeptColours();
    slideOut();
    closeDialog();
}

void EditFont::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("Abbrechen"));
    FontListLoading = 0;
    KeptBackColor = options::read(options::BackColor);
    KeptForeColor = options::read(options::ForeColor);
    platform::RichEdit* text2 = editor();
    setPlainFont(text2, InitialFontName, InitialFontSize);
    applyKeptColours();
    slideOut();
    closeDialog();
}

void EditFont::applyKeptColours() {
    if (const std::optional<quint32> back = colourFrom(KeptBackColor))
        runStep([&] { editor()->setBackColor(*back); });
    if (const std::optional<quint32> fore = colourFrom(KeptForeColor))
        Options::colourWholeText(*fore);
}

void EditFont::slideOut() {
    if (!DialogChrome::animationsOn())
        return;
    const double step = DialogChrome::buttonStep();
    Chrome->slideAway(LabelCancel, DialogChrome::Axis::Left, ButtonsAway, step);
    Chrome->slideAway(LabelOK, DialogChrome::Axis::Left, ButtonsAway, step);
}

void EditFont::closeDialog() {
    Options& options = optionsDialog();
    runStep([&] { options.setEnabled(true); });
    Unload();
    runStep([] { platform::instanceOf<MainScreen>().update(); });
    runStep([&] { options.SetFocus(); });
    runStep([&] { options.PicBut->repaint(); });
}

void EditFont::Form_Unload(int&) { FontListLoading = 0; }

// A close request from the desktop is a Cancel, so the options dialog never
// stays disabled behind a vanished dialog.
void EditFont::closeEvent(QCloseEvent* event) {
    event->ignore();
    LabelCancel_Click();
}

void EditFont::Form_KeyDown(int& KeyCode, int& Shift) {
    if (!DialogChrome::commonKeys(KeyCode, Shift, [this] { LabelOK_Click(); }, [this] { LabelCancel_Click(); }))
        Options::SystemWindowKeys(KeyCode, Shift);
}
