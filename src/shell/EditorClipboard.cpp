#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "services/Funktionen.h"
#include "shell/EditorWatchState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <new>

namespace keys = platform::keys;

namespace {

const QString ClipboardFailure = QStringLiteral(
    "Sie haben versucht mehr als 64kb auf einmal zu kopieren, einzufügen oder auszuschneiden. Dies ist leider "
    "nicht möglich.\r\rBitte benutzen Sie die Befehle Kopieren, Einfügen und Ausschneiden des Kontextmenüs.");

// Text larger than this skips the staging box: a plain text box takes about
// 65 ms a megabyte and eight times the text in memory, which would freeze the
// window for seconds on a large selection. Both ways give the same text.
constexpr qsizetype StagingLimit = qsizetype(1) << 20;

// Plain text as the desktop's clipboard carries it: LF line breaks, the same
// breaks that the staging box makes of CR LF, a lone CR and a paragraph
// separator.
QString withLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Passes text through the hidden staging box.
QString staged(QPlainTextEdit* box, const QString& text) {
    const QString plain = withLineFeeds(text);
    if (plain.size() > StagingLimit) {
        box->clear();
        return plain;
    }
    box->setPlainText(plain);
    return withLineFeeds(box->document()->toRawText());
}

QClipboard& clipboard() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        platform::raise(platform::error::InvalidCall);
    return *board;
}

// The editor's key handlers: a key that Text2_KeyDown handled (its code set
// to 0) goes no further; other keys reach the editor, characters after
// Text2_KeyPress has seen them.
class EditorKeys : public QObject {
public:
    explicit EditorKeys(MainScreen* screen) : QObject(screen), screen_(screen) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // A key held back while the editor waits comes here again in its turn.
        if (screen_->Text2->holdInput(event))
            return true;
        auto* key = static_cast<QKeyEvent*>(event);
        int keyCode = keys::keyCode(key);
        int shift = keys::shiftState(key);
        if (keyCode != 0) {
            screen_->Text2_KeyDown(keyCode, shift);
            if (keyCode == 0) {
                key->accept();
                return true;
            }
        }
        if (!key->text().isEmpty()) {
            int keyAscii = key->text().at(0).unicode();
            screen_->Text2_KeyPress(keyAscii);
        }
        return false;
    }

private:
    MainScreen* screen_;
};

}  // namespace

void MainScreen::connectEditorKeys() {
    // After the window's key preview: while the editor waits, its keys are
    // kept before the window's commands see them.
    Text2->installInputWatch();
    Text2->installEventFilter(new EditorKeys(this));
}

void MainScreen::Text2_KeyDown(int& KeyCode, int& Shift) {
    if (Shift != keys::CtrlMask)
        return;
    // A failing step shows the box; the steps before it stay done.
    const auto trapped = [&](auto&& steps) {
        try {
            steps();
        } catch (const platform::Failure&) {
            MsgBox(ClipboardFailure, platform::mb::OKOnly | platform::mb::Critical);
        } catch (const std::bad_alloc&) {
            MsgBox(ClipboardFailure, platform::mb::OKOnly | platform::mb::Critical);
        }
        KeyCode = 0;
    };
    switch (KeyCode) {
    case 'C':
        if (Text2->SelLength() != 0)
            trapped([&] { copyToClipboard(false); });
        break;
    case 'V':
        trapped([&] { pasteFromClipboard(); });
        break;
    case 'A':
        platform::runStep([&] {
            Text2->setSelStart(0);
            Text2->setSelLength(int(std::min<qint64>(Text2->Length(), INT_MAX)));
        });
        KeyCode = 0;
        break;
    case 'X':
        if (Text2->SelLength() != 0)
            trapped([&] { copyToClipboard(true); });
        break;
    default:
        break;
    }
}

void MainScreen::Text2_KeyPress(int& KeyAscii) { editorWatch_->LastKeyAscii = short(KeyAscii); }

// The clipboard gets the text alone: a fresh data object with nothing but
// plain text replaces every other format.
void MainScreen::copyToClipboard(bool cut) {
    const QString text = staged(txtClip, Text2->SelText());
    QClipboard& board = clipboard();
    board.clear();
    auto* data = new QMimeData;
    data->setText(text);
    board.setMimeData(data);
    if (cut)
        Text2->setSelText(QString());
}

// Only the clipboard's plain text is taken, whatever else it offers; no text
// replaces the selection with nothing.
void MainScreen::pasteFromClipboard() {
    Text2->setSelText(staged(txtClip, clipboard().text()));
}

void MainScreen::SetTextFocus() {
    platform::runStep([&] { Text2->SetFocus(); });
}

void MainScreen::TxtSetFoc() { SetTextFocus(); }

// The stamps leave an editor locked for an encoded text alone: a stamp there
// would change the encoded text or lift the lock.
void MainScreen::InsertDateTime() {
    if (Text2->isEnabled())
        Text2->setSelText(GeneralDateText(CurrentDateTime()));
}

void MainScreen::InsertStarDate() {
    if (Text2->isEnabled())
        Text2->setSelText(MakeStarDate());
}
