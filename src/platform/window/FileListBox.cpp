#include "platform/files/FileLists.h"

#include "platform/window/FileListsShared.h"
#include "platform/window/Keys.h"
#include "platform/files/NativePath.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace platform {

using namespace lists;

FileListBox::FileListBox(QWidget* parent) : FolderView(parent, true), model_(new RowsModel(this)) {
    setUpListView(this, model_);
}

FileListBox::~FileListBox() = default;

void FileListBox::ensureRead() const {
    ensureFresh();
    ensureShown();
}

void FileListBox::open(const QString& path, folders::Listing listing) {
    const QString old = path_;
    path_ = path;
    take(listing);
    if (path_ != old)
        emit PathChange();
}

void FileListBox::takeFiles(const QString& path, const folders::Listing& listing) {
    open(folders::normalPath(path), listing);
}

void FileListBox::take(const folders::Listing& listing) {
    partial_ = listing.filesMatching;
    if (listing.sorted) {
        names_ = listing.files;
        keys_ = listing.fileKeys;
    } else {
        folders::Listing sorted;
        sorted.files = listing.files;
        folders::sortListing(sorted);
        names_ = std::move(sorted.files);
        keys_ = std::move(sorted.fileKeys);
    }
    // Names picked by another pattern are no list for this one: the folder is
    // read again when it is next looked at.
    markRead(partial_.isEmpty() || partial_ == pattern_);
    keptRow_ = -1;
    shownStale_ = true;
    if (isVisible())
        ensureShown();
}

void FileListBox::pick() const {
    const CompiledPattern compiled(pattern_);
    shown_.clear();
    shown_.reserve(keys_.size());
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (compiled.matches(keys_[i]))
            shown_ << names_[i];
    shownStale_ = false;
}

void FileListBox::ensureShown() const {
    if (!shownStale_)
        return;
    pick();
    rowsStale_ = true;
    if (isVisible())
        ensureRows();
}

void FileListBox::filter(const QString& keepName) {
    pick();
    keptRow_ = keepName.isEmpty() ? -1 : static_cast<int>(shown_.indexOf(keepName));
    rowsStale_ = true;
    if (isVisible())
        ensureRows();
}

void FileListBox::ensureRows() const {
    ensureRead();
    ensureShown();
    if (!rowsStale_)
        return;
    rowsStale_ = false;
    static_cast<RowsModel*>(model_)->setRows(shown_);
    setCurrentRow(const_cast<FileListBox*>(this), keptRow_);
}

void FileListBox::setPattern(const QString& pattern) {
    if (pattern.contains(u'/'))
        platform::raise(error::InvalidPropertyValue);
    if (pattern == pattern_)
        return;
    pattern_ = pattern;
    if (!partial_.isEmpty()) {
        // Only the names of the old pattern are at hand.
        read_ = false;
        if (isVisible())
            ensureRows();
    } else if (read_) {
        filter(FileName());
    }
    emit PatternChange();
}

QString FileListBox::FileName() const {
    ensureRead();
    ensureRows();
    const int row = currentRowOf(this);
    return row >= 0 && row < shown_.size() ? shown_[row] : QString();
}

void FileListBox::setFileName(const QString& name) {
    QString bare = name;
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash >= 0) {
        setPath(slash == 0 ? QStringLiteral("/") : name.left(slash));
        bare = name.mid(slash + 1);
    }
    if (bare.contains(u'*') || bare.contains(u'?')) {
        setPattern(bare);
        return;
    }
    if (bare.isEmpty())
        return;
    ensureRead();
    qsizetype row = shown_.indexOf(bare);
    if (row < 0)
        for (qsizetype i = 0; i < shown_.size() && row < 0; ++i)
            if (equalsIgnoringCase(shown_[i], bare))
                row = i;
    chooseRow(static_cast<int>(row), true);
}

int FileListBox::ListIndex() const {
    ensureRead();
    ensureRows();
    return currentRowOf(this);
}

void FileListBox::setListIndex(int index) {
    ensureRead();
    if (index < -1 || index >= shown_.size())
        platform::raise(error::InvalidPropertyValue);
    chooseRow(index, true);
}

int FileListBox::ListCount() const {
    ensureRead();
    return static_cast<int>(shown_.size());
}

QString FileListBox::List(int index) const {
    ensureRead();
    if (index < 0 || index >= shown_.size())
        fail(error::InvalidArrayIndex, BadIndexText);
    return shown_[index];
}

void FileListBox::Refresh() {
    const QString chosen = fresh() ? FileName() : QString();
    readAgain();
    ensureRows();
    if (!chosen.isEmpty())
        setCurrentRow(this, static_cast<int>(shown_.indexOf(chosen)));
}

void FileListBox::chooseRow(int row, bool emitClick) {
    ensureRows();
    if (row == currentRowOf(this))
        return;
    setCurrentRow(this, row);
    if (emitClick)
        emit Click();
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(keys::mouseButton(event->button()), keys::shiftState(event->modifiers()),
                   twipsOf(event->position().x()), twipsOf(event->position().y()));
    // The right button opens the list's menu and leaves the choice alone.
    if (event->button() != Qt::LeftButton)
        return;
    QListView::mousePressEvent(event);
    // Every click on a file is a Click, also on the one already chosen.
    if (indexAt(event->position().toPoint()).isValid())
        emit Click();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int before = currentRowOf(this);
    QListView::keyPressEvent(event);
    if (currentRowOf(this) != before)
        emit Click();
}

void FileListBox::showEvent(QShowEvent* event) {
    ensureRead();
    ensureRows();
    QListView::showEvent(event);
}

}  // namespace platform
