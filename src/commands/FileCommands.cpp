#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/files/FileSystem.h"
#include "platform/window/MessageBox.h"
#include "services/Funktionen.h"

using platform::runStep;
namespace mb = platform::mb;

namespace {

const QChar CR(13);

// The selected file in the listed folder. A folder is joined with "/" unless
// it ends in one already, so "/ab" and "x.txt" give "/ab/x.txt".
QString selectedFilePath(const platform::FileListBox& list) { return PathInFolder(list.FileName(), list.Path()); }

// A typed name makes one folder in the shown folder, never one elsewhere;
// "..." or "a..b" are names like any other.
bool isPlainFolderName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// Why a file was not deleted (a failure's number): a drive that did not
// answer, where the file may be gone or not, or else one of the usual.
QString deleteFailureHint(int number) {
    if (number == platform::error::DiskNotReady)
        return QStringLiteral("Der Datenträger hat nicht geantwortet.");
    return QStringLiteral("Die Datei ist noch geöffnet, sie ist schreibgeschützt oder sie existiert nicht.");
}

const QString InvalidFolderName = QStringLiteral(
    "Ungültiger Ordnername! Ein Ordnername darf weder \".\" noch \"..\" sein und weder \"/\" noch ein "
    "Nullzeichen enthalten.");

// Refreshes a list after the command changed its folder. A folder that
// does not answer is the command's failure: the user cannot see whether
// the change took place. Any other failure of the list is passed over.
template <typename List>
void refreshAfterChange(List& list) {
    try {
        list.Refresh();
    } catch (const platform::Failure& failure) {
        if (failure.Number() == platform::error::DiskNotReady)
            throw;
    }
}

}  // namespace

void MainScreen::FileProp_Click() {
    runStep([&] { ShowFileProperties(selectedFilePath(*File1), this); });
}

void MainScreen::mnuDeleteFile_Click() {
    const QString path = selectedFilePath(*File1);
    const int answer = MsgBox(path + CR + CR + QStringLiteral("Wollen Sie diese Datei wirklich löschen?"),
                              mb::YesNo + mb::Exclamation + mb::DefaultButton2);
    if (answer != mb::Yes)
        return;
    try {
        platform::files::removeFile(path);
        refreshAfterChange(*File1);
    } catch (const platform::Failure& failure) {
        MsgBox(failure.Description() + QStringLiteral(".") + CR + deleteFailureHint(failure.Number()), mb::Critical,
               QStringLiteral("Fehler beim Löschen der Datei"));
    }
}

void MainScreen::NewFolder_Click() {
    const QString name = InputBox(QStringLiteral("Bitte geben Sie den Ordnernamen an, den Sie in ") + Dir1->Path()
                                      + QStringLiteral(" erstellen wollen."),
                                  QStringLiteral("Neuen Ordner erstellen"));
    try {
        if (!name.isEmpty()) {
            if (!isPlainFolderName(name))
                platform::raise(platform::error::PathNotFound, InvalidFolderName);
            platform::files::makeFolder(PathInFolder(name, Dir1->Path()));
        }
        refreshAfterChange(*Dir1);
    } catch (const platform::Failure& failure) {
        MsgBox(failure.Description(), mb::Critical, QStringLiteral("Fehler"));
    }
}

void MainScreen::NewDirectory_Click() { NewFolder_Click(); }
