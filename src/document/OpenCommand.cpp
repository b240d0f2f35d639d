#include "shell/MainScreen.h"

#include "document/DocumentSequences.h"
#include "document/DocumentState.h"
#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/text/NumberText.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/SettingsCatalogue.h"
#include "shell/PreRead.h"

#include <QScopeGuard>

#include <climits>

using platform::runStep;
using platform::visibility::shown;
namespace twips = platform::twips;

void MainScreen::connectOpening() {
    documentState_ = std::make_shared<DocumentState>();
    sequences_ = std::make_shared<DocumentSequences>();
    connect(LabelOpen, &platform::PictureButton::Click, this, &MainScreen::LabelOpen_Click);
    connect(Command1, &platform::PictureButton::Click, this, &MainScreen::Command1_Click);
    connect(Command2, &platform::PictureButton::Click, this, &MainScreen::Command2_Click);
    connect(FInfo, &platform::Label::Click, this, &MainScreen::FInfo_Click);
    connect(File1, &platform::FileListBox::MouseDown, this, &MainScreen::File1_MouseDown);
    connect(Dir1, &platform::DirListBox::MouseDown, this, &MainScreen::Dir1_MouseDown);
}

void MainScreen::LabelOpen_Click() {
    const bool silentStart = !documentState_->CommandLine.isEmpty() && DocumentState::OpenCount == 1;
    if (!silentStart) {
        const bool panelUp = shown(Dir1) && shown(Command1) && shown(Command2) && shown(Drive1);
        // An open from a pause of another document sequence would stash
        // that sequence's half-emptied editor as the text to give back.
        // The help page or the save-as panel, up when the key came, goes
        // first.
        if (panelUp || DocumentSequenceBusy() || !putAwayCoveringPage()) {
            PlayEventSound(QStringLiteral("Button offline"));
            return;
        }
        PlayEventSound(QStringLiteral("Datei öffnen"));
    }
    openSteps(true);
}

void MainScreen::ROpen() { openSteps(false); }

// Both ask the question, stash the text and take the editor view away; only
// the open command shows the panel. False when the question stopped them.
bool MainScreen::openSteps(bool fromOpenCommand) {
    ClearPending();
    PendingOpen = 1;
    documentState_->OpenFailed = 0;
    if (DocumentState::OpenCount < INT_MAX)
        ++DocumentState::OpenCount;
    if (!askSaveBeforeOpen())
        return false;

    sequences_->openBusy = true;
    const auto done = qScopeGuard([&] { sequences_->openBusy = false; });
    keepDocumentForCancel(true);
    setWindowTitle(QStringLiteral("Tolvendi"));
    // The command line's file is loaded without the panel, and before any
    // folder is read: on a share a listing that hangs holds up every
    // lookup in its folder, and so the file's own.
    const bool commandLineLoad = fromOpenCommand && !documentState_->CommandLine.isEmpty()
        && DocumentState::OpenCount == 2;
    if (!commandLineLoad) {
        runStep([&] { Drive1->Refresh(); });
        runStep([&] { Dir1->Refresh(); });
        runStep([&] { File1->Refresh(); });
    }
    DemoForm->hide();
    Timer5->setEnabled(false);

    runStep([&] { File1->setPattern(PatternForFilter(Endungen->currentText())); });
    for (QWidget* w : std::initializer_list<QWidget*>{LabelClose, LabelNew, Label3, LabelSave, LabelPrint, LabelEnde})
        w->hide();
    Text2->clear();
    SetUnmodifiedText();
    repaint();
    CollapseEditor();
    picHideEditorBox->hide();
    ResetEncodeButton();
    for (QWidget* w : InfoGroup())
        w->hide();
    repaint();
    RemoveEditorFrame();
    RaiseMenuButton(LabelOpen, fromOpenCommand);
    // Hidden when a new document was in view: the panel's header must show.
    LabelOpen->show();
    OpenPanelShown = 1;
    if (fromOpenCommand && !commandLineLoad)
        ShowOpenPanel();
    return true;
}

// The save-changes question of the open path: true when the command goes on.
bool MainScreen::askSaveBeforeOpen() {
    if (TextIsUnmodified())
        return true;
    const int answer = AskSaveChanges(SaveChangesName(SaveAsker::Open));
    // Yes hands over to the save, which runs the open again once the
    // document is saved; this run ends.
    if (answer == platform::mb::Yes)
        LabelSa();
    return answer == platform::mb::No;
}

// Stashes the text, the caption and the snapshot that a cancel gives back.
// The open command empties the editor anyway and parks its document; the
// file search loads over a text that stays in view until the load ends.
void MainScreen::keepDocumentForCancel(bool emptyEditor) {
    documentState_->CaptionBeforeOpen = windowTitle();
    sequences_->changedBeforeOpen = !TextIsUnmodified();
    sequences_->unmodifiedBeforeOpen = documentState_->UnmodifiedText;
    sequences_->newDocumentBeforeOpen = documentState_->CreatedByNew == 1 && !Text2->isHidden();
    if (emptyEditor)
        BackupEditorText();
    else
        KeepEditorTextInView();
}

void MainScreen::RShow() {
    Dateiname->setText(platform::programFolder() + QStringLiteral("/Readme.txt"));
    if (!openSteps(false))
        return;
    // A readme that cannot be opened would leave neither editor nor panel,
    // with only the raised open button: go back to where the window was.
    if (acceptChosenFile(true) == OpenOutcome::Stopped)
        OpenError();
}

void MainScreen::applyEditorLook() {
    BackColorValue = settings::read(settings::BackColor);
    ForeColorValue = settings::read(settings::ForeColor);
    const QString font = settings::read(settings::EditorFont);
    const QString size = settings::read(settings::EditorFontSize);
    runStep([&] { Text2->setSelFontName(font); });
    runStep([&] { Text2->setSelFontSize(settings::fontSizeFromText(size)); });
    runStep([&] { Text2->setSelBold(false); });
    runStep([&] { Text2->setSelItalic(false); });
    runStep([&] { Text2->setSelStrikeThru(false); });
    runStep([&] { Text2->setSelUnderline(false); });
    runStep([&] { Text2->setBackColor(settings::colour(settings::BackColor)); });
    runStep([&] { Text2->setSelColor(settings::colour(settings::ForeColor)); });
}

void MainScreen::LoadCommand(const QString& commandLine) {
    documentState_->CommandLine = commandLine;
    if (commandLine.isEmpty())
        return;
    documentState_->CommandLineLoad = 1;
    DocumentState::OpenCount = 1;
    applyEditorLook();

    runStep([&] { LabelOpen_Click(); });
    Dateiname->setText(commandLine);
    OpenOutcome outcome = OpenOutcome::Stopped;
    runStep([&] { outcome = acceptChosenFile(true); });
    Dateiname->setText(commandLine);
    // A read ahead that the load did not take (a name completed with an
    // extension, a failed probe) must not hold its memory.
    shell::preread::drop();
    MoveDemo();

    if (documentState_->OpenFailed == 1 || outcome != OpenOutcome::Loaded) {
        // The command-line branch of the OK must not outlive the open it
        // was meant for.
        documentState_->CommandLineLoad = 0;
        runStep([&] { LabelClose_Click(); });
        LabelEnde->show();
        documentState_->CurrentFilePath.clear();
        Text2->clear();
        Dateiname->clear();
        documentState_->SaveAsPath.clear();
        SetUnmodifiedText();
        return;
    }
    // The path that was read: a command line without a dot was completed
    // with ".txt", and the lists and the filter should show that file.
    pointListsAt(documentState_->CurrentFilePath);
    const QString filter = FilterForExtension(GetExtension(documentState_->CurrentFilePath));
    runStep([&] { Endungen->setEditText(filter); });
    runStep([&] { File1->setPattern(PatternForFilter(filter)); });
}

// Points the file panel's lists at a file, so that the next panel starts in
// its folder; each list that refuses is passed over. The drive goes first:
// its change sets the folder list to the drive's root.
void MainScreen::pointListsAt(const QString& path) {
    pointingListsAway_ = true;
    const auto done = qScopeGuard([&] { pointingListsAway_ = false; });
    runStep([&] { Drive1->setDrive(path); });
    runStep([&] { File1->setFileName(path); });
    runStep([&] { Dir1->setPath(File1->Path()); });
}
