#pragma once

#include "filesearch/SearchTexts.h"
#include "filesearch/TextWidths.h"
#include "services/DialogChrome.h"
#include "platform/window/Controls.h"
#include "platform/files/FileLists.h"
#include "platform/window/Form.h"
#include "platform/window/ListBox.h"
#include "platform/window/PictureButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <vector>

// The file search window: a folder and every folder below it searched for
// files whose names match the pattern(s); a double click on a found path
// opens it in the editor. Modal; a themed dialog (DialogChrome) with two
// ordinary buttons. The walk goes through the window's own folder and file
// lists, depth first, letting the window handle events about every 20 ms.
class WinSeek : public platform::Form {
    Q_OBJECT

public:
    WinSeek();

    QPushButton* cmdSearch;
    QPushButton* cmdExit;
    platform::PictureBox* Picture1;
    QLabel* lblCriteria;
    QLineEdit* txtSearchSpec;
    platform::DriveListBox* drvList;
    platform::FileListBox* filList;
    platform::DirListBox* dirList;
    platform::PictureBox* Picture2;
    QLabel* lblfound;
    QLabel* lblCount;
    platform::ListBox* lstFoundFiles;
    QLabel* Label1;
    platform::Timer* Timer1;
    platform::PictureButton* Image1;
    platform::PictureButton* Image2;
    platform::PictureButton* Image3;

    DialogChrome* Chrome;

    // -1 from the start of a walk, and still after it completed; 0 otherwise.
    short Searching = 0;
    // 1 after a walk completed.
    short SearchDone = 0;

    void cmdSearch_Click();
    void cmdExit_Click();
    void lstFoundFiles_DblClick();
    void Timer1_Timer();
    void txtSearchSpec_Change();
    void txtSearchSpec_GotFocus();
    void dirList_Change();
    void dirList_LostFocus();
    void drvList_Change();

    // Walks the folder list's open folder and all below it; true when the
    // search was abandoned (stop, full list, window closed).
    bool SearchFolderTree(const QString& backUp);
    void ResetFileSearch();
    // The found list scrolls sideways over its widest entry.
    void SetScrollBar();

    // Shows the window modally; returns when it has been closed.
    void ShowModal();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void resetToDesign() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void wireControls();
    // The found list, its count and its measured width back to empty.
    void emptyFoundList();
    void setStatus(const QString& text);
    void setCount(const QString& text);
    // The status line shows the walk at this folder when the window next
    // handles events.
    void setWalkStatus(const QString& folder);
    void showWalkLabels();
    // Lets the event loop run; true while the walk may go on.
    bool yieldToEvents();
    // Waits for a subfolder's read while the window keeps handling events;
    // false when the walk was abandoned meanwhile.
    bool waitForRead(platform::folders::PendingRead& read, platform::folders::Listing& listing);
    // Reads the folder list's folder again for a search; false (after the
    // failure's box, with the window closed) when it cannot be read.
    bool readStartFolder();
    // Adds the file list's names; false when the walk was abandoned.
    bool listFolderFiles();
    // Opens the highlighted folder of the folder list; false when none is
    // highlighted. A folder that cannot be opened leaves the list where it is.
    bool openHighlightedFolder();

    // The listings of the folders above the one walked, so that going back
    // up reads nothing again.
    std::vector<platform::folders::Listing> openedAbove_;
    // The reads under way for the subfolders of the folder walk enters next.
    std::vector<std::optional<platform::folders::PendingRead>> readsBelow_;
    filesearch::VisitedFolders visited_;
    int foundCount_ = 0;
    int shownCount_ = 0;
    std::optional<QString> pendingFolder_;
    // The entries measured for the horizontal extent, and the widest.
    int measured_ = 0;
    double widest_ = 0;
    filesearch::TextWidths widths_{QFont()};
    // Counts walks; a new walk or an unload ends every older one.
    int walk_ = 0;
    qint64 lastYield_ = 0;
};
