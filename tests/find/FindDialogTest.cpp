#include "FindFixture.h"

#include "find/frmFind.h"
#include "platform/window/Keys.h"

#include <QTimer>

namespace keys = platform::keys;

class FindDialog : public FindFixture {
protected:
    // Opens the dialog through the find button, runs `inside` while it is
    // shown, then closes it with Cancel.
    void open(const std::function<void(frmFind&)>& inside) {
        QTimer::singleShot(0, [&] {
            frmFind& d = platform::instanceOf<frmFind>();
            inside(d);
            if (d.isVisible())
                d.LabelCancel_Click();
        });
        screen.LabelSearch_Click();
    }
    void key(frmFind& d, int code, int shift = 0) { d.Form_KeyDown(code, shift); }
};

TEST_F(FindDialog, OpeningFillsTheBoxesFromSelectionOrState) {
    SearchText = QStringLiteral("alt");
    ReplaceText = QStringLiteral("neu");
    MatchCase = 1;
    SearchDirection = 0;
    setText(QStringLiteral("ein Wort hier"), 4);
    editor.setSelLength(4);
    open([&](frmFind& d) {
        EXPECT_EQ(d.Text1->text(), QStringLiteral("Wort"));
        EXPECT_EQ(d.TextReplace->text(), QStringLiteral("neu"));
        EXPECT_EQ(d.chkCase->Value(), 1);
        EXPECT_TRUE(d.optDirection[0]->isChecked());
        EXPECT_EQ(FreshSearch, -1);
        EXPECT_EQ(SearchStartPos, 4);
        EXPECT_EQ(d.Text1, d.focusWidget());
    });
    // Cancel stores the typed text even though it was never searched for.
    EXPECT_EQ(SearchText, QStringLiteral("Wort"));

    editor.setSelStart(0);
    open([&](frmFind& d) { EXPECT_EQ(d.Text1->text(), QStringLiteral("Wort")); });
    EXPECT_EQ(soundWords(), (QStringList{"Suchen", "Abbrechen", "Suchen", "Abbrechen"}));
}

TEST_F(FindDialog, EmptyEditorOnlyPlaysOffline) {
    screen.LabelSearch_Click();
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Button offline")});
    EXPECT_FALSE(platform::instanceOf<frmFind>().isLoaded());
}

TEST_F(FindDialog, OkFindsAndAnEmptySearchBoxIsOffline) {
    setText(QStringLiteral("ab ab"), 0);
    open([&](frmFind& d) {
        d.Text1->clear();
        d.LabelOK_Click();
        d.LabelReplace_Click();
        EXPECT_EQ(FindNextCount, 0);
        d.Text1->setText(QStringLiteral("ab"));
        d.LabelOK_Click();
        EXPECT_EQ(editor.SelStart(), 0);
        d.LabelOK_Click();
        EXPECT_EQ(editor.SelStart(), 3);
        EXPECT_EQ(FindNextCount, 2);
    });
    EXPECT_EQ(soundWords(),
              (QStringList{"Suchen", "Button offline", "Button offline", "OK", "OK", "Abbrechen"}));
    // The first F3 after OK continues the dialog's cycle: not found, no new start.
    screen.FindNext();
    EXPECT_EQ(boxes.prompts(), QStringList{"\"ab\" wurde nicht gefunden."});
}

TEST_F(FindDialog, ReplaceThreeTimesInARowAndTheCaseRule) {
    MatchCase = 0;
    setText(QStringLiteral("AB ab Ab"), 0);
    open([&](frmFind& d) {
        d.Text1->setText(QStringLiteral("ab"));
        d.TextReplace->setText(QStringLiteral("xyz"));
        d.LabelOK_Click();  // selects AB: case ignored
        for (int i = 0; i < 3; ++i)
            d.LabelReplace_Click();
    });
    EXPECT_EQ(editor.Text(), QStringLiteral("xyz xyz xyz"));
    EXPECT_EQ(boxes.prompts(), QStringList{"\"ab\" wurde nicht gefunden."});

    // With case kept, a selection that differs by case is not replaced; the
    // next match is found instead. An empty replacement deletes.
    boxes.clear();
    setText(QStringLiteral("AB ab"), 0);
    editor.setSelLength(2);
    open([&](frmFind& d) {
        d.chkCase->setValue(1);
        d.Text1->setText(QStringLiteral("ab"));
        d.TextReplace->clear();
        d.LabelReplace_Click();
        EXPECT_EQ(editor.Text(), QStringLiteral("AB ab"));
        EXPECT_EQ(editor.SelStart(), 3);
        d.LabelReplace_Click();
        EXPECT_EQ(editor.Text(), QStringLiteral("AB "));
    });
}

TEST_F(FindDialog, ReplaceAfterTheWrapKeepsTheCycleStartOnItsPlace) {
    // "ab" at 0 and 3; the cycle begins inside the second one, at 4.
    setText(QStringLiteral("ab ab"), 4);
    boxes.answer(platform::mb::Yes);
    open([&](frmFind& d) {
        d.Text1->setText(QStringLiteral("ab"));
        d.TextReplace->setText(QStringLiteral("wxyz"));
        d.LabelOK_Click();  // nothing below 4: Yes goes on from the top
        EXPECT_EQ(editor.SelStart(), 0);
        EXPECT_EQ(SearchWrapped, -1);
        // The replacement is two characters longer; the match left at 5
        // still lies before the cycle's start, now 6.
        d.LabelReplace_Click();
        EXPECT_EQ(editor.Text(), QStringLiteral("wxyz ab"));
        EXPECT_EQ(editor.SelStart(), 5);
        EXPECT_EQ(SearchStartPos, 6);
    });
    EXPECT_EQ(boxes.prompts().size(), 1);  // only the wrap question
}

TEST_F(FindDialog, KeysAndEditsWriteTheSearchState) {
    setText(QStringLiteral("ab ab"), 0);
    open([&](frmFind& d) {
        d.Text1->setText(QStringLiteral("ab"));
        d.Text1_GotFocus();
        key(d, keys::Return);
        EXPECT_EQ(editor.SelStart(), 0);
        d.TextReplace_GotFocus();
        EXPECT_EQ(d.FindBoxFocused, 0);
        d.TextReplace->setText(QStringLiteral("X"));
        EXPECT_EQ(ReplaceText, QStringLiteral("X"));
        key(d, keys::Return);  // Replace
        EXPECT_EQ(editor.Text(), QStringLiteral("X ab"));
        d.TextReplace_LostFocus();
        key(d, keys::Return);  // on no box: nothing
        EXPECT_EQ(editor.Text(), QStringLiteral("X ab"));
        key(d, 'E', keys::AltMask);
        EXPECT_EQ(editor.Text(), QStringLiteral("X X"));
        key(d, 'A', keys::AltMask | keys::ShiftMask);  // not Alt alone
        EXPECT_TRUE(d.isVisible());
        d.optDirection[0]->setChecked(true);
        EXPECT_EQ(SearchDirection, 0);
        SearchWrapped = -1;
        d.TextReplace->setText(QStringLiteral("Y"));
        EXPECT_EQ(SearchWrapped, 0);
        key(d, keys::Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(SearchDirection, 0);
    SearchDirection = 1;
}

TEST_F(FindDialog, AltAAndAltKCloseAndFind) {
    setText(QStringLiteral("ab"), 0);
    open([&](frmFind& d) {
        d.Text1->setText(QStringLiteral("ab"));
        key(d, 'K', keys::AltMask);
        EXPECT_EQ(editor.SelLength(), 2);
        key(d, 'A', keys::AltMask);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_FALSE(platform::instanceOf<frmFind>().isLoaded());
}
