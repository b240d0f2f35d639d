#include "commands/Form2.h"

#include "platform/window/EventPump.h"
#include "platform/window/Twips.h"
#include "shell/MainScreen.h"

namespace {

QAction* item(QMenu* menu, const QString& name, const QString& caption) {
    QAction* action = caption == QStringLiteral("-") ? menu->addSeparator() : menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

}  // namespace

// A tool window gets no taskbar button.
Form2::Form2()
    : platform::Form(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form2"));
    platform::twips::Move(this, 120, 120, 90, 90);
    buildMenus();
    connectItems();
    resetToDesign();
}

void Form2::buildMenus() {
    MenüTask = new QMenu(QStringLiteral("TaskMenü"), this);
    MenüTask->setObjectName(QStringLiteral("MenüTask"));
    MenüShow = item(MenüTask, QStringLiteral("MenüShow"), QStringLiteral("Tolvendi anzeigen"));
    MOpt = item(MenüTask, QStringLiteral("MOpt"), QStringLiteral("Optionen"));
    ttt = item(MenüTask, QStringLiteral("ttt"), QStringLiteral("-"));
    TaskMenüSysInfo = item(MenüTask, QStringLiteral("TaskMenüSysInfo"), QStringLiteral("System Info"));
    MenüTaskInfo = item(MenüTask, QStringLiteral("MenüTaskInfo"), QStringLiteral("Über Tolvendi"));
    Trenn = item(MenüTask, QStringLiteral("Trenn"), QStringLiteral("-"));
    MenüEnde = item(MenüTask, QStringLiteral("MenüEnde"), QStringLiteral("Beenden"));

    MenüOptions = new QMenu(QStringLiteral("Optionen"), this);
    MenüOptions->setObjectName(QStringLiteral("MenüOptions"));
    ShowOptions = item(MenüOptions, QStringLiteral("ShowOptions"), QStringLiteral("Option&en"));
    ee = item(MenüOptions, QStringLiteral("ee"), QStringLiteral("-"));
    MenüMini = item(MenüOptions, QStringLiteral("MenüMini"), QStringLiteral("&Minimieren"));
    MenüSysInfo = item(MenüOptions, QStringLiteral("MenüSysInfo"), QStringLiteral("&System Info"));
    tt = item(MenüOptions, QStringLiteral("tt"), QStringLiteral("-"));
    MenüInfo = item(MenüOptions, QStringLiteral("MenüInfo"), QStringLiteral("&Über Tolvendi"));

    SubFiles = new QMenu(QStringLiteral("SubFiles"), this);
    SubFiles->setObjectName(QStringLiteral("SubFiles"));
    File1 = item(SubFiles, QStringLiteral("File1"), QString());
    File2 = item(SubFiles, QStringLiteral("File2"), QString());
    File3 = item(SubFiles, QStringLiteral("File3"), QString());
    File4 = item(SubFiles, QStringLiteral("File4"), QString());
    File5 = item(SubFiles, QStringLiteral("File5"), QString());
    File6 = item(SubFiles, QStringLiteral("File6"), QString());
    No = item(SubFiles, QStringLiteral("No"), QStringLiteral("Keine Einträge vorhanden"));

    NewDir = new QMenu(QStringLiteral("Ordner"), this);
    NewDir->setObjectName(QStringLiteral("NewDir"));
    SFile = item(NewDir, QStringLiteral("SFile"), QStringLiteral("Datei &suchen"));
    connect(SFile, &QAction::triggered, this, [] { platform::instanceOf<MainScreen>().SFile_Click(); });
    NewDirectory = item(NewDir, QStringLiteral("NewDirectory"), QStringLiteral("&Neuer Ordner"));

    NewFile = new QMenu(QStringLiteral("Dateien"), this);
    NewFile->setObjectName(QStringLiteral("NewFile"));
    SearchFile = item(NewFile, QStringLiteral("SearchFile"), QStringLiteral("Datei &suchen"));
    connect(SearchFile, &QAction::triggered, this, [] { platform::instanceOf<MainScreen>().SearchFile_Click(); });
    NewFolder = item(NewFile, QStringLiteral("NewFolder"), QStringLiteral("&Neuer Ordner"));
    mnuDeleteFile = item(NewFile, QStringLiteral("mnuDeleteFile"), QStringLiteral("Datei &löschen"));
    dd = item(NewFile, QStringLiteral("dd"), QStringLiteral("-"));
    FileProp = item(NewFile, QStringLiteral("FileProp"), QStringLiteral("&Eigenschaften"));
}

void Form2::connectItems() {
    const std::pair<QAction*, void (Form2::*)()> handlers[] = {
        {MenüShow, &Form2::MenüShow_Click},     {MenüEnde, &Form2::MenüEnde_Click},
        {MenüMini, &Form2::MenüMini_Click},     {File1, &Form2::File1_Click},
        {File2, &Form2::File2_Click},           {File3, &Form2::File3_Click},
        {File4, &Form2::File4_Click},           {File5, &Form2::File5_Click},
        {File6, &Form2::File6_Click},           {NewFolder, &Form2::NewFolder_Click},
        {mnuDeleteFile, &Form2::mnuDeleteFile_Click}, {FileProp, &Form2::FileProp_Click},
        {NewDirectory, &Form2::NewDirectory_Click},
    };
    // The tray's menu drawn by the desktop comes over the session bus, which
    // a wait's paint step serves: its commands wait for the wait's end.
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this,
                [this, handler] { platform::events::whenIdle([this, handler] { (this->*handler)(); }); });
}

namespace {

MainScreen& mainScreen() { return platform::instanceOf<MainScreen>(); }

}  // namespace

void Form2::MenüShow_Click() { mainScreen().MenüShow_Click(); }
void Form2::MenüEnde_Click() { mainScreen().MenüEnde_Click(); }
void Form2::MenüMini_Click() { mainScreen().MenüMini_Click(); }
void Form2::File1_Click() { mainScreen().SubFile1_Click(); }
void Form2::File2_Click() { mainScreen().SubFile2_Click(); }
void Form2::File3_Click() { mainScreen().SubFile3_Click(); }
void Form2::File4_Click() { mainScreen().SubFile4_Click(); }
void Form2::File5_Click() { mainScreen().SubFile5_Click(); }
void Form2::File6_Click() { mainScreen().SubFile6_Click(); }
void Form2::NewFolder_Click() { mainScreen().NewFolder_Click(); }
void Form2::mnuDeleteFile_Click() { mainScreen().mnuDeleteFile_Click(); }
void Form2::FileProp_Click() { mainScreen().FileProp_Click(); }
void Form2::NewDirectory_Click() { mainScreen().NewDirectory_Click(); }

void Form2::resetToDesign() {
    // Start-up enables these two only once the main window is ready.
    MenüShow->setEnabled(false);
    MenüEnde->setEnabled(false);

    const auto files = recentFileItems();
    for (std::size_t k = 0; k < files.size(); ++k) {
        files[k]->setText(QStringLiteral("#%1").arg(k + 1));
        files[k]->setVisible(false);
    }
    No->setVisible(true);
    No->setEnabled(false);

    mnuDeleteFile->setEnabled(true);
    FileProp->setText(QStringLiteral("&Eigenschaften"));
    FileProp->setEnabled(true);
}
