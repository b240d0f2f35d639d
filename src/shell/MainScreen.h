#pragma once

#include "platform/window/Controls.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/window/PictureButton.h"
#include "platform/editor/RichEdit.h"
#include "platform/desktop/TrayIcon.h"

#include <QColor>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRectF>
#include <QWidget>

#include <functional>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace document {
enum class SavePanelStep;
enum class ClosePanelStep;
}  // namespace document

// The main window: borderless and black, framed by coloured bars, with
// picture buttons in place of a menu. Its controls are the members below;
// the handlers of the other subsystems are defined in their own folders.
class MainScreen : public platform::Form {
    Q_OBJECT

public:
    MainScreen();

    // Left column.
    platform::PictureButton* Picture1;  // the column's container
    platform::PictureButton* LabelOpen;
    platform::PictureButton* LabelPrint;
    platform::PictureButton* LabelNew;
    platform::PictureButton* LabelClose;
    platform::PictureButton* Label3;  // the help command
    platform::PictureButton* LabelSave;
    platform::PictureButton* LabelEnde;
    platform::PictureButton* InfoClose;

    // Title row and bottom strip.
    platform::PictureButton* Image1;  // minimise
    platform::PictureButton* Image3;  // the wordmark; a click changes the idle drawing
    platform::PictureButton* Label12222;  // the olive title bar
    platform::Line* Line5;  // the title bar's top edge
    platform::Line* Line4;  // the title bar's left edge
    QPlainTextEdit* txtClip;  // hidden; holds text on its way to the clipboard
    platform::PictureButton* Label5;

    // Information group beside the editor.
    platform::Label* Label2;  // the file-info heading
    platform::Label* FInfo;  // the file-info text
    platform::PictureButton* LabelSearch;
    platform::PictureButton* LabelSaveNow;
    platform::PictureButton* LabelEncode;
    platform::Shape* Shape1;
    platform::Shape* Shape2;
    platform::Shape* Shape3;  // Shape1 to Shape3: outlines of the three buttons above
    // The group as it is shown and hidden as one.
    std::array<QWidget*, 8> InfoGroup() const;

    // The editor and its hidden partners.
    platform::RichEdit* Text2;  // the editor
    platform::RichEdit* Text3;
    platform::PictureBox* Text2AntiFlick;
    platform::PictureButton* text1;  // visible exactly while the help page is up
    QPlainTextEdit* Hilfe;  // the help page's text
    platform::PictureButton* picHideEditorBox;
    platform::PictureButton* picLock;

    // File panel.
    platform::FileListBox* File1;
    platform::DirListBox* Dir1;
    platform::DriveListBox* Drive1;
    QComboBox* Endungen;
    platform::Label* Label1;  // "Dateiname:"
    QLineEdit* Dateiname;
    platform::PictureButton* PicOkCancel;
    platform::PictureButton* Command1;  // the open panel's OK
    platform::PictureButton* Command2;  // the open panel's Cancel
    platform::PictureButton* Command3;  // the save-as panel's OK
    platform::PictureButton* Command4;  // the save-as panel's Cancel

    // Console frame.
    platform::Label* DorviBorder;
    platform::PictureBox* PicHori;
    platform::PictureButton* DorviBorderHori;
    platform::Shape* Shape4;
    platform::Line* Line1;
    platform::Line* Line2;
    platform::Line* Line3;  // Line1 to Line3: notches of the horizontal frame bar
    platform::PictureBox* BarPic;
    platform::PictureButton* DorviBorderVert;
    platform::Label* NewDorviBar;

    // The idle-drawing panel.
    platform::DrawingPanel* DemoForm;
    platform::Line* linLineCtl;

    platform::Timer* Timer1;  // window state
    platform::Timer* Timer2;  // closes the sound device after a sound
    platform::Timer* Timer4;  // refreshes the animation-speed copies
    platform::Timer* Timer5;
    platform::Timer* Timer6;  // Timer5 and Timer6: idle drawing
    platform::Timer* Timer9;
    platform::Timer* Timer10;
    platform::Timer* Timer11;  // Timer9 to Timer11: editor watch
    platform::Timer* tmrBlinkEncode;

    platform::TrayIcon* Tray = nullptr;  // made by the window state

    // Window-wide state: the fields several subsystems share. A subsystem's
    // own state is a struct of its folder, held below as one member.
    // The layout reads these (0 = no).
    short HiddenInTray = 0;
    short DocumentFromFile = 0;
    short OpenPanelShown = 0;
    short DocumentIsNew = 0;
    short SavePanelShown = 0;
    short RestoreSoundPending = 0;
    // Copies of settings the animations of several subsystems read; the
    // load handler, Timer4 and RefreshSettingCopies renew them.
    QString ButAniValue;
    QString TextAniValue;
    QString BackColorValue;
    QString ForeColorValue;
    // The commands waiting for a save: the load handler and the document
    // commands clear them, the key table reads them.
    short PendingClose = 0;
    short PendingOpen = 0;
    short PendingExit = 0;
    short PendingNew = 0;
    // The name and date that the file-info text shows: the document commands
    // set them, the editor watch reads them.
    QString InfoFileName;
    QString InfoFileDate;

    // The client area in twips (the window has no border).
    double ScaleWidth() const;
    double ScaleHeight() const;

    // Load, unload, setting copies and the sound timer.
    void Timer4_Timer();
    void Timer2_Timer();
    void RefreshSettingCopies();
    bool CheckEndSound();
    // No command waits for a save any more.
    void ClearPending();
    // Opening (the open command and the file panel complete them).
    void RShow();
    void LoadCommand(const QString& commandLine);
    // The snapshot the document is compared with (UnmodifiedText) taken
    // again, and the comparison.
    void SetUnmodifiedText();
    // After a save: what it wrote is the unmodified text, not what the
    // editor may hold by now.
    void SetUnmodifiedText(platform::RichEdit::Saved written);
    bool TextIsUnmodified() const;
    // The load handler's reset of CreatedByNew, OpenFailed and NewCount.
    void resetDocumentFlags();
    // Closing and exit (the document commands complete them).
    void LabelEnde_Click();
    void ExitProgram();
    // The desktop ends the session: the exit runs as the user's would, with
    // its question. Returns only while the program keeps running.
    void SessionEnding();
    // SIGTERM, SIGHUP or SIGINT: the exit's end as after its question,
    // without the question and without the end sound; the sender wants the
    // program gone.
    void endBySignal();
    // The end steps both exits share: the end sound played to its end (when
    // sounds are on and the file is there), and the start mode and window
    // place stored for the next start.
    void PlayEndSound();
    void StoreStartSettings();
    // True while the exit command runs; a close request meanwhile is the
    // same request again and starts nothing.
    bool exitRunning() const;
    // Window state and tray icon.
    void AddTrayIcon();
    void RemoveTrayIcon();
    // The minimise button: to the taskbar or into the tray, by TaskMini.
    void Image1_Click();
    // Brings the window back from the tray or the taskbar.
    void ReZoom();
    // The minimise button's work without its sound.
    void Minimieren();
    // The normal state and the focus.
    void Res();
    void Timer1_Timer();
    // A mouse message of the tray icon: 514 restores, 517 opens the tray menu.
    void Tray_Message(int message);
    // The window as Timer1 last saw it and as it was hidden into the tray
    // (shell/WindowTrayState.h).
    struct WindowTrayState;
    WindowTrayState& windowTray() const { return *windowTray_; }

private:
    std::shared_ptr<WindowTrayState> windowTray_;
    bool trayUsable() const;
    void minimiseToTaskbar();
    void hideIntoTray();
    void bringUp();
    void setShownState(Qt::WindowState state);
    void pullOntoScreen();
    void showTrayMenu();

public:
    // Editor watch: style, typing sounds, lock cover and file-info text.
    void Timer9_Timer();
    void Timer10_Timer();
    void Timer11_Timer();
    void tmrBlinkEncode_Timer();
    // Stops the blink and gives LabelEncode its normal picture.
    void ResetEncodeButton();
    // Covers the editor again when it is locked and the cover is hidden.
    void CoverLockedEditor();
    void PlayTypingSound();
    // The last tick's view of the text and the last key typed
    // (shell/EditorWatchState.h).
    struct EditorWatchState;
    EditorWatchState& editorWatch() const { return *editorWatch_; }

private:
    std::shared_ptr<EditorWatchState> editorWatch_;
    void layOutLockCover();
    void selectWholeText();
    void restoreCaret(int position);

public:
    // Key table, clipboard, focus and date stamps.
    // The key preview: sees every key before the focused control, runs at
    // most one command by what the window shows, and passes the key on.
    void Form_KeyDown(int& KeyCode, int& Shift);
    // The command the key table runs for a key on the screen as it is now;
    // none when the key does nothing.
    using KeyCommand = void (MainScreen::*)();
    KeyCommand keyTableChoice(int keyCode, int shift) const;
    // The editor's keys: plain-text copy, cut and paste, and select-all; a
    // handled key comes back as 0 and goes no further.
    void Text2_KeyDown(int& KeyCode, int& Shift);
    void Text2_KeyPress(int& KeyAscii);
    void SetTextFocus();
    void TxtSetFoc();
    // Put a date-and-time or star-date stamp in place of the selection.
    void InsertDateTime();
    void InsertStarDate();

private:
    void connectEditorKeys();
    void copyToClipboard(bool cut);
    void pasteFromClipboard();

public:
    // Idle drawing.
    void StartIdleDrawing();
    // The next mode of the cycle circles, lines, dots, moving line.
    void AdvanceDemoMode();
    void Image3_Click();
    void Timer5_Timer();
    void Timer6_Timer();
    // Its mode and wipe count (shell/IdleDrawingState.h).
    struct IdleDrawingState;
    IdleDrawingState& idleDrawing() const { return *idleDrawing_; }

private:
    std::shared_ptr<IdleDrawingState> idleDrawing_;

public:
    // Opening: commands and loading.
    // The document's own fields: its snapshot, its paths and the open path's
    // marks (document/DocumentState.h).
    struct DocumentState;
    DocumentState& documentState() const { return *documentState_; }
    void LabelOpen_Click();
    void ROpen();
    void Command1_Click();
    void OpenFile();
    void Command2_Click();
    void OpenError();
    void SubFile1_Click();
    void SubFile2_Click();
    void SubFile3_Click();
    void SubFile4_Click();
    void SubFile5_Click();
    void SubFile6_Click();
    void FInfo_Click();
    void File1_MouseDown(int Button, int Shift, double X, double Y);
    void Dir1_MouseDown(int Button, int Shift, double X, double Y);
    // Brings a raised button of the left column back to its slot (Left 240,
    // the given Top), animated when AnimationsOn.
    void HomeMenuButton(platform::PictureButton* button, double homeTop);
    // The left column's slots, and the raised spot of a button that heads a
    // panel or the help page.
    static constexpr double SlotLeft = 240;
    static constexpr double RaisedLeft = 720;
    static constexpr double RaisedTop = 960;
    // Where the OK/Cancel pair of either file panel rests in its strip.
    static constexpr double PanelOkLeft = 4320;
    static constexpr double PanelCancelLeft = 7440;

private:
    enum class OpenOutcome { Loaded, Stopped, ReadFailed };
    void connectOpening();
    bool openSteps(bool fromOpenCommand);
    bool askSaveBeforeOpen();
    void keepDocumentForCancel(bool emptyEditor);
    OpenOutcome acceptChosenFile(bool fromOpenPanel);
    // The save-as panel's buttons and raised header give way to the loaded
    // document's: the save button home, the open button raised.
    void leaveSavePanelForLoad();
    void applyEditorLook();
    void returnFromOpenPanel(bool asCancel);
    void pointListsAt(const QString& path);
    void openRecentFile(int entry);
    // Takes away the help page or a file panel as its own Cancel does, for
    // a command reached by key while it covers the screen; false when that
    // cannot be done now (it is still coming or going).
    bool putAwayCoveringPage();
    std::shared_ptr<DocumentState> documentState_;
    // The open and save-as sequences' state (document/DocumentSequences.h).
    struct DocumentSequences;
    std::shared_ptr<DocumentSequences> sequences_;
    // While the lists are pointed at a loaded file, out of the user's view:
    // a drive or folder that does not answer is passed over without a box.
    bool pointingListsAway_ = false;

public:
    // Opening: choreography.
    // The animation test: the setting GeneralAni is 1 or the options dialog's
    // Check3 is ticked (both read every time; the dialog loads hidden).
    bool AnimationsOn();
    // The editor view turned into the open panel, in this order.
    void CollapseEditor();
    void RemoveEditorFrame();
    void RaiseMenuButton(platform::PictureButton* button, bool skipWhenRaised);
    void ShowOpenPanel();
    // The OK/Cancel pair of either panel flies in or out along the strip.
    void FlyInPanelButtons(platform::PictureButton* ok, platform::PictureButton* cancel);
    // The open panel turned back into the editor view, in this order.
    void FlyOutPanelButtons(platform::PictureButton* ok, platform::PictureButton* cancel);
    void HideFilePanel();
    void BuildEditorFrame();
    void ShowEditorView(bool clearFileInfo);
    void GrowEditor();
    // An empty editor in the colour of all it covers and bares: a change of
    // its size shows nothing on screen (its frame aside, which is rendered
    // to be read: EditorFrameIsPlain).
    bool EditorSizeShowsNothing() const;
    bool EditorFrameIsPlain() const;
    // For the editor's size loops: true while a step shows nothing.
    std::function<bool()> QuietEditorSteps();

public:
    // Opening: file panel lists.
    // The lists follow each other; a click fills the name box, a double
    // click confirms the panel that is up.
    void Dir1_Change();
    void Drive1_Change();
    void Endungen_Click();
    void Endungen_Change();
    void File1_Click();
    void File1_DblClick();
    // Sets the type filter's text for an extension given without its dot.
    void SelectFilterForExtension(const QString& extension);

private:
    void connectFilePanelLists();

public:
    // Find and replace.
    // Opens the find dialog modally; returns when it has been closed.
    void LabelSearch_Click();
    // F3: repeats the last search, or opens the find dialog without a search text.
    void FindNext();

private:
    void connectFind();
    // The search runs forward again when the window loads.
    void ResetSearchDirection();

public:
    // Saving: pending actions and quick save.
    // Who asks the save-changes question; each names the document its own way.
    enum class SaveAsker { Open, New, Close };
    QString SaveChangesName(SaveAsker asker) const;
    // The question itself (Yes, No or Cancel); the asker runs LabelSa on Yes
    // and ends on anything but No.
    int AskSaveChanges(const QString& name);
    // The overwrite question for a file already at the path; true for Yes.
    bool ConfirmReplace(const QString& path);
    // The Yes of the question: saves to the document's own target and runs
    // the waiting command, or opens the save-as panel with the command waiting.
    void LabelSa();
    // After a save: LabelSa's direct save, or the save-as panel's OK, which
    // clears the four flags at the end.
    enum class PendingRunner { DirectSave, SavePanel };
    void RunPendingAction(PendingRunner runner);
    void LabelSaveNow_Click();
    // The quick save: to the document's own target, else the save-as panel.
    void SaveNow();
    // The file-info text for the file at SaveAsPath; a failure reaches the caller.
    void NewFileInfo();

private:
    void connectSavingPending();
    // The save target by the document's origin: empty when it has none and
    // the save-as panel must choose one.
    QString ownSaveTarget() const;
    // Writes the document to path; the error box when the write fails.
    // True when the file was written; a later step that fails is passed over.
    bool writeDocument(const QString& path);
    void fillFileInfo(const QString& path);
    void showFileInfo(const QString& path, const QString& sizeText, const QDateTime& modified);
    void exitAfterSave(PendingRunner runner);

public:
    // Saving: save-as panel (its steps and their lists in document/SavePanelSteps.h).
    // Runs the steps in the order given; false when the offline test stopped.
    bool ShowSavePanel(const std::vector<document::SavePanelStep>& steps);
    // Runs the steps in the order given, each failing step passed over.
    void CloseSavePanel(const std::vector<document::ClosePanelStep>& steps);

    // The save-as command (button and Alt+A).
    void LabelSave_Click();
    // The save-as panel's OK: completes the name, asks before it replaces
    // anything, writes, and runs the waiting command.
    void Command3_Click();
    // The save-as panel's Cancel: drops the waiting command.
    void Command4_Click();

private:
    void connectSavingPanel();
    void runSavePanelStep(document::SavePanelStep step);
    void runClosePanelStep(document::ClosePanelStep step);

public:
    // Closing and new document.
    // The close command: the save-changes question, then the closed screen.
    void LabelClose_Click();
    // The new-document command: the question, then an empty untitled document.
    void LabelNew_Click();
    // True while a close, new-document or open sequence runs its animations:
    // the editor is half emptied then, so no save may write it, and a second
    // close or new refuses.
    bool DocumentSequenceBusy() const;

private:
    void connectClosing();
    // Brings LabelOpen or LabelNew home as the close does: only a button away
    // from its slot in both directions travels.
    void homeFromClose(platform::PictureButton* button, double slotTop);

public:
    // Help page: the in-window help text on the closed screen. It is up
    // exactly while text1 is visible.
    void Label3_Click();
    void InfoClose_Click();

private:
    void connectHelpPage();
    // Hilfe's text as the window's design holds it.
    void loadHelpText();
    // The animated parts of the opening; false when the page was closed
    // from one of their pauses, so the opening has nothing left to build.
    bool growHelpCurtain();
    bool bringInInfoClose();
    // The animated parts of the closing.
    void slideOutInfoClose();
    void shrinkHelpCurtain();
    struct HelpPageState;
    std::shared_ptr<HelpPageState> helpPage_;
    // True while the help page opens or closes.
    bool helpPageMoving() const;

public:
    // Picture buttons: looks, dragging, surface menus, tray messages.
    // Every picture button but those in `skip` back to image 1: Image1 only
    // when it shows another picture, and LabelEncode not in the lit phase of
    // its blink unless `respectBlink` is false.
    void ResetButtonPictures(std::initializer_list<platform::PictureButton*> skip = {}, bool respectBlink = true);
    // The open panel's OK: the right button shows the recent files.
    void Command1_MouseDown(int Button, int Shift, double X, double Y);
    // The parts of the window that no control covers.
    void Form_MouseDown(int Button, int Shift, double X, double Y);
    void Form_MouseMove(int Button, int Shift, double X, double Y);

private:
    struct ButtonHandling;
    std::shared_ptr<ButtonHandling> buttonHandling_;
    void connectButtons();
    // Form2's "Optionen" menu at the pointer, on a right press of a surface.
    void showSurfaceMenu(int button);

public:
    // Commands and menus: popup menus, printing, file management.
    // Forwards of the popup menus' items to the window's commands.
    void MenüEnde_Click();
    void MenüMini_Click();
    void MenüShow_Click();
    // The print command (button and Alt+P): asks, then prints the document
    // on the shared printer with a notice on screen.
    void LabelPrint_Click();
    // The file panel's commands on the selected file and the shown folder.
    void FileProp_Click();
    void mnuDeleteFile_Click();
    void NewFolder_Click();
    void NewDirectory_Click();
    // The tray menu's "Beenden" and "Anzeigen", kept off while the window
    // starts; the menus window is made, not loaded.
    void setEndMenuEnabled(bool enabled);
    void setShowMenuEnabled(bool enabled);
    // Both items on again, loading the menus window (the window's return).
    void enableTrayMenuEntries();
    // The tray mode's start: the menus window shown and hidden at once.
    void showAndHideMenus();

private:
    void connectCommands();
    void printNow();
    // The tray icon gets the menus window's tray menu.
    void giveTrayItsMenu();

public:
    // Options and sounds.
    // The options dialog from the window's menu and Alt+E, and from the tray menu.
    void ShowOptions_Click();
    void MOpt_Click();

private:
    void connectOptions();

public:
    // Document encoding.
    // The encode command (its button and Alt+K): refuses an empty editor,
    // else shows the encoding dialog, which picks its mode from the text.
    void LabelEncode_Click();
    // Yes to the question after an encoded file was loaded: the dialog in
    // decode mode.
    void DecodeLoadedDocument();

private:
    void connectEncoding();
    // The editors keep a text that starts with the encoding's tag in the
    // code page when they load and save it.
    void giveEditorsTheTag();
    bool editorStartsWithTag() const;

public:
    // File search.
    // The "Datei suchen" items of the file panel's folder and file menus:
    // the search window on the panel's folder with the filter's pattern.
    void SFile_Click();
    void SearchFile_Click();

public:
    // System information and about box.
    // The heading of the file-info area and the menu items show the system
    // information window or the about box, without waiting.
    void Label2_Click();
    void MenüSysInfo_Click();
    void TaskMenüSysInfo_Click();
    void MenüInfo_Click();
    void MenüTaskInfo_Click();

private:
    void connectSystemInfo();
    // The system information window goes when the window returns.
    void unloadSystemInformation();

public:
    // Snaps every control to its end position for the current view; called
    // by the toolkit on every change of size or state, and directly after a
    // view change. Each step that fails is passed over.
    void Form_Resize();
    // Gives the idle-drawing panel its end size, visible or not.
    void MoveDemo();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resetToDesign() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Design {
        QWidget* control;
        QRectF place;
        bool visible;
    };
    struct LineDesign {
        platform::Line* line;
        double x1, y1, x2, y2;
        bool visible;
    };

    template <typename W, typename... Args>
    W* build(QWidget* parent, double left, double top, double width, double height, bool visible, Args&&... args);
    platform::Line* buildLine(QWidget* parent, double x1, double y1, double x2, double y2, const QColor& colour,
                           int widthPixels, bool visible);
    platform::PictureButton* buildButton(QWidget* parent, double left, double top, double width, double height,
                                         bool visible, const QColor& back, bool autoSize);

    // Each subsystem connects the handlers it defines.
    void connectHandlers();
    void connectLoadHandlers();
    void connectWindowState();
    void connectEditorWatch();
    void connectKeyTable();
    void connectIdleDrawing();
    void connectTimerSleep();
    void sleepTextWatchWhenSeen();
    void sleepIdleDrawingWhileHidden();
    struct TimerSleepState;
    std::shared_ptr<TimerSleepState> timerSleep_;

    void buildControls();
    void stackControls();
    bool frameShown() const;
    void centreOrnament(double width, double line3Inset);

    std::vector<Design> design_;
    std::vector<LineDesign> lineDesign_;
};
