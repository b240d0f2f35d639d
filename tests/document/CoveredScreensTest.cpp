#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Twips.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QTest>

#include <initializer_list>

namespace twips = platform::twips;
namespace mb = platform::mb;

namespace {

QString newDocumentInfo() {
    return QStringLiteral("Dateiname: Unbenannt") + CR + CR + QStringLiteral("Dateigröße: - -") + CR + CR
           + QStringLiteral("Geändert am: - -");
}

}  // namespace

// Keys pressed between the screens, by keys as a person presses them: on the
// closed screen, where the hidden editor must take none of them, and on a
// page or panel that covers the screen while another screen's command is
// pressed.
class CoveredScreens : public ShownScreenTest {
protected:
    bool panelShown() const { return !s.Drive1->isHidden() || !s.Dir1->isHidden() || !s.File1->isHidden(); }
    bool openPanelUp() const { return !s.File1->isHidden() && !s.Command1->isHidden() && !s.Command2->isHidden(); }

    void expectRaised(QWidget* button) {
        EXPECT_FALSE(button->isHidden()) << button->objectName().toStdString();
        EXPECT_EQ(twips::Left(button), MainScreen::RaisedLeft) << button->objectName().toStdString();
        EXPECT_EQ(twips::Top(button), MainScreen::RaisedTop) << button->objectName().toStdString();
    }
    void expectHome(QWidget* button, double top) {
        EXPECT_EQ(twips::Left(button), MainScreen::SlotLeft) << button->objectName().toStdString();
        EXPECT_EQ(twips::Top(button), top) << button->objectName().toStdString();
    }
    void expectHidden(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets)
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    }

    // The open panel alone, its header raised, nothing of another screen.
    void expectOpenPanel() {
        ASSERT_TRUE(openPanelUp());
        expectRaised(s.LabelOpen);
        expectHidden({s.Text2, s.text1, s.Hilfe, s.Command3, s.Command4, s.LabelSave, s.LabelNew, s.FInfo});
        EXPECT_EQ(focusIn(&s), s.Dateiname);
    }

    // The editor view of the document `title` names, with `button` raised.
    void expectEditorView(const QString& title, QWidget* button) {
        EXPECT_EQ(s.windowTitle(), title);
        EXPECT_FALSE(panelShown());
        EXPECT_FALSE(s.Text2->isHidden());
        expectRaised(button);
        expectHome(s.LabelSave, s.ScaleHeight() - 1550);
        expectHidden({s.text1, s.Hilfe, s.Command1, s.Command2, s.Command3, s.Command4, s.PicOkCancel});
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelSave, s.LabelClose, s.LabelPrint, s.FInfo})
            EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_EQ(s.SavePanelShown, 0);
        EXPECT_EQ(focusIn(&s), s.Text2);
    }

    void expectClosedScreen() {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
        EXPECT_FALSE(panelShown());
        expectHidden({s.Text2, s.text1, s.Hilfe, s.FInfo, s.Command1, s.Command2, s.LabelSave, s.LabelClose});
        for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3})
            EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
        expectHome(s.LabelOpen, s.ScaleHeight() - 2950);
        expectHome(s.Label3, s.ScaleHeight() - 1550);
    }

    QString loaded(const QString& name, const QByteArray& bytes) {
        const QString path = scratchFile(name);
        writeFile(path, bytes);
        openByKeys(path);
        return path;
    }
};

TEST_F(CoveredScreens, KeysOnTheClosedScreenReachNoHiddenEditor) {
    const QString path = loaded(QStringLiteral("d.txt"), "abc");
    alt(Qt::Key_C);
    ASSERT_TRUE(s.Text2->isHidden());
    // The keys are the window's now, where only its key table acts.
    EXPECT_EQ(focusIn(&s), &s);
    type(QStringLiteral("geheim"));
    EXPECT_TRUE(s.Text2->isEmpty());
    EXPECT_TRUE(s.TextIsUnmodified());

    alt(Qt::Key_N);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - Unbenannt"));
    EXPECT_EQ(focusIn(&s), s.Text2);
    type(QStringLiteral("x"));
    EXPECT_EQ(s.Text2->rawText(), QByteArray("x"));
    boxes.answer(mb::No);
    alt(Qt::Key_C);
    type(QStringLiteral("geheim"));
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(readFile(path), QByteArray("abc"));
}

// Was thrown away: the open panel's cancel went to the closed screen when
// no file had been loaded since the last close.
TEST_F(CoveredScreens, OpenPanelCancelGivesANewDocumentBack) {
    alt(Qt::Key_N);
    type(QStringLiteral("Wichtiger Text"));
    // Alt+O waits while the new command does: the save-as panel's Esc
    // drops it.
    alt(Qt::Key_A);
    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    boxes.answer(mb::No);
    alt(Qt::Key_O);
    ASSERT_EQ(boxes.shown().size(), 1u);
    expectOpenPanel();

    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    expectEditorView(QStringLiteral("Tolvendi - Unbenannt"), s.LabelNew);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("Wichtiger Text"));
    EXPECT_FALSE(s.TextIsUnmodified());
    EXPECT_EQ(s.FInfo->text(), newDocumentInfo());
    EXPECT_TRUE(s.LabelOpen->isHidden());
    expectHome(s.LabelOpen, s.ScaleHeight() - 2950);
    EXPECT_EQ(s.DocumentIsNew, 1);
    EXPECT_EQ(s.documentState().CreatedByNew, 1);
    EXPECT_EQ(s.OpenPanelShown, 0);

    // Still the changed new document: the close asks about it by the name
    // the question gives every untitled document.
    boxes.clear();
    boxes.answer(mb::Cancel);
    alt(Qt::Key_C);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, question(QStringLiteral("Unbennant")));
    EXPECT_EQ(s.Text2->rawText(), QByteArray("Wichtiger Text"));
    boxes.answer(mb::No);
    alt(Qt::Key_C);
}

// A new or open command pressed while the help page or the save-as panel is
// up takes that away as its own Cancel does, then runs on its own screen.
TEST_F(CoveredScreens, HelpPageGoesBeforeNewAndOpen) {
    writeFile(scratchFile(QStringLiteral("b.txt")), "zwei");
    QTest::keyClick(focusIn(&s), Qt::Key_F1);
    ASSERT_FALSE(s.text1->isHidden());
    alt(Qt::Key_O);
    expectOpenPanel();
    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    expectClosedScreen();

    QTest::keyClick(focusIn(&s), Qt::Key_F1);
    ASSERT_FALSE(s.text1->isHidden());
    alt(Qt::Key_N);
    expectEditorView(QStringLiteral("Tolvendi - Unbenannt"), s.LabelNew);
    EXPECT_EQ(s.FInfo->text(), newDocumentInfo());
    EXPECT_TRUE(s.LabelOpen->isHidden());
    EXPECT_TRUE(s.Label3->isHidden());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(CoveredScreens, SavePanelGoesBeforeNew) {
    const QString path = loaded(QStringLiteral("a.txt"), "eins");
    type(QStringLiteral("x"));
    alt(Qt::Key_A);
    ASSERT_FALSE(s.Command3->isHidden());
    boxes.answer(mb::No);
    alt(Qt::Key_N);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, question(path));
    expectEditorView(QStringLiteral("Tolvendi - Unbenannt"), s.LabelNew);
    EXPECT_TRUE(s.Text2->isEmpty());
    EXPECT_EQ(s.FInfo->text(), newDocumentInfo());
    EXPECT_TRUE(s.LabelOpen->isHidden());
    EXPECT_EQ(readFile(path), QByteArray("eins"));
}

TEST_F(CoveredScreens, SavePanelGoesBeforeOpen) {
    const QString path = loaded(QStringLiteral("a.txt"), "eins");
    const QString info = s.FInfo->text();
    ASSERT_TRUE(info.contains(QStringLiteral("a.txt")));
    alt(Qt::Key_A);
    ASSERT_FALSE(s.Command3->isHidden());
    alt(Qt::Key_O);
    EXPECT_TRUE(boxes.shown().empty());
    expectOpenPanel();

    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    expectEditorView(QStringLiteral("Tolvendi - ") + path, s.LabelOpen);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("eins"));
    EXPECT_TRUE(s.TextIsUnmodified());
    EXPECT_EQ(s.FInfo->text(), info);
}
