// Speed of find next and Replace in a 100 MB document.
//
//   FindBench    builds 100 MB of German text with umlauts and CR LF line
//                breaks in the editor (its gap in the middle, as after an
//                edit there), puts a word near the end and measures:
//                find next with case kept (target 0.3 s), without regard to
//                case (0.6 s), and a Replace that replaces the match and
//                finds the next one close by (50 ms).
//
// Runs headless (QT_QPA_PLATFORM=offscreen).

#include "find/Suchen.h"
#include "find/frmFind.h"
#include "platform/window/EventPump.h"
#include "platform/window/MessageBox.h"
#include "platform/editor/RichEdit.h"
#include "platform/desktop/SoundDevice.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray document(qint64 size) {
    static const char* const words[] = {"Der",  "Editor", "lädt", "eine",  "Datei", "mit", "Umlauten",
                                        "über", "Größe",  "und",  "Zeilen", "FOO",   "bar", "Straße"};
    QByteArray out;
    out.reserve(size + 64);
    unsigned k = 1;
    while (out.size() < size) {
        k = k * 1103515245u + 12345u;
        out.append(words[(k >> 16) % std::size(words)]);
        out.append(((k >> 8) % 12) == 0 ? "\r\n" : " ");
    }
    return out;
}

double seconds(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::events::setPace(0);
    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;

    platform::RichEdit editor;
    QByteArray text = document(100LL * 1024 * 1024);
    text.append(" Zielwort hier, noch ein Zielwort und Schluss.\r\n");
    editor.setRawText(text);
    text.clear();
    // An edit in the middle leaves Scintilla's gap there.
    editor.setSelStart(int(editor.Length() / 2));
    editor.setSelText(QStringLiteral("x"));
    SetSearchEditor(&editor);
    std::printf("document: %.1f MB, %lld characters\n", double(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) / 1048576.0,
                static_cast<long long>(editor.Length()));

    SearchDirection = 1;
    bool allMet = true;
    for (const double matchCase : {1.0, 0.0}) {
        SearchText = matchCase ? QStringLiteral("Zielwort") : QStringLiteral("ZIELWORT");
        MatchCase = matchCase;
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            editor.setSelStart(0);
            SearchStartPos = 0;
            SearchWrapped = 0;
            FreshSearch = -1;
            QElapsedTimer t;
            t.start();
            RunSearchDispatch();
            best = std::min(best, seconds(t));
        }
        const bool found = editor.SelText().compare(QStringLiteral("Zielwort")) == 0;
        const double target = matchCase ? 0.3 : 0.6;
        allMet &= found && best <= target;
        std::printf("find next %-22s %.3f s (target %.1f s)%s\n",
                    matchCase ? "case kept:" : "without regard to case:", best, target, found ? "" : " NOT FOUND");
    }

    // Replace: the first target is selected; Replace puts "Ersatz" in its
    // place and finds the second one a few characters on.
    frmFind& dialog = platform::loaded<frmFind>();
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        MatchCase = 1;
        SearchText = QStringLiteral("Zielwort");
        editor.setSelStart(int(editor.Length() - 60));
        FreshSearch = -1;
        SearchWrapped = 0;
        RunSearchDispatch();
        dialog.Text1->setText(QStringLiteral("Zielwort"));
        dialog.TextReplace->setText(QStringLiteral("Ersatzwort"));
        QElapsedTimer t;
        t.start();
        dialog.LabelReplace_Click();
        best = std::min(best, seconds(t));
        if (editor.SelText() != QStringLiteral("Zielwort") || !editor.textOfBytes(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) - 80, editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)).contains(QStringLiteral("Ersatzwort")))
            allMet = false;
        // Put the word back for the next run.
        editor.setSelStart(int(editor.Length() - 60));
        SearchText = QStringLiteral("Ersatzwort");
        FreshSearch = -1;
        RunSearchDispatch();
        editor.setSelText(QStringLiteral("Zielwort"));
    }
    allMet &= best <= 0.05;
    std::printf("replace and find the next: %.1f ms (target 50 ms)\n", best * 1000);
    std::printf("%s\n", allMet ? "all targets met" : "TARGET MISSED");
    return allMet ? 0 : 1;
}
