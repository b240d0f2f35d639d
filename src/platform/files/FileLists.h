#pragma once

#include "platform/system/Failure.h"

#include <QComboBox>
#include <QIcon>
#include <QListView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemModel;

// The drive, folder and file lists of the file panel. Each raises its change
// event when code gives it a new value and stays silent when the value is the
// one it already holds; a double click delivers a click first. A list shows
// what is there now: one read while its window was loaded before reads
// afresh when it is next looked at or shown, and a drive or folder that is
// gone gives way to the nearest one that is there.
namespace platform {

// Error numbers of the lists beyond the common ones.
namespace error {
inline constexpr int DeviceUnavailable = 68;
inline constexpr int InvalidArrayIndex = 381;
}  // namespace error

namespace folders {

// What one read of a folder found: regular files (symbolic links to them
// included) and folders; which of the folders are symbolic links; and the
// folder's identity on its file system. `error` is 0 on success, else the
// failure's number with `reason` its German text. When `sorted`, files and
// folders are in the lists' order (by name without regard to case) and
// `fileKeys` holds the files' upper-cased names, so that the lists take
// them as they are. When `filesMatching` is not empty, `files` holds only
// the names that match that pattern list: a walk that looks for those needs
// no others.
struct Listing {
    QStringList files;
    QStringList folders;
    QStringList linkedFolders;
    QStringList fileKeys;
    bool sorted = false;
    QString filesMatching;
    quint64 device = 0;
    quint64 inode = 0;
    int error = 0;
    QString reason;
};

// Puts a listing in the lists' order; done where it was read, off the
// window's thread.
void sortListing(Listing& listing);

// Reads a folder; runs on a worker thread, so it must touch nothing else.
using Reader = std::function<Listing(const QString& path)>;
Listing readFolder(const QString& path);

// Reads a folder as a watched call (WatchedCalls.h) and waits at most
// `timeoutMs` for it, the windows kept painted: a folder on a mount that
// does not answer fails with 71 instead of freezing the window, and counts
// as not ready until that read comes back, for every watched call there.
// The read given up stops at its next entry; one that hangs keeps its
// thread until it comes back.
Listing readWithin(const QString& path, int timeoutMs);

// A read under way on a worker thread, for a walk down the tree that keeps
// handling events while it waits: many reads at once, pooled, ahead of
// the folders the walk takes. It shares the watched calls' limit and
// not-ready marks. Dropping it abandons the read: it stops at its
// next entry and keeps nothing. A folder whose earlier read outlived a
// caller's time limit and has not come back (it hangs) is answered 71 at
// once, without a thread; one whose earlier read was only given up is read
// all the same: that read goes on for the new one when it was made alike,
// else the new one waits for it to come back.
class PendingRead {
public:
    // With `ahead`, a finished read goes on to read the folder's subfolders
    // (links to folders left out), and theirs, on the worker threads, for a
    // walk down the tree: deepest first, while fewer than `AheadLimit`
    // folders read ahead wait to be taken. With `filesMatching`, the reads
    // keep only the files that match that pattern list.
    explicit PendingRead(const QString& path, bool ahead = false, const QString& filesMatching = {});
    // A read dropped while it runs gives its thread's place in the pool to
    // the reads after it: a folder that never answers keeps its own thread,
    // never theirs.
    ~PendingRead();
    PendingRead(PendingRead&&) = default;
    PendingRead& operator=(PendingRead&& other) noexcept;
    // Waits at most `milliseconds`; true once the read has finished.
    bool wait(int milliseconds);
    // The caller's time limit ran out: the folder counts as not ready until
    // the read under way there comes back.
    void expire();
    // The listing of a finished read (once), in the lists' order.
    Listing take();
    // The reads of a finished read's subfolders, one per entry of its
    // folders; empty where none was started (once).
    std::vector<std::optional<PendingRead>> takeAhead();

    // A read ahead that has not begun yet goes before all others, as it
    // is waited for now.
    void hurry();

    static constexpr int AheadLimit = 4096;

private:
    struct Shared;
    // A read ahead below `parent`'s folder, with its reader and pattern.
    PendingRead(const Shared& parent, QString path, int depth);
    static void schedule(const std::shared_ptr<Shared>& shared, int priority);
    // Ends the read at once when the folder hangs, or takes up a read of it
    // that was given up; false when this read must be started.
    bool joinRunning();
    // Ends the read at once with "not ready", without a thread.
    void finishNotReady();
    void drop() noexcept;
    std::shared_ptr<Shared> shared_;
};

// The folders read ahead that are not dropped yet: waiting, under way, or
// read and not taken. Tests wait for none to be left.
int readsAhead();

// Tests put a reader of their own in place (an empty one restores the real
// reader) and may shorten the wait.
void setReader(Reader reader);
void setTimeout(int milliseconds);
int timeout();

// The real reader fetches a folder's entries a buffer at a time with this
// call (getdents64's form); tests put in a file system that misbehaves
// (nullptr restores the system's call).
using EntryFetch = long (*)(int fd, void* buffer, unsigned long size);
void setEntryFetch(EntryFetch fetch);

// The most entries one read of a folder takes in. A folder that lists more
// (a broken file system whose listing never ends) fails with 71, so that a
// read never holds more memory than this many names. Tests may lower it.
inline constexpr qsizetype EntryLimit = 1 << 20;
void setEntryLimit(qsizetype entries);

// An absolute, clean form of a path: "." and ".." resolved by name, no
// trailing "/" except for the root; relative paths count from the working
// folder.
QString normalPath(const QString& path);

// Whether a name matches a pattern list: patterns separated by ";", "*" and
// "?" as wildcards, letters without regard to case; "*.*" matches every name,
// with or without a dot. Empty pieces match nothing.
bool matchesPattern(const QString& name, const QString& patterns);

}  // namespace folders

namespace drives {

// One mounted file system.
struct Mount {
    QString mountPoint;
    QString type;
    QString device;
};

// The mounts a user would open files on, from a mount table in the format of
// /proc/self/mounts: pseudo file systems and system folders left out, one
// entry per mount point (the last one mounted there), sorted by path.
std::vector<Mount> parseMounts(const QByteArray& table);
// The current mount table. It is read from the kernel's list only: no mount
// is asked anything, so a dead one cannot block.
std::vector<Mount> mounted();
// Tests give the whole process a mount table of their own (empty: the
// kernel's again).
void setMountTableForTests(const QByteArray& table);
// The mount point of the listed mounts that holds a path ("/" at least).
QString driveOf(const QString& path, const QStringList& mountPoints);

}  // namespace drives

// The drive list: the mount points of the mounted file systems. `Drive` is
// the chosen mount point; setting a path chooses the mount that holds it.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    QString Drive() const;
    // Chooses the mount that holds `path`; an empty text fails with 68.
    void setDrive(const QString& path);
    int ListIndex() const;
    void setListIndex(int index);
    int ListCount() const;
    QString List(int index) const;
    // Reads the mount table again. The chosen drive stays chosen while it is
    // mounted; one that is gone gives way, without a change, to the drive
    // that now holds its place.
    void Refresh();

signals:
    void Change();

protected:
    void showPopup() override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureFresh() const;
    void fill(const QStringList& mountPoints, const QString& chosen);
    void onIndexChanged(int index);

    int readInLoading_ = 0;
    bool filling_ = false;
    int lastIndex_ = -1;
};

// What the folder and file lists share: the folder they show, read when
// first looked at and afresh in each loading of their window.
class FolderView : public QListView {
public:
    QString Path() const { return path_; }
    // A folder that is missing fails with 76, one that does not answer in
    // time with 71; nothing changes then. The same folder set again is read
    // afresh when it was read in an earlier loading of the window.
    void setPath(const QString& path);

protected:
    // With `unreadableFails`, a folder that cannot be read is shown empty
    // and then fails with 70, so that the caller can report it.
    FolderView(QWidget* parent, bool unreadableFails);

    // Read in this loading of the window.
    bool fresh() const;
    // Reads the folder unless it is fresh: one read before is read again
    // (its nearest ancestor that is there when it is gone); one that cannot
    // be read now shows nothing.
    void ensureFresh() const;
    virtual void ensureRead() const { ensureFresh(); }
    // Reads `path`, or with `nearest` its nearest ancestor that is there
    // when it is gone, and shows it.
    void readAt(QString path, bool nearest);
    void readAgain() { readAt(path_, true); }
    // Shows the listing of `path`; `path_` is still the folder shown before.
    virtual void open(const QString& path, folders::Listing listing) = 0;
    // The list holds this loading's read; `whole` is false when it holds
    // only part of the folder, which is then read when next looked at.
    void markRead(bool whole = true);

    QString path_;
    bool read_ = false;

private:
    int readInLoading_ = 0;
    // A list looked at while its own read is waited for (a repaint) shows
    // what it holds.
    bool reading_ = false;
    const bool unreadableFails_;
};

// The folder list: the current folder's ancestors, the folder itself and its
// subfolders, as a tree. ListIndex -1 is the current folder, -2 its parent
// and so on; 0 to ListCount - 1 are the subfolders, sorted by name without
// regard to case. A double click (or Enter) opens the folder of its row.
class DirListBox : public FolderView {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);
    ~DirListBox() override;

    // A folder set as the path that cannot be read is opened all the same
    // and shows no subfolders.
    int ListIndex() const;
    void setListIndex(int index);
    int ListCount() const;
    // The full path of a row; 381 outside -depth - 1 to ListCount - 1.
    QString List(int index) const;
    // Reads the folder again, or its nearest ancestor that is there when it
    // is gone (raising Change); one that does not answer fails with 71.
    void Refresh();
    // Opens a folder read elsewhere, without reading it again; raises Change
    // when the path is new.
    void openListed(const QString& path, folders::Listing listing);
    // The last read of the open folder, its files included (subfolders in
    // the list's order).
    const folders::Listing& listing() const;
    // Whether subfolder `index` (0 to ListCount - 1) is a symbolic link.
    bool isLinked(int index) const;

signals:
    void Change();
    void Click();
    void MouseDown(int Button, int Shift, double X, double Y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureRows() const;
    // Raises Change when the path is new.
    void open(const QString& path, folders::Listing listing) override;
    void rebuildRows();
    int rowOfIndex(int index) const;
    int indexOfRow(int row) const;
    void openRow(int row);

    QStringList ancestors_;  // root first, the current folder last
    mutable folders::Listing listing_;  // folders sorted
    mutable bool rowsStale_ = false;
    QAbstractItemModel* model_;
    QIcon openIcon_;
    QIcon closedIcon_;
};

// The file list: the files of `Path` that match `Pattern`, sorted by name
// without regard to case, hidden files included. Only regular files (and
// links to them) are listed.
class FileListBox : public FolderView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);
    ~FileListBox() override;

    // A folder set as the path that cannot be read becomes the path with an
    // empty list, and then fails with 70 so that the caller can report it.
    QString Pattern() const { return pattern_; }
    // A pattern holding "/" is refused with 380 and the old one stays.
    void setPattern(const QString& pattern);
    // The chosen file's bare name, or empty. Setting a name with a folder
    // moves to that folder first; a name with wildcards becomes the pattern;
    // a plain name is chosen when listed.
    QString FileName() const;
    void setFileName(const QString& name);
    int ListIndex() const;
    // -1 chooses none; out of range fails with 380. A new value raises Click.
    void setListIndex(int index);
    int ListCount() const;
    QString List(int index) const;
    // Reads the folder again, or its nearest ancestor that is there when it
    // is gone (raising PathChange); the chosen file stays chosen when still
    // listed.
    void Refresh();
    // Shows the files of a folder read elsewhere, without reading it again.
    void takeFiles(const QString& path, const folders::Listing& listing);

signals:
    void Click();
    void DblClick();
    void MouseDown(int Button, int Shift, double X, double Y);
    void PathChange();
    void PatternChange();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureRead() const override;
    // Raises PathChange when the path is new.
    void open(const QString& path, folders::Listing listing) override;
    // Makes a folder's files the list, sorted; those that match are shown.
    void take(const folders::Listing& listing);
    void filter(const QString& keepName);
    // Picks the names that match the pattern.
    void pick() const;
    // Picks them after a new folder was taken.
    void ensureShown() const;
    void ensureRows() const;
    void chooseRow(int row, bool emitClick);

    QString pattern_ = QStringLiteral("*.*");
    // The folder's files, sorted, and their upper-cased names; when the
    // folder came from a walk's read, only those that match `partial_`.
    mutable QStringList names_;
    mutable QStringList keys_;
    QString partial_;
    mutable QStringList shown_;
    // A hidden list (the search window's walk) picks the matching names
    // only when they are looked at: the walk passes most folders twice.
    mutable bool shownStale_ = false;
    mutable bool rowsStale_ = false;
    int keptRow_ = -1;
    QAbstractItemModel* model_;
};

}  // namespace platform
