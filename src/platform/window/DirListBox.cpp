#include "platform/files/FileLists.h"

#include "platform/window/FileListsShared.h"
#include "platform/window/Keys.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

using namespace lists;

FolderView::FolderView(QWidget* parent, bool unreadableFails)
    : QListView(parent), path_(folders::normalPath(currentFolder())), unreadableFails_(unreadableFails) {}

void FolderView::setPath(const QString& path) {
    const QString target = folders::normalPath(path);
    if (target.isEmpty())
        platform::raise(error::PathNotFound);
    // Read in an earlier loading: set again, it is read afresh, and one that
    // is gone since fails.
    if (target == path_ && (!read_ || fresh()))
        ensureRead();
    else
        readAt(target, false);
}

bool FolderView::fresh() const { return read_ && readInLoading_ == loadingOf(this); }

void FolderView::markRead(bool whole) {
    read_ = whole;
    readInLoading_ = loadingOf(this);
}

void FolderView::ensureFresh() const {
    if (fresh() || reading_)
        return;
    auto* self = const_cast<FolderView*>(this);
    try {
        self->readAt(path_, read_);
    } catch (const Failure&) {
        // The first look at the working folder, or at one that does not
        // answer now: a folder that cannot be read shows nothing.
        self->open(path_, {});
    }
}

void FolderView::readAt(QString path, bool nearest) {
    folders::Listing listing;
    {
        reading_ = true;
        const auto done = qScopeGuard([&] { reading_ = false; });
        listing = nearest ? readNearest(path) : folders::readWithin(path, folders::timeout());
    }
    // An unreadable folder is still a place to be.
    if (listing.error != 0 && listing.error != error::PermissionDenied)
        fail(listing.error, listing.reason);
    const int unreadable = listing.error;
    const QString reason = listing.reason;
    open(path, std::move(listing));
    if (unreadable != 0 && unreadableFails_)
        fail(unreadable, reason);
}

DirListBox::DirListBox(QWidget* parent)
    : FolderView(parent, false),
      model_(new RowsModel(this)),
      openIcon_(style()->standardIcon(QStyle::SP_DirOpenIcon)),
      closedIcon_(style()->standardIcon(QStyle::SP_DirClosedIcon)) {
    setUpListView(this, model_);
    rebuildRows();
}

DirListBox::~DirListBox() = default;

void DirListBox::open(const QString& path, folders::Listing listing) {
    const bool changed = path != path_;
    path_ = path;
    listing_ = std::move(listing);
    folders::sortListing(listing_);
    markRead();
    rebuildRows();
    if (changed)
        emit Change();
}

void DirListBox::openListed(const QString& path, folders::Listing listing) {
    open(folders::normalPath(path), std::move(listing));
}

const folders::Listing& DirListBox::listing() const {
    ensureRead();
    return listing_;
}

bool DirListBox::isLinked(int index) const {
    ensureRead();
    if (listing_.linkedFolders.isEmpty() || index < 0 || index >= listing_.folders.size())
        return false;
    return listing_.linkedFolders.contains(listing_.folders[index]);
}

void DirListBox::rebuildRows() {
    ancestors_.clear();
    for (QString p = path_; !p.isEmpty();) {
        ancestors_.prepend(p);
        if (p == u"/")
            break;
        p = parentFolder(p);
    }
    // A hidden list (the search window's walk) builds its rows when they are
    // next looked at.
    rowsStale_ = true;
    if (isVisible())
        ensureRows();
}

void DirListBox::ensureRows() const {
    ensureRead();
    if (!rowsStale_)
        return;
    rowsStale_ = false;
    QStringList texts;
    std::vector<QIcon> icons;
    const QIcon& open = openIcon_;
    const QIcon& closed = closedIcon_;
    for (qsizetype depth = 0; depth < ancestors_.size(); ++depth) {
        const QString& p = ancestors_[depth];
        texts << QString(depth * 2, u' ') + (p == u"/" ? p : p.mid(p.lastIndexOf(u'/') + 1));
        icons.push_back(open);
    }
    const QString indent(ancestors_.size() * 2, u' ');
    for (const QString& name : std::as_const(listing_.folders)) {
        texts << indent + name;
        icons.push_back(closed);
    }
    static_cast<RowsModel*>(model_)->setRows(std::move(texts), std::move(icons));
    setCurrentRow(const_cast<DirListBox*>(this), static_cast<int>(ancestors_.size()) - 1);
}

void DirListBox::showEvent(QShowEvent* event) {
    ensureRows();
    QListView::showEvent(event);
}

int DirListBox::rowOfIndex(int index) const { return index + static_cast<int>(ancestors_.size()); }
int DirListBox::indexOfRow(int row) const { return row - static_cast<int>(ancestors_.size()); }

int DirListBox::ListIndex() const {
    ensureRead();
    ensureRows();
    const int row = currentRowOf(this);
    return row < 0 ? -1 : indexOfRow(row);
}

void DirListBox::setListIndex(int index) {
    ensureRead();
    ensureRows();
    if (index < -static_cast<int>(ancestors_.size()) || index >= ListCount())
        platform::raise(error::InvalidPropertyValue);
    if (index == ListIndex())
        return;
    setCurrentRow(this, rowOfIndex(index));
    emit Click();
}

int DirListBox::ListCount() const {
    ensureRead();
    return static_cast<int>(listing_.folders.size());
}

QString DirListBox::List(int index) const {
    ensureRead();
    const int row = rowOfIndex(index);
    if (row < 0 || row >= ancestors_.size() + listing_.folders.size())
        fail(error::InvalidArrayIndex, BadIndexText);
    if (row < ancestors_.size())
        return ancestors_[row];
    const QString& name = listing_.folders[row - ancestors_.size()];
    return path_ == u"/" ? u'/' + name : path_ + u'/' + name;
}

void DirListBox::Refresh() {
    const int index = fresh() ? ListIndex() : -1;
    const QString chosen = index >= 0 ? List(index) : QString();
    readAgain();
    ensureRows();
    if (!chosen.isEmpty())
        for (int i = 0; i < ListCount(); ++i)
            if (List(i) == chosen)
                setCurrentRow(this, rowOfIndex(i));
}

void DirListBox::openRow(int row) {
    if (row < 0)
        return;
    const QString target = List(indexOfRow(row));
    try {
        setPath(target);
    } catch (const Failure& failure) {
        // The user's own double click: nobody else could report it.
        MsgBox(failure.Description(), mb::Exclamation, QStringLiteral("Fehler"));
    }
}

void DirListBox::mousePressEvent(QMouseEvent* event) {
    const int button = keys::mouseButton(event->button());
    emit MouseDown(button, keys::shiftState(event->modifiers()), twipsOf(event->position().x()),
                   twipsOf(event->position().y()));
    if (event->button() != Qt::LeftButton)
        return;
    const int before = currentRowOf(this);
    QListView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && currentRowOf(this) != before)
        emit Click();
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        openRow(index.row());
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRow(currentRowOf(this));
        return;
    }
    const int before = currentRowOf(this);
    QListView::keyPressEvent(event);
    if (currentRowOf(this) != before)
        emit Click();
}

}  // namespace platform
