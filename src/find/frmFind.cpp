#include "find/frmFind.h"

#include "find/Suchen.h"
#include "platform/window/Keys.h"
#include "platform/editor/RichEdit.h"
#include "platform/text/TextCase.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "services/Pictures.h"

#include <QFocusEvent>
#include <QSignalBlocker>

using platform::placed;
namespace keys = platform::keys;
namespace pictures = shell::pictures;

namespace {

using theme::DesignGrey;

struct ButtonPlace {
    double left, top;
};
constexpr ButtonPlace OKPlace{240, 120};
constexpr ButtonPlace CancelPlace{240, 720};
constexpr ButtonPlace ReplacePlace{240, 1320};

}  // namespace

frmFind::frmFind() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("frmFind"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void frmFind::buildControls() {
    const QFont controlFont = DialogChrome::sizeAndFonts(this, 7215, 2670);

    PicBut = placed<platform::PictureButton>(this, 4920, 720, 2295, 2000);
    Chrome = new DialogChrome(this, PicBut);

    Label1 = placed<QLabel>(this, 360, 915, 1095, 255, QStringLiteral("Suchen &nach:"));
    Text1 = placed<QLineEdit>(this, 1440, 840, 3015, 375);
    LabelTextReplace = placed<QLabel>(this, 240, 1390, 1215, 255, QStringLiteral("Ersetzen &durch:"));
    TextReplace = placed<QLineEdit>(this, 1440, 1320, 3015, 375);
    Label1->setBuddy(Text1);
    LabelTextReplace->setBuddy(TextReplace);
    chkCase = placed<platform::CheckBox>(this, 120, 1920, 1935, 495,
                                         QStringLiteral("&Groß-/Kleinschreibung beachten"));
    Frame1 = placed<QGroupBox>(this, 2160, 1920, 2295, 615, QStringLiteral("Suchrichtung"));
    optDirection[0] = placed<QRadioButton>(Frame1, 120, 240, 975, 252, QStringLiteral("Au&fwärts"));
    optDirection[1] = placed<QRadioButton>(Frame1, 1200, 240, 975, 252, QStringLiteral("A&bwärts"));
    Frame2 = placed<QGroupBox>(this, 0, 0, 1, 1);
    Frame2->hide();

    LabelOK = placed<platform::PictureButton>(PicBut, OKPlace.left, OKPlace.top, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, CancelPlace.left, CancelPlace.top, 1800, 450);
    LabelReplace = placed<platform::PictureButton>(PicBut, ReplacePlace.left, ReplacePlace.top, 1800, 450);

    Image2 = placed<platform::PictureButton>(this, 120, 135, 480, 480);
    Image1 = placed<platform::PictureButton>(this, 690, 160, 1065, 420);
    Image3 = placed<platform::PictureButton>(this, 1830, 120, 5235, 510);
    DialogChrome::titlePictures(Image2, Image1, Image3, QStringLiteral("SUCHEN"));

    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Text1, LabelTextReplace, TextReplace, chkCase, Frame1,
                                                      optDirection[0], optDirection[1]}) {
        w->setFont(controlFont);
        DialogChrome::greenOnBlack(w);
    }

    // Tab order: the search box first, so it has the focus when shown.
    for (QWidget* w : std::initializer_list<QWidget*>{PicBut, LabelCancel, LabelOK, LabelReplace})
        w->setFocusPolicy(Qt::TabFocus);
    const QWidget* order[] = {Text1, TextReplace, chkCase, optDirection[0], optDirection[1],
                              PicBut, LabelCancel, LabelOK, LabelReplace};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(TextReplace, &QLineEdit::textChanged, this, [this] { TextReplace_Change(); });
    connect(chkCase, &platform::CheckBox::Click, this, &frmFind::chkCase_Click);
    for (int i = 0; i < 2; ++i)
        connect(optDirection[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optDirection_Click(i);
        });
    Text1->installEventFilter(this);
    TextReplace->installEventFilter(this);

    connect(LabelOK, &platform::PictureButton::Click, this, &frmFind::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &frmFind::LabelCancel_Click);
    connect(LabelReplace, &platform::PictureButton::Click, this, &frmFind::LabelReplace_Click);
}

void frmFind::wireChrome() {
    const auto offlineWhileEmpty = [this] { return searchBoxEmpty(); };
    Chrome->addButton(LabelOK, pictures::ImageOK(), offlineWhileEmpty);
    Chrome->addButton(LabelCancel, pictures::ImageCancel());
    Chrome->addButton(LabelReplace, pictures::ImageReplace(), offlineWhileEmpty);

    Chrome->wireButton(LabelOK, {LabelCancel, LabelReplace}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    Chrome->wireButton(LabelReplace, {LabelOK, LabelCancel}, {});

    for (QWidget* surface : std::initializer_list<QWidget*>{this, PicBut, Image1, Image2, Image3})
        Chrome->dragSurface(surface);
    for (QWidget* surface : std::initializer_list<QWidget*>{Text1, Frame1, chkCase})
        Chrome->resetSurface(surface);

    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void frmFind::resetToDesign() {
    for (platform::PictureButton* b : {LabelOK, LabelCancel, LabelReplace}) {
        b->setBackColor(DesignGrey);
        b->setPicture(nullptr);
    }
    platform::twips::Move(LabelOK, OKPlace.left, OKPlace.top);
    platform::twips::Move(LabelCancel, CancelPlace.left, CancelPlace.top);
    platform::twips::Move(LabelReplace, ReplacePlace.left, ReplacePlace.top);
    {
        const QSignalBlocker b1(Text1), b2(TextReplace), b3(chkCase), b4(optDirection[0]), b5(optDirection[1]);
        Text1->clear();
        TextReplace->clear();
        chkCase->setValue(0);
        optDirection[1]->setChecked(true);
    }
    FindBoxFocused = 0;
    ReplaceBoxFocused = 0;
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

bool frmFind::searchBoxEmpty() const { return Text1->text().isEmpty(); }

// Load and showing.

void frmFind::Form_Load() {
    Chrome->loadStep();
    // Every opening begins a new search cycle at the caret.
    if (platform::RichEdit* editor = SearchEditor())
        SearchStartPos = editor->SelStart();
    SearchWrapped = 0;
    FindNextCount = 0;
    optDirection[SearchDirection == 1 ? 1 : 0]->setChecked(true);
    setWindowState(Qt::WindowNoState);
}

void frmFind::ShowModal() {
    Text1->setFocus();
    Chrome->showModal();
}

// Commands.

void frmFind::LabelOK_Click() {
    if (searchBoxEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("OK"));
    CountFindNext();
    SearchText = Text1->text();
    RunSearchDispatch();
}

void frmFind::LabelReplace_Click() {
    if (searchBoxEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    const QString wanted = Text1->text();
    platform::RichEdit* editor = SearchEditor();
    // The lengths first, so that a large selection is never copied for nothing.
    if (editor && editor->SelLength() > 0 && editor->SelLength() == wanted.size()) {
        const QString selected = editor->SelText();
        const bool same =
            MatchCase != 0 ? selected == wanted : platform::equalsIgnoringCase(selected, wanted);
        if (same) {
            const qint64 position = editor->SelStart();
            const qint64 replaced = editor->SelLength();
            editor->setSelText(TextReplace->text());
            // The cycle's start stays on the same place of the text, so that
            // the search after the wrap-around ends where it began.
            ShiftSearchStart(position, (editor->SelStart() - position) - replaced);
        }
    }
    SearchText = wanted;
    RunSearchDispatch();
}

void frmFind::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("Abbrechen"));
    SearchText = Text1->text();
    MatchCase = chkCase->Value() == 1 ? 1 : 0;
    Chrome->slideOut({LabelReplace, LabelCancel, LabelOK}, 2400, 2100);
    Unload();
    closing_ = false;
}

// Keys.

void frmFind::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == keys::Return && FindBoxFocused == 1) {
        LabelOK_Click();
        return;
    }
    if (KeyCode == keys::Return && ReplaceBoxFocused == 1) {
        LabelReplace_Click();
        return;
    }
    if (KeyCode == keys::Escape) {
        LabelCancel_Click();
        return;
    }
    if (KeyCode == 'E' && Shift == keys::AltMask) {
        LabelReplace_Click();
        return;
    }
    DialogChrome::commonKeys(KeyCode, Shift, [this] { LabelOK_Click(); }, [this] { LabelCancel_Click(); });
}

// Edits and focus.

void frmFind::Text1_Change() {
    FreshSearch = -1;
    SearchWrapped = 0;
    if (platform::RichEdit* editor = SearchEditor())
        SearchStartPos = editor->SelStart();
}

void frmFind::TextReplace_Change() {
    ReplaceText = TextReplace->text();
    SearchWrapped = 0;
}

void frmFind::chkCase_Click() { MatchCase = chkCase->Value() == 1 ? 1 : 0; }

void frmFind::optDirection_Click(int Index) { SearchDirection = Index; }

void frmFind::Text1_GotFocus() {
    FindBoxFocused = 1;
    ReplaceBoxFocused = 0;
}

void frmFind::Text1_LostFocus() { FindBoxFocused = 0; }

void frmFind::TextReplace_GotFocus() {
    ReplaceBoxFocused = 1;
    FindBoxFocused = 0;
}

void frmFind::TextReplace_LostFocus() { ReplaceBoxFocused = 0; }

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The focus leaving with the window (a message box in front) is no
        // change of focus inside the dialog.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool in = event->type() == QEvent::FocusIn;
        if (!in && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason))
            return false;
        if (watched == Text1)
            in ? Text1_GotFocus() : Text1_LostFocus();
        else if (watched == TextReplace)
            in ? TextReplace_GotFocus() : TextReplace_LostFocus();
    }
    return platform::Form::eventFilter(watched, event);
}
