#include "commands/Form2.h"
#include "platform/window/Form.h"
#include "platform/window/Twips.h"
#include "support/TestSupport.h"

#include <vector>

namespace twips = platform::twips;

namespace {

struct Item {
    QAction* action;
    const char* name;
    QString caption;  // empty for a separator
    bool enabled;
    bool visible;
};

void expectMenu(QMenu* menu, const QString& title, const std::vector<Item>& items) {
    SCOPED_TRACE(menu->objectName().toStdString());
    EXPECT_EQ(menu->title(), title);
    EXPECT_FALSE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(actions[k], item.action) << "in its place";
        EXPECT_EQ(item.action->objectName(), QString::fromUtf8(item.name));
        EXPECT_EQ(item.action->isSeparator(), item.caption.isEmpty());
        if (!item.caption.isEmpty()) {
            EXPECT_EQ(item.action->text(), item.caption);
        }
        EXPECT_EQ(item.action->isVisible(), item.visible);
        // Qt reports a hidden action as disabled; its own state shows once visible.
        if (item.visible) {
            EXPECT_EQ(item.action->isEnabled(), item.enabled);
        }
    }
}

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

class Form2Menus : public TolvendiTest {};

TEST_F(Form2Menus, HiddenBorderlessHolderWithoutTaskbarButton) {
    Form2& f = platform::loaded<Form2>();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(f.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(twips::Left(&f), 120);
    EXPECT_EQ(twips::Top(&f), 120);
    EXPECT_EQ(twips::Width(&f), 90);
    EXPECT_EQ(twips::Height(&f), 90);
    EXPECT_EQ(&platform::instanceOf<Form2>(), &f);
}

TEST_F(Form2Menus, MenusHoldTheirItemsWithCaptionsAndStates) {
    Form2& f = platform::loaded<Form2>();
    expectMenu(f.MenüTask, s("TaskMenü"),
               {{f.MenüShow, "MenüShow", s("Tolvendi anzeigen"), false, true},
                {f.MOpt, "MOpt", s("Optionen"), true, true},
                {f.ttt, "ttt", {}, true, true},
                {f.TaskMenüSysInfo, "TaskMenüSysInfo", s("System Info"), true, true},
                {f.MenüTaskInfo, "MenüTaskInfo", s("Über Tolvendi"), true, true},
                {f.Trenn, "Trenn", {}, true, true},
                {f.MenüEnde, "MenüEnde", s("Beenden"), false, true}});
    expectMenu(f.MenüOptions, s("Optionen"),
               {{f.ShowOptions, "ShowOptions", s("Option&en"), true, true},
                {f.ee, "ee", {}, true, true},
                {f.MenüMini, "MenüMini", s("&Minimieren"), true, true},
                {f.MenüSysInfo, "MenüSysInfo", s("&System Info"), true, true},
                {f.tt, "tt", {}, true, true},
                {f.MenüInfo, "MenüInfo", s("&Über Tolvendi"), true, true}});
    expectMenu(f.SubFiles, s("SubFiles"),
               {{f.File1, "File1", s("#1"), true, false},
                {f.File2, "File2", s("#2"), true, false},
                {f.File3, "File3", s("#3"), true, false},
                {f.File4, "File4", s("#4"), true, false},
                {f.File5, "File5", s("#5"), true, false},
                {f.File6, "File6", s("#6"), true, false},
                {f.No, "No", s("Keine Einträge vorhanden"), false, true}});
    expectMenu(f.NewDir, s("Ordner"),
               {{f.SFile, "SFile", s("Datei &suchen"), true, true},
                {f.NewDirectory, "NewDirectory", s("&Neuer Ordner"), true, true}});
    expectMenu(f.NewFile, s("Dateien"),
               {{f.SearchFile, "SearchFile", s("Datei &suchen"), true, true},
                {f.NewFolder, "NewFolder", s("&Neuer Ordner"), true, true},
                {f.mnuDeleteFile, "mnuDeleteFile", s("Datei &löschen"), true, true},
                {f.dd, "dd", {}, true, true},
                {f.FileProp, "FileProp", s("&Eigenschaften"), true, true}});
    const auto files = f.recentFileItems();
    EXPECT_EQ(files.front(), f.File1);
    EXPECT_EQ(files.back(), f.File6);
}

TEST_F(Form2Menus, UnloadPutsTheDesignStatesBack) {
    Form2& f = platform::loaded<Form2>();
    f.MenüShow->setEnabled(true);
    f.MenüEnde->setEnabled(true);
    f.File3->setText(QStringLiteral("&3 /tmp/a.txt"));
    f.File3->setVisible(true);
    EXPECT_TRUE(f.File3->isEnabled()) << "a recent file, once shown, can be chosen";
    f.No->setVisible(false);
    f.FileProp->setText(QStringLiteral("&Eigenschaften von a.txt"));
    f.FileProp->setEnabled(false);
    f.mnuDeleteFile->setEnabled(false);
    ASSERT_TRUE(f.Unload());
    EXPECT_FALSE(f.MenüShow->isEnabled());
    EXPECT_FALSE(f.MenüEnde->isEnabled());
    EXPECT_EQ(f.File3->text(), QStringLiteral("#3"));
    EXPECT_FALSE(f.File3->isVisible());
    EXPECT_TRUE(f.No->isVisible());
    EXPECT_EQ(f.FileProp->text(), QStringLiteral("&Eigenschaften"));
    EXPECT_TRUE(f.FileProp->isEnabled());
    EXPECT_TRUE(f.mnuDeleteFile->isEnabled());
}
