#include "platform/FolderChooser.h"

#include "platform/MessageBox.h"
#include "platform/NativePath.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {

namespace {
ScriptedFolderChooser* scripted = nullptr;
}

QString ChooseFolder(QWidget* parent, const QString& title) {
    if (scripted)
        return scripted->next(title);
    QFileDialog chooser(parent ? parent : askingWindow(), title);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    putInFront(&chooser);
    // A chooser the desktop draws does not stay on top with its owner.
    if (chooser.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    // Qt's dialog shows a byte that is not UTF-8 as U+FFFD; the answer is
    // turned back into the folder's own bytes.
    return pathFromQt(chooser.selectedFiles().constFirst());
}

ScriptedFolderChooser::ScriptedFolderChooser() : previous_(scripted) { scripted = this; }

ScriptedFolderChooser::~ScriptedFolderChooser() { scripted = previous_; }

QString ScriptedFolderChooser::next(const QString& title) {
    titles_ << title;
    if (answers_.empty())
        return {};
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace platform
