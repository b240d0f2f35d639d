#include "encoding/Encode.h"

#include "encoding/EncodedDocument.h"
#include "encoding/EncodedTag.h"
#include "encoding/PassWorker.h"
#include "encoding/ResultBuilder.h"
#include "encoding/Scrambler.h"
#include "platform/system/Failure.h"
#include "platform/editor/HugePages.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/editor/RichEdit.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

using platform::placed;
namespace keys = platform::keys;
namespace mb = platform::mb;
namespace pictures = shell::pictures;

namespace {

using theme::DesignGrey;

struct ButtonPlace {
    double left, top;
};
constexpr ButtonPlace OKPlace{240, 120};
constexpr ButtonPlace CancelPlace{240, 720};

const QString EncodeText = QStringLiteral(
    "Sie können den aktuellen Inhalt des Editorfeldes durch die Eingabe eines beliebigen Paßwortes "
    "verschlüsseln. Die Datei läßt sich danach nur durch die Eingabe des richtigen Paßwortes wieder "
    "dekodieren. Bitte beachten Sie unbedingt die Groß-/Kleinschreibung des Paßwortes!");
const QString DecodeText = QStringLiteral(
    "Der aktuelle Inhalt des Editorfeldes ist verschlüsselt. Bitte geben Sie ihr Paßwort in das Feld ein "
    "und klicken Sie auf OK, um mit der Dekodierung zu beginnen. Bitte beachten Sie unbedingt die "
    "Groß-/Kleinschreibung des Paßwortes!");

const QString Fehler = QStringLiteral("Fehler");

// How long the window waits for the pass's next block before it looks at
// its events again.
constexpr int WaitForBlockMs = 5;

// Workers for the pass: with the result taken on a thread of its own, the
// run is bound by them; the window's thread and that one keep a core each.
int passWorkers() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 2, 4);
}

// Encoding keeps only what the code page can hold; anything else would come
// back as "?" after decoding.
const QString TextOutsideCodePage = QStringLiteral(
    "Der Text enthält Zeichen, die sich nicht kodieren lassen (außerhalb des Zeichensatzes Windows-1252). "
    "Der Text wurde nicht verändert.");
const QString PasswordOutsideCodePage = QStringLiteral(
    "Das Paßwort enthält Zeichen, die sich nicht kodieren lassen. Bitte verwenden Sie nur Zeichen des "
    "Zeichensatzes Windows-1252.");

platform::RichEdit* mainEditor() { return platform::instanceOf<MainScreen>().Text2; }

// The main window's watch looks at the editor now rather than at its next
// tick: an encoded text is locked before the window paints it.
void watchEditorNow() {
    MainScreen& screen = platform::instanceOf<MainScreen>();
    if (screen.Timer9->Enabled())
        screen.Timer9_Timer();
}

bool editorHasTag() {
    return HasEncodedTag(mainEditor()->prefix(encoding::EncodedTagLength));
}

// The encoded text in the editor came from this session's encoding run while
// the editor's change count is the one noted after that run (the text is
// locked meanwhile): decoding it gives the document back its own save format
// (UTF-8 or Windows-1252, BOM) instead of the encoded text's. The file format
// has no room for it, so a document decoded after loading keeps the format it
// was loaded with.
struct EncodedOrigin {
    quint64 counter = 0;
    platform::textfile::Format format;
};
std::optional<EncodedOrigin> encodedOrigin;

}  // namespace

Encode::Encode() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("Encode"));
    buildControls();
    wireChrome();
    resetToDesign();
}

void Encode::buildControls() {
    const QFont controlFont = DialogChrome::sizeAndFonts(this, 6690, 2940);

    PicBut = placed<platform::PictureButton>(this, 4200, 1440, 2535, 1500);
    Chrome = new DialogChrome(this, PicBut);

    Label1 = placed<QLabel>(this, 600, 720, 5895, 855, EncodeText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = placed<QLabel>(this, 645, 1680, 1095, 255, QStringLiteral("Paß&wort:"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text1 = placed<QLineEdit>(this, 1845, 1650, 2160, 285);
    Label3 = placed<QLabel>(this, 690, 2070, 1000, 255, QStringLiteral("Wieder&holung:"));
    Label3->adjustSize();
    TextCodeRetype = placed<QLineEdit>(this, 1845, 2040, 2160, 285);
    Label2->setBuddy(Text1);
    Label3->setBuddy(TextCodeRetype);
    LabelStatus = placed<QLabel>(this, 1845, 2520, 2160, 255);
    Frame1 = placed<QGroupBox>(this, 2760, 1680, 1455, 770, QStringLiteral("Funktion"));
    OptEncode = placed<QRadioButton>(Frame1, 120, 200, 975, 252, QStringLiteral("K&odieren"));
    OptDecode = placed<QRadioButton>(Frame1, 120, 480, 1215, 195, QStringLiteral("&Dekodieren"));
    Frame1->hide();

    for (QLineEdit* box : {Text1, TextCodeRetype}) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        box->setMaxLength(INT_MAX);
        box->installEventFilter(this);
    }

    LabelOK = placed<platform::PictureButton>(PicBut, OKPlace.left, OKPlace.top, 1800, 450);
    LabelCancel = placed<platform::PictureButton>(PicBut, CancelPlace.left, CancelPlace.top, 1800, 450);

    Image1 = placed<platform::PictureButton>(this, 690, 160, 1335, 420);
    Image2 = placed<platform::PictureButton>(this, 120, 135, 480, 480);
    Image3 = placed<platform::PictureButton>(this, 2115, 120, 4500, 510);
    DialogChrome::titlePictures(Image2, Image1, Image3, QStringLiteral("KODIEREN"));

    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Text1, Label3, TextCodeRetype, LabelStatus,
                                                      Frame1, OptEncode, OptDecode}) {
        w->setFont(controlFont);
        DialogChrome::greenOnBlack(w);
    }

    for (QWidget* w : std::initializer_list<QWidget*>{PicBut, LabelOK, LabelCancel})
        w->setFocusPolicy(Qt::TabFocus);
    setTabOrder(Text1, TextCodeRetype);

    connect(OptEncode, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptEncode_Click();
    });
    connect(OptDecode, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            OptDecode_Click();
    });
    connect(LabelOK, &platform::PictureButton::Click, this, &Encode::LabelOK_Click);
    connect(LabelCancel, &platform::PictureButton::Click, this, &Encode::LabelCancel_Click);
}

void Encode::wireChrome() {
    Chrome->addButton(LabelOK, pictures::ImageOK(), [this] { return EncodeBusy == -1 || Text1->text().isEmpty(); });
    Chrome->addButton(LabelCancel, pictures::ImageCancel());
    Chrome->wireButton(LabelOK, {LabelCancel}, {LabelCancel});
    Chrome->wireButton(LabelCancel, {LabelOK}, {LabelOK});
    for (QWidget* surface :
         std::initializer_list<QWidget*>{this, PicBut, Image1, Image2, Image3, Label1, Label2, LabelStatus})
        Chrome->dragSurface(surface);
    Chrome->resetSurface(Text1);
    Chrome->installKeyPreview([this](int& keyCode, int& shift) { Form_KeyDown(keyCode, shift); });
}

void Encode::placeButtons() {
    platform::twips::Move(LabelOK, OKPlace.left, OKPlace.top);
    platform::twips::Move(LabelCancel, CancelPlace.left, CancelPlace.top);
}

void Encode::resetToDesign() {
    for (platform::PictureButton* b : {LabelOK, LabelCancel}) {
        b->setBackColor(DesignGrey);
        b->setPicture(nullptr);
    }
    placeButtons();
    {
        const QSignalBlocker b1(OptEncode), b2(OptDecode);
        OptEncode->setChecked(true);
    }
    // The typed password and the spare copy of the text go with the dialog.
    Text1->clear();
    TextCodeRetype->clear();
    SpareCopy.reset();
    spareFormat_ = {};
    platform::hugepages::giveBackFreedMemory();
    Label1->setText(EncodeText);
    Label3->show();
    TextCodeRetype->show();
    LabelStatus->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, TextCodeRetype, Frame1, OptEncode, OptDecode})
        w->setEnabled(true);
    EncodeBusy = 0;
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    closing_ = false;
}

// Load, mode and showing.

void Encode::Form_Load() {
    platform::runStep([&] { Chrome->loadStep(); });
    // A closing slide cut short by Cancel may have moved them after the reset.
    placeButtons();
    if (editorHasTag()) {
        OptDecode->setChecked(true);
        Label1->setText(DecodeText);
    } else {
        OptEncode->setChecked(true);
    }
    optionRule();
    EncodeBusy = 0;
    Text1->setEnabled(true);
    setWindowState(Qt::WindowNoState);
}

void Encode::Form_Unload(int&) {
    CipherRunning = 0;
    // Closed by any means while a run holds the editor: the text goes back.
    restoreEditor();
}

void Encode::OptEncode_Click() { optionRule(); }

void Encode::OptDecode_Click() { optionRule(); }

void Encode::optionRule() {
    if (OptEncode->isChecked()) {
        Label3->show();
        TextCodeRetype->show();
    } else if (OptDecode->isChecked()) {
        Label3->hide();
        TextCodeRetype->hide();
    }
}

void Encode::ShowModal() {
    ensureLoaded();
    Text1->setFocus();
    Chrome->showModal();
}

// OK and the runs.

void Encode::LabelOK_Click() {
    if (EncodeBusy == -1 || Text1->text().isEmpty()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    PlayEventSound(QStringLiteral("OK"));
    const bool encoding = OptEncode->isChecked();
    if (encoding && Text1->text() != TextCodeRetype->text()) {
        platform::MsgBox(QStringLiteral("Die Paßwortbestätigung ist nicht identisch."), mb::Critical, Fehler);
        TextCodeRetype->clear();
        TextCodeRetype->setFocus();
        return;
    }
    if (Text1->text().size() > encoding::MaxPasswordLength) {
        platform::MsgBox(QStringLiteral("Das eingegebene Paßwort ist zu lang. Die maximal zulässige Länge "
                                        "beträgt 999.999 Zeichen."),
                         mb::Critical, Fehler);
        Text1->clear();
        TextCodeRetype->clear();
        Text1->setFocus();
        return;
    }
    if (encoding)
        encodingRun();
    else
        decodingRun();
}

void Encode::encodingRun() {
    if (editorHasTag()) {
        platform::MsgBox(QStringLiteral("Diese Datei ist bereits kodiert. Ein erneutes Kodieren ist nicht möglich!"),
                         mb::Critical);
        return;
    }
    const std::optional<QByteArray> password = encoding::strictCodes(Text1->text());
    if (!password) {
        platform::MsgBox(PasswordOutsideCodePage, mb::Critical, Fehler);
        Text1->clear();
        TextCodeRetype->clear();
        Text1->setFocus();
        return;
    }
    platform::RichEdit* editor = mainEditor();
    LabelStatus->setText(QStringLiteral("Kodierung läuft..."));
    LabelStatus->repaint();
    const int run = ++runNumber_;
    decodingOwnResult_ = false;
    beginRun();
    // Held here as well: a Cancel during the pass gives the text back to the
    // editor and lets go of the dialog's reference.
    const std::shared_ptr<platform::RichEdit::ParkedText> plain = SpareCopy;

    encoding::PassResult result = encoding::PassResult::Stopped;
    const bool passed = runPass(
        [&] {
            result = passOnWorker(
                [&](encoding::Share share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
                    return encoding::encodedBlocks(plain->bytes(), *password, share, sized, goOn);
                },
                [&](encoding::Share share, const encoding::Place& place, const encoding::NumberedSink& sink) {
                    return encoding::encodeText(plain->bytes(), *password, share, place, sink);
                },
                run);
            if (result == encoding::PassResult::Done)
                watchEditorNow();
        },
        run);
    if (!passed)
        return;
    if (result == encoding::PassResult::NotInCodePage) {
        restoreEditor();
        endRun(false);
        LabelStatus->clear();
        platform::MsgBox(TextOutsideCodePage, mb::Critical, Fehler);
        return;
    }
    // The codes are held as Windows-1252 characters and saved byte for byte.
    editor->setFormat({platform::textfile::Encoding::Windows1252, false});
    encodedOrigin = EncodedOrigin{editor->changeCounter(), spareFormat_};
    LabelStatus->setText(QStringLiteral("Kodierung abgeschlossen."));
    endRun(false);
    LabelStatus->repaint();
    closing();
}

void Encode::decodingRun() {
    platform::RichEdit* editor = mainEditor();
    if (!editorHasTag()) {
        platform::MsgBox(
            QStringLiteral("Diese Datei ist nicht kodiert. Sie kann daher auch nicht dekodiert werden!"),
            mb::Critical);
        return;
    }
    const QByteArray password = encoding::ansiCodes(Text1->text());
    const auto readHeader = [&](qsizetype codes) {
        return encoding::readHeader(encoding::leadingCodes(editor->rawPrefix(3 * codes), codes), password);
    };
    // The right password's header is no longer than the typed one's: only a
    // wrong password needs the longest header read (megabytes to convert).
    encoding::HeaderRead header = readHeader(encoding::MaxHeaderLength - encoding::MaxPasswordLength + password.size());
    if (header.outcome != encoding::HeaderRead::Matches)
        header = readHeader(encoding::MaxHeaderLength);
    if (header.outcome != encoding::HeaderRead::Matches) {
        if (header.outcome == encoding::HeaderRead::WrongPassword) {
            editor->setSelStart(0);
            platform::MsgBox(QStringLiteral("Ungültiges Paßwort! Bitte versuchen Sie es noch einmal."),
                             mb::Critical);
            Text1->clear();
            Text1->setFocus();
        } else {
            // A damaged header: no password can open it, and nothing changes.
            platform::MsgBox(
                QStringLiteral("Diese Datei ist nicht kodiert. Sie kann daher auch nicht dekodiert werden!"),
                mb::Critical);
        }
        return;
    }
    decodingOwnResult_ = encodedOrigin && encodedOrigin->counter == editor->changeCounter();
    LabelStatus->setText(QStringLiteral("Dekodierung läuft..."));
    LabelStatus->repaint();
    const int run = ++runNumber_;
    beginRun();
    const std::shared_ptr<platform::RichEdit::ParkedText> document = SpareCopy;
    const QByteArrayView body = document->bytes().sliced(encoding::utf8Offset(document->bytes(), header.length));

    encoding::PassResult result = encoding::PassResult::Stopped;
    const bool passed = runPass(
        [&] {
            result = passOnWorker(
                [&](encoding::Share share, const encoding::BlockSized& sized, const encoding::GoOn& goOn) {
                    return encoding::decodedBlocks(body, password, share, sized, goOn);
                },
                [&](encoding::Share share, const encoding::Place& place, const encoding::NumberedSink& sink) {
                    return encoding::decodeBody(body, password, share, place, sink);
                },
                run);
        },
        run);
    if (!passed)
        return;
    if (result == encoding::PassResult::NotInCodePage) {
        // A body no encoding could have written: the file is damaged, not
        // too large. The encoded text goes back unchanged.
        restoreEditor();
        endRun(false);
        LabelStatus->clear();
        platform::MsgBox(
            QStringLiteral("Diese Datei ist nicht kodiert. Sie kann daher auch nicht dekodiert werden!"),
            mb::Critical);
        return;
    }
    LabelStatus->setText(QStringLiteral("Dekodierung abgeschlossen."));
    endRun(true);
    if (decodingOwnResult_)
        editor->setFormat(encodedOrigin->format);
    encodedOrigin.reset();
    LabelStatus->repaint();
    closing();
}

void Encode::beginRun() {
    platform::RichEdit* editor = mainEditor();
    spareFormat_ = editor->format();
    SpareCopy = editor->parkText();
    EncodeBusy = -1;
    CipherRunning = -1;
    for (QWidget* w : std::initializer_list<QWidget*>{Text1, TextCodeRetype, Frame1, OptEncode, OptDecode})
        w->setEnabled(false);
    platform::runStep([&] { LabelOK->setPicture(pictures::ImageOK().ListImages(1)); });
    repaint();
}

bool Encode::goOn(int run) const {
    QCoreApplication::processEvents();
    return CipherRunning == -1 && runNumber_ == run;
}

encoding::PassResult Encode::passOnWorker(const encoding::PassWorker::SharedSizes& sizes,
                                          const encoding::PassWorker::PlacedPass& pass, int run) {
    encoding::PassWorker worker(sizes, pass, passWorkers());
    const QScopedValueRollback<encoding::PassWorker*> active(activePass_, &worker);
    encoding::ResultBuilder built(worker);
    while (!built.wait(WaitForBlockMs)) {
        if (!goOn(run))
            return encoding::PassResult::Stopped;
    }
    built.raiseFailure();
    const encoding::PassResult result = worker.result();
    if (result != encoding::PassResult::Done || !goOn(run))
        return result == encoding::PassResult::Done ? encoding::PassResult::Stopped : result;
    built.adoptInto(*mainEditor());
    return result;
}

void Encode::endRun(bool keepPasswordOff) {
    SpareCopy.reset();
    EncodeBusy = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{TextCodeRetype, Frame1, OptEncode, OptDecode})
        w->setEnabled(true);
    Text1->setEnabled(!keepPasswordOff);
}

bool Encode::runPass(const std::function<void()>& pass, int run) {
    QString failure;
    try {
        pass();
    } catch (const platform::Failure& f) {
        failure = f.Description();
    } catch (const std::bad_alloc&) {
        failure = platform::errorDescription(platform::error::OutOfMemory);
    } catch (const std::system_error&) {
        // No thread for a worker: the system is out of resources, and the
        // run fails like one out of memory instead of ending the program.
        failure = platform::errorDescription(platform::error::OutOfMemory);
    }
    // Cancel or the closing stopped the pass and gave the editor its text back.
    if (runNumber_ != run || CipherRunning == 0 || !isLoaded())
        return false;
    if (!failure.isNull()) {
        failRun(failure);
        return false;
    }
    return true;
}

void Encode::failRun(const QString& description) {
    // The dialog stays as the failure left it; Cancel gives the text back.
    platform::MsgBox(description + QChar(13) + QStringLiteral("Vermutlich ist die Datei zu groß."), mb::Critical,
                     Fehler);
}

void Encode::restoreEditor() {
    // The pass reads the parked text until its worker has ended.
    if (activePass_)
        activePass_->stop();
    if (EncodeBusy != -1)
        return;
    EncodeBusy = 0;
    platform::RichEdit* editor = mainEditor();
    platform::runStep([&] {
        editor->restoreText(SpareCopy);
        editor->setFormat(spareFormat_);
        // The encoded text is back as it was: it still decodes to its format.
        if (decodingOwnResult_ && encodedOrigin)
            encodedOrigin->counter = editor->changeCounter();
        watchEditorNow();
    });
}

// Closing and Cancel.

void Encode::closing() {
    Chrome->slideOut({LabelCancel, LabelOK}, 2600, 1600);
    // A Cancel during the slide has closed the dialog already.
    if (isLoaded())
        Unload();
}

void Encode::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    PlayEventSound(QStringLiteral("Abbrechen"));
    CipherRunning = 0;
    Chrome->slideOut({LabelCancel, LabelOK}, 2600, 1600);
    restoreEditor();
    Unload();
    closing_ = false;
}

// Keys.

void Encode::Form_KeyDown(int& KeyCode, int& Shift) {
    if (KeyCode == keys::Return) {
        LabelOK_Click();
        return;
    }
    DialogChrome::commonKeys(KeyCode, Shift, [this] { LabelOK_Click(); }, [this] { LabelCancel_Click(); });
}

bool Encode::eventFilter(QObject* watched, QEvent* event) {
    // An Alt key is a command of the dialog, never a character of the password.
    if ((watched == Text1 || watched == TextCodeRetype) && event->type() == QEvent::KeyPress) {
        const Qt::KeyboardModifiers held = static_cast<QKeyEvent*>(event)->modifiers();
        if ((held & Qt::AltModifier) && !(held & Qt::ControlModifier))
            return true;
    }
    return platform::Form::eventFilter(watched, event);
}
