#include "FindFixture.h"

#include "find/frmFind.h"
#include "platform/window/MessageBox.h"

#include <QTimer>

using platform::mb::No;
using platform::mb::Yes;

namespace {
const QString WrapQuestion = QStringLiteral("Soll die Suche am Anfang des Textes fortgesetzt werden?");
}

class SearchModule : public FindFixture {
protected:
    // Presses F3 n times; the selection start after each, or -1 when a
    // not-found message came up.
    std::vector<int> pressF3(int n) {
        std::vector<int> at;
        for (int i = 0; i < n; ++i) {
            const size_t before = boxes.shown().size();
            screen.FindNext();
            bool notFound = false;
            for (size_t k = before; k < boxes.shown().size(); ++k)
                notFound |= boxes.shown()[k].prompt.endsWith(QStringLiteral("wurde nicht gefunden."));
            at.push_back(notFound ? -1 : editor.SelStart());
        }
        return at;
    }
};

TEST_F(SearchModule, FindsOneMatchAfterAnotherDownwardsAndUpwards) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        QString search;
        double direction;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"overlapping matches", "aaaa", 0, "aa", 1, {0, 1, 2, -1}},
        {"a match at the caret counts", "xab ab", 1, "ab", 1, {1, 4}},
        {"upwards, nearest first", "ab ab ab", 8, "ab", 0, {6, 3, 0, -1}},
        {"upwards from just after a match start", "xab", 2, "ab", 0, {1, -1}},
        {"upwards at the top", "ab", 0, "ab", 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        setText(c.text, c.caret);
        SearchText = c.search;
        SearchDirection = c.direction;
        FindNextCount = 0;
        SearchWrapped = 0;
        LastSearchCaret = -1;
        EXPECT_EQ(pressF3(int(c.expected.size())), c.expected);
        EXPECT_EQ(editor.SelLength(), c.expected.back() >= 0 ? c.search.size() : editor.SelLength());
        // No wrap question when the cycle began at the top or goes upwards.
        EXPECT_FALSE(boxes.prompts().contains(WrapQuestion));
    }
}

TEST_F(SearchModule, NotFoundMessageSoundAndCut) {
    setText(QStringLiteral("nichts"), 0);
    SearchText = QStringLiteral("etwas");
    pressF3(1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("\"etwas\" wurde nicht gefunden."));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::OKOnly | platform::mb::Information);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Tolvendi V1.42"));
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Suchen fehler")});
    EXPECT_EQ(FindNextCount, 0);

    const QString exact(200, QLatin1Char('x'));
    EXPECT_EQ(NotFoundText(exact), "\"" + exact + "\" wurde nicht gefunden.");
    EXPECT_EQ(NotFoundText(exact + "y"), "\"" + exact + "...\" wurde nicht gefunden.");
}

TEST_F(SearchModule, WrapQuestionAndBothAnswers) {
    // "foo" at 0 and 6; the cycle begins at the caret 3.
    setText(QStringLiteral("foo x foo y"), 3);
    SearchText = QStringLiteral("foo");
    boxes.answer(No);
    EXPECT_EQ(pressF3(2), (std::vector<int>{6, -1}));
    EXPECT_EQ(boxes.prompts(), (QStringList{WrapQuestion, "\"foo\" wurde nicht gefunden."}));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::YesNo | platform::mb::Question);
    EXPECT_EQ(SearchWrapped, 0);

    boxes.clear();
    editor.setSelStart(3);
    boxes.answer(Yes);
    // Yes goes on from the top; the match at 6 lies beyond the start 3.
    EXPECT_EQ(pressF3(3), (std::vector<int>{6, 0, -1}));
    EXPECT_EQ(boxes.prompts(), (QStringList{WrapQuestion, "\"foo\" wurde nicht gefunden."}));
    EXPECT_EQ(SearchWrapped, 0);
}

TEST_F(SearchModule, AMatchAtTheCycleStartCountsAfterTheWrap) {
    setText(QStringLiteral("foo x foo"), 6);
    SearchText = QStringLiteral("foo");
    boxes.answer(Yes);
    EXPECT_EQ(pressF3(4), (std::vector<int>{6, 0, 6, -1}));
}

TEST_F(SearchModule, TheTopIsSearchedAfterTheWrapWhereverTheLastSearchLeftTheCaret) {
    setText(QStringLiteral("foo x"), 0);
    SearchText = QStringLiteral("foo");
    LastSearchCaret = -1;
    EXPECT_EQ(pressF3(2), (std::vector<int>{0, -1}));  // cycle from the top: no question
    editor.setSelStart(3);
    boxes.answer(Yes);
    // The caret was left at 0 by the last search; the search from the top
    // still includes offset 0.
    EXPECT_EQ(pressF3(1), (std::vector<int>{0}));
    EXPECT_EQ(SearchWrapped, -1);
}

TEST_F(SearchModule, AWrapThatFoundNothingEndsTheCycle) {
    // The only match lies after the cycle's start 1; after Yes nothing
    // lies between the top and the start.
    setText(QStringLiteral("xy foo"), 1);
    SearchText = QStringLiteral("foo");
    boxes.answer(Yes);
    EXPECT_EQ(pressF3(2), (std::vector<int>{3, -1}));
    EXPECT_EQ(SearchWrapped, 0);
    EXPECT_EQ(FindNextCount, 0);
    // The next F3 begins afresh at the caret and finds the match below it.
    boxes.clear();
    EXPECT_EQ(pressF3(1), (std::vector<int>{3}));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SearchModule, CaseRuleUpperCasesPerCharacter) {
    struct Case {
        QString text;
        QString search;
        double matchCase;
        int expected;
    };
    const Case cases[] = {
        {"xx ABC", "abc", 0, 3},       {"xx ABC", "abc", 1, -1},     {"xx ABC", "ABC", 1, 3},
        {"die Straße", "STRAßE", 0, 4}, {"die Straße", "STRASSE", 0, -1}, {"Ärger über", "ÜBER", 0, 6},
        {"Ärger über", "Über", 1, -1},  {"xı", "I", 0, 1},             {"x😀y😀Z", "😀z", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.search.toStdString());
        setText(c.text, 0);
        SearchText = c.search;
        MatchCase = c.matchCase;
        FindNextCount = 0;
        SearchWrapped = 0;
        boxes.clear();
        EXPECT_EQ(pressF3(1), std::vector<int>{c.expected});
        if (c.expected >= 0) {
            EXPECT_EQ(editor.SelText(), c.text.mid(c.expected, c.search.size()));
        }
    }
}

TEST_F(SearchModule, PositionsAreThoseOfTheCrLfTextAfterLinesOfUmlauts) {
    const QString text = QStringLiteral("äöü\r\nÄÖÜ ß\r\n\r\nüber foo\r\nfoo");
    const int first = int(text.indexOf(QStringLiteral("foo")));
    const int second = int(text.lastIndexOf(QStringLiteral("foo")));
    for (const double matchCase : {1.0, 0.0}) {
        SCOPED_TRACE(matchCase);
        for (const auto& lineEnd : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
            editor.setRawText(text.toUtf8().replace("\r\n", lineEnd));
            ASSERT_EQ(editor.Text(), text);
            editor.setSelStart(0);
            SearchText = matchCase ? QStringLiteral("foo") : QStringLiteral("FOO");
            MatchCase = matchCase;
            SearchDirection = 1;
            FindNextCount = 0;
            SearchWrapped = 0;
            EXPECT_EQ(pressF3(2), (std::vector<int>{first, second}));
            SearchDirection = 0;
            EXPECT_EQ(pressF3(1), std::vector<int>{first});
            // A search text across a line break.
            SearchText = matchCase ? QStringLiteral("ß\r\n\r\nü") : QStringLiteral("ß\r\n\r\nÜ");
            SearchDirection = 1;
            editor.setSelStart(0);
            EXPECT_EQ(pressF3(1), std::vector<int>{int(text.indexOf(QStringLiteral("ß")))});
            EXPECT_EQ(editor.SelText(), QStringLiteral("ß\r\n\r\nü"));
        }
    }
}

// The search reads the editor's bytes as the two stretches around its gap,
// which stands where the last edit left it: a match just before it, just
// after it, across it and at either end of the text must all be found.
TEST_F(SearchModule, MatchesAtAndAcrossTheEditorsGapAreFound) {
    struct Case {
        const char* name;
        QByteArray bytes;  // UTF-8 as the buffer holds it
        qint64 gap;        // bytes before the gap
        QString search;
        bool matchCase;
        qint64 expected;  // in the CR LF text
    };
    const Case cases[] = {
        {"a typed letter ends at the gap", "eins Qzwei\r\n", 6, "Q", true, 5},
        {"a match starts at the gap", "eins Qzwei\r\n", 5, "Q", true, 5},
        {"a match crosses the gap", "eins Qzwei\r\n", 6, "s Qz", true, 3},
        {"the text's last bytes, all after the gap", "eins Qzwei\r\n", 6, "ei\r\n", true, 8},
        {"the text's last byte, all before the gap", "eins zweiQ", 10, "Q", true, 9},
        {"the text's first byte, all after the gap", "Qeins", 0, "Q", true, 0},
        {"umlauts across the gap, case folded", "Gr\xc3\xbc\xc3\x9f" "e", 4, "\u00dc\u00dfE", false, 2},
        {"a line break split by the gap", "eins\r\nzwei", 5, "s\r\nz", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A byte deleted leaves the gap where it was.
        editor.setRawText(c.bytes.left(c.gap) + 'X' + c.bytes.mid(c.gap));
        editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(c.gap), 1L);
        ASSERT_EQ(editor.rawText(), c.bytes);
        ASSERT_EQ(qint64(editor.stretches().before.size()), c.gap);

        const QString& search = c.search;
        EXPECT_EQ(search::findDown(editor, search, c.matchCase, 0, editor.Length()), c.expected);
        EXPECT_EQ(search::findDown(editor, search, c.matchCase, c.expected, c.expected), c.expected);
        EXPECT_EQ(search::findDown(editor, search, c.matchCase, c.expected + 1, editor.Length()), -1);
        EXPECT_EQ(search::findUp(editor, search, c.matchCase, editor.Length()), c.expected);
        EXPECT_EQ(search::findUp(editor, search, c.matchCase, c.expected - 1), -1);
    }
}

TEST_F(SearchModule, FindNextCountStopsAtItsLargestValue) {
    FindNextCount = 32767;
    CountFindNext();
    EXPECT_EQ(FindNextCount, 32767);
}

TEST_F(SearchModule, F3WithoutSearchTextOpensTheDialogAndWithAnEmptyEditorOnlyPlaysOffline) {
    screen.FindNext();
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Button offline")});
    EXPECT_EQ(FindNextCount, 1);
    EXPECT_FALSE(platform::instanceOf<frmFind>().isLoaded());

    sounds.clear();
    setText(QStringLiteral("Text"), 0);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        frmFind& dialog = platform::instanceOf<frmFind>();
        shown = dialog.isVisible() && dialog.isModal();
        dialog.LabelCancel_Click();
    });
    screen.FindNext();
    EXPECT_TRUE(shown);
    EXPECT_EQ(soundWords(), (QStringList{QStringLiteral("Suchen"), QStringLiteral("Abbrechen")}));
    EXPECT_FALSE(platform::instanceOf<frmFind>().isVisible());
}
