#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/window/MessageBox.h"
#include "services/Funktionen.h"

namespace mb = platform::mb;
using platform::runStep;

namespace {

const QString ErrorTitle = QStringLiteral("Fehler");

bool pairShown(const QWidget* ok, const QWidget* cancel) { return !ok->isHidden() && !cancel->isHidden(); }

// The text after the last "/": a bare name stays, a path ending in "/"
// becomes empty.
QString afterLastSeparator(const QString& text) { return text.mid(text.lastIndexOf(u'/') + 1); }

}  // namespace

void MainScreen::connectFilePanelLists() {
    connect(Dir1, &platform::DirListBox::Change, this, &MainScreen::Dir1_Change);
    connect(Drive1, &platform::DriveListBox::Change, this, &MainScreen::Drive1_Change);
    connect(Endungen, &QComboBox::activated, this, [this] { Endungen_Click(); });
    connect(Endungen, &QComboBox::editTextChanged, this, [this] { Endungen_Change(); });
    connect(File1, &platform::FileListBox::Click, this, &MainScreen::File1_Click);
    connect(File1, &platform::FileListBox::DblClick, this, &MainScreen::File1_DblClick);
}

void MainScreen::Dir1_Change() {
    try {
        File1->setPath(Dir1->Path());
    } catch (const platform::Failure& failure) {
        // An empty list would hide why no file shows: say so, and go on.
        if (!pointingListsAway_)
            platform::MsgBox(Dir1->Path() + u'\r' + QStringLiteral("Der Ordner konnte nicht gelesen werden.")
                                 + QStringLiteral("\r\r") + failure.Description(),
                             mb::Exclamation, ErrorTitle);
    }
    runStep([&] { Dateiname->setText(afterLastSeparator(Dateiname->text())); });
}

void MainScreen::Drive1_Change() {
    for (;;) {
        try {
            Dir1->setPath(Drive1->Drive());
            return;
        } catch (const platform::Failure& failure) {
            if (pointingListsAway_)
                return;
            if (platform::MsgBox(failure.Description(), mb::RetryCancel + mb::Exclamation, ErrorTitle) != mb::Retry)
                return;
        }
    }
}

void MainScreen::Endungen_Click() {
    runStep([&] { File1->setPattern(PatternForFilter(Endungen->currentText())); });
}

void MainScreen::Endungen_Change() {
    runStep([&] { File1->setPattern(PatternForFilter(Endungen->currentText())); });
}

void MainScreen::File1_Click() {
    if (pairShown(Command3, Command4) || pairShown(Command1, Command2))
        runStep([&] { Dateiname->setText(File1->FileName()); });
}

void MainScreen::File1_DblClick() {
    if (pairShown(Command1, Command2))
        Command1_Click();
    else if (pairShown(Command3, Command4))
        Command3_Click();
}

void MainScreen::SelectFilterForExtension(const QString& extension) {
    Endungen->setEditText(FilterForExtension(extension));
}
