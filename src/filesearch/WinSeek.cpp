#include "filesearch/WinSeek.h"

#include "platform/window/EventPump.h"
#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "shell/MainScreen.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <algorithm>
#include <optional>

using platform::placed;
using platform::runStep;
namespace twips = platform::twips;
namespace folders = platform::folders;

namespace {

using theme::Green;
const QColor Silver(192, 192, 192);

const QString SearchCaption = QStringLiteral("&Suchen");
const QString NewSearchCaption = QStringLiteral("&Neue Suche");
const QString ExitCaption = QStringLiteral("Be&enden");
const QString StopCaption = QStringLiteral("&Anhalten");

// The walk lets the window handle events at most this often: a yield for
// every folder would repaint the window a thousand times a second and take
// most of the search's time.
constexpr qint64 YieldEveryMs = 20;
// The found paths of one folder between two looks at the clock.
constexpr int FilesPerBatch = 64;

void greenOnBlack(QWidget* w) {
    QPalette p = w->palette();
    for (auto role : {QPalette::Window, QPalette::Base})
        p.setColor(role, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(role, Green);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void silver(QPushButton* button) {
    QPalette p = button->palette();
    p.setColor(QPalette::Button, Silver);
    p.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(p);
    button->setAutoDefault(false);
}

qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

}  // namespace

WinSeek::WinSeek() : platform::Form(nullptr, DialogChrome::windowFlags()) {
    setObjectName(QStringLiteral("WinSeek"));
    buildControls();
    wireControls();
    resetToDesign();
}

void WinSeek::buildControls() {
    twips::Move(this, 0, 0, 5760, 4425);
    setFixedSize(size());
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPointSizeF(8.25);
    windowFont.setBold(true);
    setFont(windowFont);
    QFont panelFont = windowFont;
    panelFont.setBold(false);
    Chrome = new DialogChrome(this, nullptr);

    cmdSearch = placed<QPushButton>(this, 720, 3960, 1560, 360, SearchCaption);
    cmdExit = placed<QPushButton>(this, 3480, 3960, 1560, 360, ExitCaption);
    silver(cmdSearch);
    silver(cmdExit);

    Picture1 = placed<platform::PictureBox>(this, 120, 720, 5415, 2895);
    lblCriteria = placed<QLabel>(Picture1, 120, 120, 1335, 255, QStringLiteral("Such&kriterium:"));
    txtSearchSpec = placed<QLineEdit>(Picture1, 1200, 100, 1455, 285);
    lblCriteria->setBuddy(txtSearchSpec);
    drvList = placed<platform::DriveListBox>(Picture1, 120, 600, 2535, 315);
    filList = placed<platform::FileListBox>(Picture1, 120, 1080, 2535, 1650);
    dirList = placed<platform::DirListBox>(Picture1, 2760, 600, 2535, 2115);

    Picture2 = placed<platform::PictureBox>(this, 120, 720, 5535, 3255);
    lblfound = placed<QLabel>(Picture2, 120, 120, 1455, 255, QStringLiteral("&Gefundene Dateien:"));
    lblCount = placed<QLabel>(Picture2, 1680, 120, 100, 255, QStringLiteral("0"));
    lstFoundFiles = placed<platform::ListBox>(Picture2, 120, 480, 5415, 2205);
    lblfound->setBuddy(lstFoundFiles);
    Label1 = placed<QLabel>(Picture2, 120, 2760, 100, 255);
    Timer1 = new platform::Timer(2000, true, Picture2);

    Image1 = placed<platform::PictureButton>(this, 720, 165, 2100, 420);
    Image2 = placed<platform::PictureButton>(this, 120, 135, 480, 480);
    Image3 = placed<platform::PictureButton>(this, 2960, 120, 2695, 510);
    Image1->setPicture(std::make_shared<const QPixmap>(
        DialogChrome::titleLettering(QStringLiteral("Datei suchen"), Image1->width(), Image1->height())));
    Image2->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleEndCap()));
    Image3->setPicture(std::make_shared<const QPixmap>(DialogChrome::titleBar(Image3->width(), Image3->height())));

    for (QWidget* w : std::initializer_list<QWidget*>{lblCriteria, txtSearchSpec, drvList, filList, dirList, lblfound,
                                                      lblCount, lstFoundFiles, Label1}) {
        w->setFont(panelFont);
        greenOnBlack(w);
    }

    const QWidget* order[] = {txtSearchSpec, drvList, filList, dirList, lstFoundFiles, cmdSearch, cmdExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void WinSeek::wireControls() {
    connect(cmdSearch, &QPushButton::clicked, this, &WinSeek::cmdSearch_Click);
    connect(cmdExit, &QPushButton::clicked, this, &WinSeek::cmdExit_Click);
    connect(lstFoundFiles, &platform::ListBox::DblClick, this, &WinSeek::lstFoundFiles_DblClick);
    connect(Timer1, &platform::Timer::Tick, this, &WinSeek::Timer1_Timer);
    connect(txtSearchSpec, &QLineEdit::textChanged, this, &WinSeek::txtSearchSpec_Change);
    connect(dirList, &platform::DirListBox::Change, this, &WinSeek::dirList_Change);
    connect(drvList, &platform::DriveListBox::Change, this, &WinSeek::drvList_Change);

    for (QWidget* surface : std::initializer_list<QWidget*>{this, Picture1, Picture2, Image1, Image2, Image3, Label1,
                                                            lblfound, lblCount})
        Chrome->dragSurface(surface, false);
    // Enter and Esc belong to the two buttons wherever the focus is; the
    // folder list's focus is watched for its highlighted folder.
    for (QWidget* w : std::initializer_list<QWidget*>{this, txtSearchSpec, drvList, filList, dirList, lstFoundFiles,
                                                      cmdSearch, cmdExit})
        w->installEventFilter(this);
}

void WinSeek::resetToDesign() {
    Searching = 0;
    SearchDone = 0;
    ++walk_;
    Chrome->GrabX = 0;
    Chrome->GrabY = 0;
    emptyFoundList();
    setStatus({});
    cmdSearch->setText(SearchCaption);
    cmdSearch->setEnabled(true);
    cmdExit->setText(ExitCaption);
    Picture1->show();
    Picture2->hide();
    txtSearchSpec->setText(QStringLiteral("*.*"));
    runStep([&] { dirList->setPath(platform::currentFolder()); });
    runStep([&] { drvList->setDrive(dirList->Path()); });
}

// Load and showing.

void WinSeek::Form_Load() {
    runStep([] { PlayEventSound(QStringLiteral("Datei suchen")); });
    runStep([&] {
        for (platform::PictureBox* panel : {Picture2, Picture1}) {
            twips::Move(panel, 120, 720, twips::Width(this), twips::Height(panel));
            panel->setBackColor(Qt::black);
        }
    });
    lstFoundFiles->setHorizontalExtent(700);
    setWindowState(Qt::WindowNoState);
}

void WinSeek::Form_Unload(int&) {
    Searching = 0;
    SearchDone = 0;
}

void WinSeek::ShowModal() {
    txtSearchSpec->setFocus();
    Chrome->showModal();
}

// Commands.

void WinSeek::cmdSearch_Click() {
    if (cmdSearch->text() == NewSearchCaption) {
        ResetFileSearch();
        runStep([&] { txtSearchSpec->setFocus(); });
        txtSearchSpec_GotFocus();
        return;
    }
    if (openHighlightedFolder())
        return;

    PlayEventSound(QStringLiteral("Dateisuche starten"));
    twips::Move(Picture2, 120, 720);
    Picture1->hide();
    Picture2->show();
    cmdExit->setText(StopCaption);
    cmdSearch->setEnabled(false);
    runStep([&] { filList->setPattern(txtSearchSpec->text()); });

    const int walk = ++walk_;
    lastYield_ = nowMs() - YieldEveryMs;
    visited_.clear();
    openedAbove_.clear();
    readsBelow_.clear();
    if (!readStartFolder())
        return;
    const folders::Listing& top = dirList->listing();
    visited_.enter(top.device, top.inode);
    SearchFolderTree({});
    readsBelow_.clear();
    // Nothing more runs on a window that was closed meanwhile.
    if (!isLoaded() || walk != walk_)
        return;
    showWalkLabels();
    runStep([&] { filList->takeFiles(dirList->Path(), dirList->listing()); });
    runStep([&] { cmdSearch->setText(NewSearchCaption); });
    runStep([&] { cmdSearch->setEnabled(true); });
    runStep([&] { cmdSearch->setFocus(); });
    runStep([&] { cmdExit->setText(ExitCaption); });
}

bool WinSeek::readStartFolder() {
    // The folder list may hold a read from an earlier search or opening:
    // files removed or made since must be found as they are now. Only the
    // start folder is read here; the walk reads the folders below it.
    try {
        const QString start = dirList->Path();
        dirList->Refresh();
        // A start folder gone since is no search of the folder above it.
        if (dirList->Path() != start)
            platform::raise(platform::error::PathNotFound);
        filList->takeFiles(dirList->Path(), dirList->listing());
        return true;
    } catch (const platform::Failure& failure) {
        MsgBox(failure.Description(), platform::mb::Critical);
        Unload();
        return false;
    }
}

void WinSeek::cmdExit_Click() {
    if (cmdExit->text() == ExitCaption) {
        Unload();
        return;
    }
    Searching = 0;
    pendingFolder_.reset();
    setStatus(filesearch::StoppedText());
    SetScrollBar();
}

void WinSeek::emptyFoundList() {
    lstFoundFiles->Clear();
    foundCount_ = 0;
    shownCount_ = 0;
    pendingFolder_.reset();
    measured_ = 0;
    widest_ = 0;
    setCount(QStringLiteral("0"));
}

void WinSeek::ResetFileSearch() {
    emptyFoundList();
    Searching = 0;
    Picture2->hide();
    SearchDone = 0;
    cmdSearch->setText(SearchCaption);
    cmdExit->setText(ExitCaption);
    Picture1->show();
    runStep([&] { dirList->setPath(platform::currentFolder()); });
    runStep([&] { drvList->setDrive(dirList->Path()); });
}

void WinSeek::lstFoundFiles_DblClick() {
    if (Searching != 0 && SearchDone != 1)
        return;
    const int index = lstFoundFiles->ListIndex();
    if (index < 0)
        return;
    const QString path = lstFoundFiles->List(index);
    MainScreen& main = platform::instanceOf<MainScreen>();
    main.Dateiname->setText(path);
    Unload();
    main.repaint();
    main.OpenFile();
}

void WinSeek::Timer1_Timer() {
    if (Searching == -1)
        SetScrollBar();
}

void WinSeek::SetScrollBar() {
    runStep([&] {
        // The list only grows between clears: entries measured before keep
        // their widths.
        if (lstFoundFiles->ListCount() < measured_ || font() != widths_.font()) {
            measured_ = 0;
            widest_ = 0;
            widths_ = filesearch::TextWidths(font());
        }
        for (; measured_ < lstFoundFiles->ListCount(); ++measured_) {
            const auto [folder, name] = lstFoundFiles->ListParts(measured_);
            widest_ = std::max(widest_, folder.isEmpty() ? widths_.width(name) : widths_.width(folder, name));
        }
        lstFoundFiles->setHorizontalExtent(qRound(widest_));
    });
}

// The lists and the pattern box.

void WinSeek::txtSearchSpec_Change() {
    runStep([&] { filList->setPattern(txtSearchSpec->text()); });
    cmdSearch->setEnabled(!txtSearchSpec->text().isEmpty());
}

void WinSeek::txtSearchSpec_GotFocus() { txtSearchSpec->selectAll(); }

void WinSeek::dirList_Change() {
    // The folder list has just read the folder: its files come with it.
    runStep([&] { filList->takeFiles(dirList->Path(), dirList->listing()); });
}

void WinSeek::dirList_LostFocus() {
    if (isVisible())
        openHighlightedFolder();
}

void WinSeek::drvList_Change() {
    QStringList points;
    for (int i = 0; i < drvList->ListCount(); ++i)
        points << drvList->List(i);
    const QString drive = drvList->Drive();
    // A drive's current folder is where the folder list stands on it, else
    // its mount point.
    if (platform::drives::driveOf(dirList->Path(), points) == drive)
        return;
    try {
        dirList->setPath(drive);
    } catch (const platform::Failure&) {
        runStep([&] { drvList->setDrive(dirList->Path()); });
    }
}

bool WinSeek::openHighlightedFolder() {
    const int index = dirList->ListIndex();
    if (index == -1)
        return false;
    if (!runStep([&] { dirList->setPath(dirList->List(index)); }))
        runStep([&] { dirList->setListIndex(-1); });
    return true;
}

bool WinSeek::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == txtSearchSpec) {
        txtSearchSpec_GotFocus();
    } else if (event->type() == QEvent::FocusOut && watched == dirList) {
        dirList_LostFocus();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == cmdExit)
                cmdExit_Click();
            else if (cmdSearch->isEnabled())
                cmdSearch_Click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cmdExit_Click();
            return true;
        }
        // An Alt combination is a command key, never a typed letter.
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (watched == txtSearchSpec && (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)
            && !key->text().isEmpty())
            return true;
    }
    return platform::Form::eventFilter(watched, event);
}

// The walk.

void WinSeek::setStatus(const QString& text) {
    Label1->setText(text);
    Label1->adjustSize();
}

void WinSeek::setCount(const QString& text) {
    lblCount->setText(text);
    lblCount->adjustSize();
}

// Inside the walk the labels are written when the window can next show
// them: sizing a label to its text for every folder would cost more than
// reading the folder.
void WinSeek::setWalkStatus(const QString& folder) { pendingFolder_ = folder; }

void WinSeek::showWalkLabels() {
    if (pendingFolder_) {
        setStatus(filesearch::RunningText(*pendingFolder_));
        pendingFolder_.reset();
    }
    if (shownCount_ != foundCount_) {
        shownCount_ = foundCount_;
        setCount(filesearch::CountText(foundCount_));
    }
}

bool WinSeek::yieldToEvents() {
    const int walk = walk_;
    showWalkLabels();
    platform::events::pump(0);
    lastYield_ = nowMs();
    return Searching != 0 && isLoaded() && walk == walk_;
}

bool WinSeek::waitForRead(folders::PendingRead& read, folders::Listing& listing) {
    const qint64 started = nowMs();
    if (!read.wait(0))
        read.hurry();
    while (!read.wait(static_cast<int>(YieldEveryMs))) {
        if (!yieldToEvents())
            return false;
        if (nowMs() - started >= folders::timeout()) {
            read.expire();
            listing.error = platform::error::DiskNotReady;
            return true;
        }
    }
    listing = read.take();
    return true;
}

bool WinSeek::listFolderFiles() {
    const int count = filList->ListCount();
    if (count == 0)
        return true;
    // The folder's paths share it in the list: the names are the ones the
    // read made, and no path becomes a string of its own.
    const QString prefix = filesearch::FoundPath(filList->Path(), {});
    // The paths go into the list a batch at a time: a list told of every
    // row on its own costs more than the walk.
    QStringList batch;
    batch.reserve(std::min(count, FilesPerBatch));
    for (int i = 0; i < count;) {
        if (i > 0 && nowMs() - lastYield_ >= YieldEveryMs && !yieldToEvents())
            return false;
        const int end = std::min(count, i + FilesPerBatch);
        batch.clear();
        for (; i < end; ++i)
            batch << filList->List(i);
        try {
            lstFoundFiles->AddItems(prefix, batch);
        } catch (const platform::Failure&) {
            foundCount_ = lstFoundFiles->ListCount();
            showWalkLabels();
            MsgBox(filesearch::ListFullText(), platform::mb::Critical);
            Searching = 0;
            return false;
        }
        foundCount_ = lstFoundFiles->ListCount();
    }
    return true;
}

bool WinSeek::SearchFolderTree(const QString& backUp) {
    // Taken at once, so that a walk that ends here drops them.
    std::vector<std::optional<folders::PendingRead>> reads = std::move(readsBelow_);
    readsBelow_.clear();
    if (Searching != 0)
        setWalkStatus(dirList->Path());
    Searching = -1;
    if (nowMs() - lastYield_ >= YieldEveryMs && !yieldToEvents())
        return true;
    try {
        // The subfolders are read ahead, in the order they are walked, while
        // the walk goes down the first of them; most reads were started
        // already when this folder was read. They keep only the files the
        // walk lists.
        const int count = dirList->ListCount();
        reads.resize(static_cast<size_t>(count));
        for (int n = count; n > 0; --n)
            if (!reads[size_t(n - 1)] && !dirList->isLinked(n - 1))  // links to folders are not followed: no loop
                reads[size_t(n - 1)].emplace(dirList->List(n - 1), true, filList->Pattern());
        for (int n = count; n > 0 && Searching == -1; --n) {
            const QString parent = dirList->Path();
            if (n > dirList->ListCount() || !reads[size_t(n - 1)])
                continue;
            const QString subfolder = dirList->List(n - 1);
            folders::Listing listing;
            if (!waitForRead(*reads[size_t(n - 1)], listing))
                return true;
            std::vector<std::optional<folders::PendingRead>> below = reads[size_t(n - 1)]->takeAhead();
            reads[size_t(n - 1)].reset();
            // A folder that cannot be read, or was entered before, is passed over.
            if (listing.error != 0 || !visited_.enter(listing.device, listing.inode))
                continue;
            openedAbove_.push_back(dirList->listing());
            dirList->openListed(subfolder, std::move(listing));
            readsBelow_ = std::move(below);
            const bool abandon = SearchFolderTree(parent);
            openedAbove_.pop_back();
            if (abandon)
                return true;
        }
        if (!listFolderFiles())
            return true;
        if (Searching != 0)
            setWalkStatus(dirList->Path());
        if (!backUp.isEmpty()) {
            dirList->openListed(backUp, openedAbove_.back());
            return false;
        }
        showWalkLabels();
        if (Searching == -1) {
            setStatus(filesearch::CompletedText());
            PlayEventSound(QStringLiteral("Dateisuche fertig"));
            SetScrollBar();
            SearchDone = 1;
        }
        return false;
    } catch (const platform::Failure& failure) {
        MsgBox(failure.Description(), platform::mb::Critical);
        Unload();
        return true;
    }
}
