#pragma once

#include <QString>

namespace platform {
class RichEdit;
}

// The search module: the state of the find commands, shared by the main
// window's F3 key and the find dialog, and the two find routines.
//
// Positions are those of the editor's text as the code sees it (CR LF line
// breaks, UTF-16 units). The routines search the editor's buffer in place:
// no copy of the text is made, and without regard to case each character is
// upper-cased as it is compared (platform::upperCase: per unit, "ß" stays).

extern QString SearchText;
// 1 when upper and lower case must match, else 0.
extern double MatchCase;
extern QString ReplaceText;
// 1.0 searches downwards, any other value upwards.
extern double SearchDirection;
extern double LastSearchCaret;
// -1 while the next search is the first since the dialog opened or its search
// text was edited; 0 after every completed search.
extern double FreshSearch;
// Where the current search cycle began; 0: at the top (no wrap-around).
extern double SearchStartPos;
// 0 in the first pass of a cycle, -1 after the user agreed to go on from the top.
extern short SearchWrapped;
extern short FindNextCount;

// The editor the routines search; the main window registers its own.
void SetSearchEditor(platform::RichEdit* editor);
platform::RichEdit* SearchEditor();

// The ordinary search from the caret; offers to go on from the top when a
// downward search runs off the end of a cycle that did not begin at the top.
void FindFromCaret();
// The search after the wrap-around: only matches at or before SearchStartPos count.
void FindAfterWrap();
// SearchWrapped 0 runs FindFromCaret, -1 runs FindAfterWrap, anything else nothing.
void RunSearchDispatch();
// Adds one, stopping at the largest value rather than overflowing.
void CountFindNext();
// Keeps the cycle's start on the same place of the text after the text from
// `position` on changed length by `delta` (a replacement).
void ShiftSearchStart(qint64 position, qint64 delta);

// The not-found message: the search text in quotes, cut to 200 characters.
QString NotFoundText(const QString& searchText);

namespace search {

// The first offset >= `from` and <= `last` at which the editor's text
// continues with `pattern`, or -1.
qint64 findDown(const platform::RichEdit& editor, const QString& pattern, bool matchCase, qint64 from,
                qint64 last);
// The nearest offset <= `firstCandidate` at which the text continues with
// `pattern`, or -1.
qint64 findUp(const platform::RichEdit& editor, const QString& pattern, bool matchCase, qint64 firstCandidate);

}  // namespace search
