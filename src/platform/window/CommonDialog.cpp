#include "platform/window/CommonDialog.h"

#include "platform/window/Controls.h"
#include "platform/window/EventPump.h"
#include "platform/window/HeldInput.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Failure.h"
#include "platform/files/NativePath.h"
#include "platform/desktop/Printer.h"
#include "platform/files/WatchedCalls.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStandardPaths>
#include <qpa/qplatformdialoghelper.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
ScriptedCommonDialogs* scripted = nullptr;

// Qt's colour dialog reads its custom colours from QtProject.conf in the
// user's configuration folder when the first one is made, and writes them
// back when a dialog goes after one was added; both run on a worker here.
// The folder is Qt's own, as Qt opens it.
QByteArray qtCustomColoursFile() {
    return nativePath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/QtProject.conf"));
}

std::atomic<bool> customColoursRead{false};

// Until the first read has come back no colour dialog may be made: it
// would wait for that read.
bool readCustomColours() {
    if (customColoursRead)
        return true;
    try {
        watched::call({qtCustomColoursFile()}, "read", [] {
            QColorDialog::customColor(0);
            customColoursRead = true;
            return true;
        });
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// Writes the custom colours as a dialog's going does (a set of the dialog's
// options going writes them when one was added); false when the write has
// not come back.
bool writeCustomColours() {
    try {
        watched::Worker worker({qtCustomColoursFile()});
        // The program's end waits for a write given up, so that Qt's lock
        // and temporary files go with it.
        worker.atEnd([] {});
        worker("write", [] { QColorDialogOptions::create(); });
        return true;
    } catch (const Failure&) {
        return false;
    }
}
// What a print to this file meets there.
enum class FileTarget { Free, Folder, NotWritable, Exists };

FileTarget lookAtFileTarget(const QByteArray& native, const QByteArray& folder) {
    struct stat facts {};
    if (::stat(native.constData(), &facts) != 0)
        return ::access(folder.constData(), W_OK) == 0 ? FileTarget::Free : FileTarget::NotWritable;
    if (S_ISDIR(facts.st_mode))
        return FileTarget::Folder;
    // Never waiting for a pipe's reader.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileTarget::NotWritable;
    ::close(fd);
    return FileTarget::Exists;
}

// Qt's printer setup looks at its print-to-file name on the window's
// thread: as it is typed (the name's completion), through its file
// chooser, and as the dialog is accepted. Here the completion and the
// chooser are off, and the name is looked at on a worker before Qt's own
// look, which is passed over.
class PrinterSetup : public QPrintDialog {
public:
    PrinterSetup(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
        fileName_ = findChild<QLineEdit*>(QStringLiteral("filename"));
        if (fileName_)
            fileName_->setCompleter(nullptr);
        chooser_ = findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        if (chooser_)
            QObject::disconnect(chooser_, &QAbstractButton::clicked, nullptr, nullptr);
        // Qt's OK looks at the name before it accepts: ours looks first.
        auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        if (buttons && fileName_
            && QObject::disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            connect(buttons, &QDialogButtonBox::accepted, this, [this] { acceptLookedAt(); });
    }

    // Qt shows its chooser again each time the dialog shows.
    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (chooser_)
            chooser_->hide();
    }

private:
    void qtAccepts() { QMetaObject::invokeMethod(this, "_q_checkFields", Qt::DirectConnection); }

    void acceptLookedAt() {
        if (!fileName_->isEnabled()) {
            qtAccepts();
            return;
        }
        const QString file = fileName_->text();
        // Where the printer writes it.
        const QString target = printFileTarget(file);
        const QByteArray native = nativePath(target);
        const QByteArray folder = nativePath(QFileInfo(target).absolutePath());
        FileTarget found;
        try {
            found = watched::call({native, folder}, "look", [native, folder] { return lookAtFileTarget(native, folder); });
        } catch (const Failure&) {
            MsgBox(target + QChar(13) + watched::notReadyText() + QLatin1Char('.'), mb::Critical);
            return;
        }
        switch (found) {
        case FileTarget::Folder:
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1 is a directory.\nPlease choose a different file name.").arg(file));
            return;
        case FileTarget::NotWritable:
            QMessageBox::warning(this, windowTitle(),
                                 tr("File %1 is not writable.\nPlease choose a different file name.").arg(file));
            return;
        case FileTarget::Exists:
            if (QMessageBox::question(this, windowTitle(),
                                      tr("%1 already exists.\nDo you want to overwrite it?").arg(file),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::No)
                return;
            break;
        case FileTarget::Free:
            break;
        }
        // Qt looks at the name only while its box takes input.
        fileName_->setEnabled(false);
        qtAccepts();
        fileName_->setEnabled(true);
    }

    QLineEdit* fileName_ = nullptr;
    QAbstractButton* chooser_ = nullptr;
};
}  // namespace

// HOME's own bytes: Qt's home path would turn a byte that is not UTF-8 into
// U+FFFD and name another folder.
QString printFileTarget(const QString& typed) {
    return typed.startsWith(QLatin1Char('/')) ? typed : homeFolder() + QLatin1Char('/') + typed;
}

ScriptedCommonDialogs::ScriptedCommonDialogs() : previous_(scripted) { scripted = this; }

ScriptedCommonDialogs::~ScriptedCommonDialogs() { scripted = previous_; }

std::optional<quint32> ScriptedCommonDialogs::nextColour() {
    ++coloursShown_;
    if (colours_.empty())
        return std::nullopt;
    const std::optional<quint32> answer = colours_.front();
    colours_.pop_front();
    return answer;
}

std::optional<quint32> ShowColor(QWidget* parent, quint32 initial) {
    if (scripted)
        return scripted->nextColour();
    if (!readCustomColours()) {
        MsgBox(watched::notReadyText() + QLatin1Char('.'), mb::Critical);
        return std::nullopt;
    }
    // Keys typed while the colours were read belong to the window that had
    // them, not to the dialog shown now; a command typed then acts once
    // this one has ended.
    events::deliverHeldInput(true);
    auto* dialog = new QColorDialog(colorFromNumber(initial), parent ? parent : askingWindow());
    putInFront(dialog);
    std::optional<quint32> chosen;
    {
        const events::held::BoxStands standing;
        if (dialog->exec() == QDialog::Accepted && dialog->selectedColor().isValid())
            chosen = numberFromColor(dialog->selectedColor());
    }
    if (writeCustomColours()) {
        delete dialog;
    } else {
        // Its going would write the custom colours on this thread: it is
        // kept, hidden and on its own, for the program's life.
        dialog->setParent(nullptr);
    }
    return chosen;
}

void ShowPrinter(QWidget* parent) {
    if (scripted) {
        scripted->notePrinterSetup();
        return;
    }
    // Qt's dialog looks at the home folder as it is made (the name's
    // completion starts there).
    try {
        const QByteArray home = nativePath(homeFolder());
        watched::call({home}, "look", [home] {
            struct stat facts {};
            return ::stat(home.constData(), &facts);
        });
    } catch (const Failure&) {
        MsgBox(homeFolder() + QChar(13) + watched::notReadyText() + QLatin1Char('.'), mb::Critical);
        return;
    }
    // Keys typed while the folder was looked at belong to the window that
    // had them, not to the setup shown now; a command typed then acts once
    // this one has ended.
    events::deliverHeldInput(true);
    PrinterSetup dialog(&printer(), parent ? parent : askingWindow());
    putInFront(&dialog);
    const events::held::BoxStands standing;
    dialog.exec();
}

}  // namespace platform
