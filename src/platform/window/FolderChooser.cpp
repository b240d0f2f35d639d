#include "platform/window/FolderChooser.h"

#include "platform/system/Failure.h"
#include "platform/files/FileLists.h"
#include "platform/window/EventPump.h"
#include "platform/window/HeldInput.h"
#include "platform/window/MessageBox.h"
#include "platform/files/NativePath.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace platform {

namespace {
ScriptedFolderChooser* scripted = nullptr;

// The folder a name typed in the box means, as in Qt's folder dialog: "~"
// and "~/..." in the home folder, another relative name in the folder the
// list shows, an empty box the shown folder itself.
QString typedFolder(const QString& typed, const QString& shown) {
    if (typed.isEmpty())
        return shown;
    if (typed == u"~" || typed.startsWith(QStringLiteral("~/")))
        return homeFolder() + typed.mid(1);
    if (typed.startsWith(u'/'))
        return typed;
    return shown == u"/" ? u'/' + typed : shown + u'/' + typed;
}
}  // namespace

// The folders are listed by the program's own folder list, so every look
// at a share is bounded (Qt's file dialog looks at the folder it shows and
// at each typed path on the window's thread). A folder highlighted in the
// list goes into the name box, so that OK takes it; the list's double click
// or Enter opens a folder and puts it into the box.
QString ChooseFolder(QWidget* parent, const QString& title) {
    if (scripted)
        return scripted->next(title);
    QDialog chooser(parent ? parent : askingWindow());
    chooser.setWindowTitle(title);
    auto* name = new QLineEdit(&chooser);
    auto* folders = new DirListBox(&chooser);
    auto* buttons = new QDialogButtonBox(&chooser);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
    QObject::connect(folders, &DirListBox::Change, name, [name, folders] { name->setText(folders->Path()); });
    QObject::connect(folders, &DirListBox::Click, name,
                     [name, folders] { name->setText(folders->List(folders->ListIndex())); });
    auto* layout = new QVBoxLayout(&chooser);
    layout->addWidget(new QLabel(title, &chooser));
    layout->addWidget(name);
    layout->addWidget(folders);
    layout->addWidget(buttons);
    chooser.resize(460, 380);
    // The working folder, or the home folder when it does not answer.
    for (const QString& start : {currentFolder(), homeFolder()}) {
        try {
            folders->setPath(start);
            break;
        } catch (const Failure&) {
        }
    }
    name->setText(folders->Path());
    name->setFocus();
    // The folders were listed in a wait: what was typed then acts first,
    // and a command typed then once this one has ended.
    events::deliverHeldInput(true);
    putInFront(&chooser);
    {
        const events::held::BoxStands standing;
        if (chooser.exec() != QDialog::Accepted)
            return {};
    }
    return typedFolder(name->text(), folders->Path());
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
