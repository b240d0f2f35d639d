#include "platform/window/FolderChooser.h"

#include "platform/files/FileLists.h"
#include "platform/files/NativePath.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the user does in the shown chooser.
using Act = std::function<void(QDialog&)>;

platform::DirListBox* folderList(QDialog& chooser) { return chooser.findChild<platform::DirListBox*>(); }

QModelIndex rowNamed(QDialog& chooser, const QString& name) {
    const QAbstractItemModel* rows = folderList(chooser)->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        if (index.data().toString().trimmed() == name)
            return index;
    }
    return {};
}

QPoint centreOfRow(QDialog& chooser, const QString& name) {
    platform::DirListBox* list = folderList(chooser);
    const QModelIndex index = rowNamed(chooser, name);
    EXPECT_TRUE(index.isValid()) << "no row " << name.toStdString();
    list->scrollTo(index);
    return list->visualRect(index).center();
}

Act click(const QString& row) {
    return [row](QDialog& chooser) {
        QTest::mouseClick(folderList(chooser)->viewport(), Qt::LeftButton, {}, centreOfRow(chooser, row));
    };
}

Act doubleClick(const QString& row) {
    return [row](QDialog& chooser) {
        const QPoint at = centreOfRow(chooser, row);
        QWidget* viewport = folderList(chooser)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    };
}

Act type(const QString& text) {
    return [text](QDialog& chooser) {
        auto* box = chooser.findChild<QLineEdit*>();
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, text);
    };
}

Act press(const QString& caption) {
    return [caption](QDialog& chooser) {
        for (QAbstractButton* button : chooser.findChildren<QAbstractButton*>())
            if (button->text() == caption)
                return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no button " << caption.toStdString();
    };
}

}  // namespace

// The chooser starts in the working folder, "Ablage" here, which holds the
// folders "klang" and "andere"; the home folder "heim" holds "klang" too.
class FolderChooserTest : public TolvendiTest {
protected:
    FolderChooserTest() : oldFolder(QDir::currentPath()) {
        QDir(scratch()).mkpath(QStringLiteral("Ablage/klang"));
        QDir(scratch()).mkpath(QStringLiteral("Ablage/andere"));
        QDir(scratch()).mkpath(QStringLiteral("heim/klang"));
        homeWasSet = qEnvironmentVariableIsSet("HOME");
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(scratchFile(QStringLiteral("heim"))));
        QDir::setCurrent(scratchFile(QStringLiteral("Ablage")));
        shown = platform::currentFolder();
        home = platform::homeFolder();
    }
    ~FolderChooserTest() override {
        QDir::setCurrent(oldFolder);
        if (homeWasSet)
            qputenv("HOME", oldHome);
        else
            qunsetenv("HOME");
    }

    // The folder the chooser gives after the user's acts; a chooser the
    // acts left open is cancelled.
    QString chosenAfter(const std::vector<Act>& acts) {
        QTimer::singleShot(0, [&acts] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!chooser) {
                ADD_FAILURE() << "no chooser shown";
                return;
            }
            EXPECT_TRUE(QTest::qWaitForWindowExposed(chooser));
            for (const Act& act : acts)
                if (chooser->isVisible())
                    act(*chooser);
            if (chooser->isVisible())
                chooser->reject();
        });
        return platform::ChooseFolder(nullptr, QStringLiteral("Bitte geben Sie den Ordner an:"));
    }

    QString oldFolder;
    bool homeWasSet = false;
    QByteArray oldHome;
    QString shown;
    QString home;
};

// As in Qt's folder dialog: OK takes the folder highlighted in the list, or
// the name typed after it, "~" standing for the home folder and a relative
// name lying in the folder shown.
TEST_F(FolderChooserTest, OkTakesTheFolderHighlightedOrTyped) {
    const QString parent = shown.left(shown.lastIndexOf(u'/'));
    const struct {
        const char* what;
        std::vector<Act> acts;
        QString chosen;
    } cases[] = {
        {"nothing done", {press("OK")}, shown},
        {"one click on a folder", {click("klang"), press("OK")}, shown + "/klang"},
        {"one click on a folder, then another", {click("klang"), click("andere"), press("OK")}, shown + "/andere"},
        {"one click on the folder above", {click(parent.mid(parent.lastIndexOf(u'/') + 1)), press("OK")}, parent},
        {"a double click opening a folder", {doubleClick("klang"), press("OK")}, shown + "/klang"},
        {"a click, then a folder typed", {click("andere"), type("/"), press("OK")}, "/"},
        {"~/klang typed", {type("~/klang"), press("OK")}, home + "/klang"},
        {"~ typed", {type("~"), press("OK")}, home},
        {"a name typed", {type("klang"), press("OK")}, shown + "/klang"},
        {"the box emptied", {type(""), press("OK")}, shown},
        {"~/klang typed, then Enter", {type("~/klang"), [](QDialog& chooser) {
             QTest::keyClick(chooser.findChild<QLineEdit*>(), Qt::Key_Return);
         }}, home + "/klang"},
        {"a click, then Abbrechen", {click("klang"), press("Abbrechen")}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenAfter(c.acts).toStdString(), c.chosen.toStdString()) << c.what;
}
