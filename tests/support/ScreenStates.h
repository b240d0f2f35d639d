#pragma once

#include "document/DocumentState.h"
#include "platform/files/FileLists.h"
#include "platform/settings/SettingsStore.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"

#include <QTest>

#include <optional>

// The save-changes question the boxes ask about a document of this name.
QString question(const QString& name);

// The screens of the main window, each reached from the present one through
// the commands a person clicks. Animations must be off (resetDocument), so
// that every command has ended when the click returns; a changed document is
// marked unchanged first, so that closing it asks nothing.
namespace screens {
void closedScreen(MainScreen& s);
void editorView(MainScreen& s);
void openPanel(MainScreen& s);
void savePanel(MainScreen& s);
void helpPage(MainScreen& s);
}  // namespace screens

// A test of the main window: a sound event given a file of its own in the
// scratch folder plays as what `sound` returns.
class ScreenTest : public TolvendiTest {
protected:
    QString sound(const QString& word);
};

// Puts the shared main window back to an empty, unchanged document with no
// waiting command, animations and the idle drawing off, and the file panel's
// folder at `folder`: the starting point of every document-command test.
inline void resetDocument(MainScreen& s, const QString& folder) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("0"));
    s.Timer9->setEnabled(false);
    s.Timer10->setEnabled(false);
    s.Text2->clear();
    s.Text2->setEnabled(true);
    s.Text2->setFileName({});
    s.Text2->setFormat({});
    s.SetUnmodifiedText();
    MainScreen::DocumentState& d = s.documentState();
    MainScreen::DocumentState::OpenCount = 0;
    d.LoadCount = 0;
    d.CommandLine.clear();
    d.CommandLineLoad = 0;
    d.OpenFailed = 0;
    s.DocumentFromFile = 0;
    s.DocumentIsNew = 0;
    d.CreatedByNew = 0;
    d.NewCount = 0;
    s.OpenPanelShown = 0;
    s.SavePanelShown = 0;
    s.HiddenInTray = 0;
    d.SaveAsPath.clear();
    d.CurrentFilePath.clear();
    s.PendingExit = s.PendingOpen = s.PendingNew = s.PendingClose = 0;
    s.setWindowTitle(QStringLiteral("Tolvendi"));
    s.Endungen->setEditText(DefaultFileTypeFilter);
    s.Dir1->setPath(folder);
}

// The main window shown and active with an empty document, driven as a
// person drives it: keys go to the focused control.
class ShownScreenTest : public ScreenTest {
protected:
    MainScreen& s = platform::loaded<MainScreen>();

    ShownScreenTest() {
        resetDocument(s, scratch());
        s.show();
        s.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&s, WaitMs));
    }
    ~ShownScreenTest() override {
        if (!s.Text2->isHidden())
            s.LabelClose_Click();
    }

    static QWidget* focusIn(QWidget* window) {
        QWidget* w = window->focusWidget();
        return w ? w : window;
    }
    void type(QWidget* window, const QString& text) { QTest::keyClicks(focusIn(window), text); }
    void type(const QString& text) { type(&s, text); }
    void alt(QWidget* window, Qt::Key key, Qt::KeyboardModifiers more = {}) {
        QTest::keyClick(focusIn(window), key, Qt::AltModifier | more);
    }
    void alt(Qt::Key key, Qt::KeyboardModifiers more = {}) { alt(&s, key, more); }

    // A click (press and release) on whatever the window shows at `local`
    // of `control` (its middle when not given): what a person hits there.
    void clickOver(QWidget* control, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> local = {}) {
        pressAndRelease(control, button, local, false);
    }

    // A left click on the middle of a button that ends the program, which
    // throws ProgramEnded here. Qt's libraries are built without exception
    // support: a throw through their event delivery skips its clean-up and
    // leaves the events it made behind. The button (which has no event filter
    // of its own) gets its release inside a catch, and the end is thrown on
    // once Qt is out of the way.
    void clickEnding(QWidget* button) { pressAndRelease(button, Qt::LeftButton, {}, true); }

    // Loads a file through the open panel by keys alone.
    void openByKeys(const QString& path) {
        alt(Qt::Key_O);
        ASSERT_EQ(focusIn(&s), s.Dateiname);
        s.Dateiname->clear();
        type(path);
        alt(Qt::Key_K);
        ASSERT_EQ(s.Text2->FileName(), path);
        ASSERT_EQ(focusIn(&s), s.Text2);
    }

private:
    void pressAndRelease(QWidget* control, Qt::MouseButton button, std::optional<QPoint> local, bool ends);
};
