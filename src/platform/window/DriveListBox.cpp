#include "platform/files/FileLists.h"

#include "platform/window/FileListsShared.h"
#include "platform/files/NativePath.h"


#include <algorithm>

namespace platform {

namespace {

const QString UnavailableText = QStringLiteral("Gerät nicht verfügbar");

}  // namespace

using lists::BadIndexText;
using lists::fail;

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::onIndexChanged);
    Refresh();
    filling_ = true;
    setCurrentIndex(findText(drives::driveOf(currentFolder(), [this] {
        QStringList points;
        for (int i = 0; i < count(); ++i)
            points << itemText(i);
        return points;
    }())));
    lastIndex_ = currentIndex();
    filling_ = false;
}

QString DriveListBox::Drive() const {
    ensureFresh();
    return currentText();
}

void DriveListBox::ensureFresh() const {
    if (readInLoading_ != lists::loadingOf(this))
        const_cast<DriveListBox*>(this)->Refresh();
}

void DriveListBox::setDrive(const QString& path) {
    ensureFresh();
    if (path.trimmed().isEmpty())
        fail(error::DeviceUnavailable, UnavailableText);
    QStringList points;
    for (int i = 0; i < count(); ++i)
        points << itemText(i);
    const int index = findText(drives::driveOf(folders::normalPath(path), points));
    if (index < 0)
        fail(error::DeviceUnavailable, UnavailableText);
    setCurrentIndex(index);
}

int DriveListBox::ListIndex() const {
    ensureFresh();
    return currentIndex();
}

int DriveListBox::ListCount() const {
    ensureFresh();
    return count();
}

void DriveListBox::setListIndex(int index) {
    ensureFresh();
    if (index < 0 || index >= count())
        platform::raise(error::InvalidPropertyValue);
    setCurrentIndex(index);
}

QString DriveListBox::List(int index) const {
    ensureFresh();
    if (index < 0 || index >= count())
        fail(error::InvalidArrayIndex, BadIndexText);
    return itemText(index);
}

void DriveListBox::Refresh() {
    readInLoading_ = lists::loadingOf(this);
    QStringList points;
    for (const drives::Mount& m : drives::mounted())
        points << m.mountPoint;
    if (!points.contains(QStringLiteral("/")))
        points.prepend(QStringLiteral("/"));
    // A drive that went away (a stick pulled) is no longer offered; the one
    // that now holds its place is chosen instead. The folder list moves off
    // such a drive on its own next read, so no change is raised.
    QString chosen = currentText();
    if (!chosen.isEmpty() && !points.contains(chosen))
        chosen = drives::driveOf(chosen, points);
    fill(points, chosen);
}

void DriveListBox::showPopup() {
    Refresh();  // a medium plugged in since shows up
    QComboBox::showPopup();
}

void DriveListBox::showEvent(QShowEvent* event) {
    ensureFresh();
    QComboBox::showEvent(event);
}

void DriveListBox::fill(const QStringList& mountPoints, const QString& chosen) {
    filling_ = true;
    clear();
    addItems(mountPoints);
    setCurrentIndex(chosen.isEmpty() ? -1 : findText(chosen));
    lastIndex_ = currentIndex();
    filling_ = false;
}

void DriveListBox::onIndexChanged(int index) {
    if (filling_ || index == lastIndex_)
        return;
    lastIndex_ = index;
    emit Change();
}

}  // namespace platform
