#include "platform/FileLists.h"

#include "platform/FileListsShared.h"
#include "platform/NativePath.h"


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

QString DriveListBox::Drive() const { return currentText(); }

void DriveListBox::setDrive(const QString& path) {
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

void DriveListBox::setListIndex(int index) {
    if (index < 0 || index >= count())
        platform::raise(error::InvalidPropertyValue);
    setCurrentIndex(index);
}

QString DriveListBox::List(int index) const {
    if (index < 0 || index >= count())
        fail(error::InvalidArrayIndex, BadIndexText);
    return itemText(index);
}

void DriveListBox::Refresh() {
    const std::vector<drives::Mount> mounts =
        testTable_.isEmpty() ? drives::mounted() : drives::parseMounts(testTable_);
    QStringList points;
    for (const drives::Mount& m : mounts)
        points << m.mountPoint;
    if (!points.contains(QStringLiteral("/")))
        points.prepend(QStringLiteral("/"));
    // A drive that went away stays listed while it is chosen: the list never
    // changes the chosen drive behind the handlers' back.
    const QString chosen = currentText();
    if (!chosen.isEmpty() && !points.contains(chosen)) {
        points << chosen;
        std::sort(points.begin(), points.end());
    }
    fill(points);
}

void DriveListBox::setMountTableForTests(const QByteArray& table) {
    testTable_ = table;
    Refresh();
}

void DriveListBox::showPopup() {
    Refresh();  // a medium plugged in since shows up
    QComboBox::showPopup();
}

void DriveListBox::fill(const QStringList& mountPoints) {
    const QString chosen = currentText();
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
