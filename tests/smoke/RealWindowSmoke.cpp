// Starts the real program on the display it is given (a virtual X server in
// the test run) and drives it as a person would, through mouse clicks on the
// controls and key presses with their real modifiers: opens a Windows-1252
// file with CR LF line ends through the open panel, types, saves with Alt+S
// and compares the file's bytes; starts a new document, types, saves it
// through the save-as panel by keys; finds a word with Alt+F; opens a file
// of one 1 MB line, types at its end, deletes the typed keys, saves and
// compares the bytes; ends the program with BEENDEN. Each step waits at most a few seconds for what the
// person would see; the first step that fails ends the run with status 1.
// The program's own end (status 0) is the last check.
//   RealWindowSmoke <folder>   the folder holds the files and is the working folder

#include "find/Suchen.h"
#include "find/frmFind.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "shell/Main.h"
#include "shell/MainScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

namespace {

struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

std::deque<Step> steps;
QElapsedTimer stepClock;
constexpr qint64 StepTimeoutMs = 20000;

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "SMOKE FAILED: %s\n", qPrintable(why));
    std::fflush(nullptr);
    std::_Exit(1);
}

// One line of 1 MB, as a minified data file has.
QByteArray longLine() {
    return QByteArray("{\"name\":\"Gr\xc3\xbc\xc3\x9f" "e\",\"size\":12345,\"list\":[1,2,3]},").repeated(25000);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

MainScreen& main() { return platform::instanceOf<MainScreen>(); }

bool shown(const QWidget* w) { return w && w->isVisible(); }

// A click makes its window the active one, as the desktop does.
void click(QWidget* w, QPoint at = {}) {
    if (!shown(w))
        fail(QStringLiteral("cannot click %1: not shown").arg(w->objectName()));
    if (QApplication::activeWindow() != w->window()) {
        w->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w->window(), 30'000))
            fail(QStringLiteral("the window of %1 does not become active").arg(w->objectName()));
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// Keys go where the person's keyboard goes: the widget that has the focus,
// else the active window (the closed screen has no focusable control).
QWidget* focused() {
    QWidget* w = QApplication::focusWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w)
        fail(QStringLiteral("no window has the keyboard focus"));
    return w;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(focused(), key, modifiers); }
// QTest knows only some letters beyond ASCII by their key; the others go
// as the key of their capital with their own text, as the keyboard sends them.
void type(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(focused(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

QMessageBox* messageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// One step per tick, its input sent from the event loop as the display's
// would be, so that a modal window it opens does not hold up the ticks.
void tick() {
    if (steps.empty())
        return;
    Step& step = steps.front();
    if (!step.ready()) {
        if (stepClock.elapsed() > StepTimeoutMs)
            fail(QStringLiteral("waited in vain for: %1 (editor %2, empty %3, file list %4, modal %5, "
                                "selection \"%6\", focus %7)")
                     .arg(QString::fromUtf8(step.name))
                     .arg(shown(main().Text2))
                     .arg(main().Text2->isEmpty())
                     .arg(shown(main().File1))
                     .arg(messageBox() ? QStringLiteral("box \"%1\"").arg(messageBox()->text())
                          : QApplication::activeModalWidget() ? QString::fromUtf8(QApplication::activeModalWidget()->metaObject()->className())
                                                            : QStringLiteral("none"))
                     .arg(main().Text2->SelText())
                     .arg(QApplication::focusWidget() ? QString::fromUtf8(QApplication::focusWidget()->metaObject()->className())
                                                      : QStringLiteral("none")));
        return;
    }
    std::printf("smoke: %s\n", step.name);
    std::fflush(stdout);
    auto act = std::move(step.act);
    steps.pop_front();
    stepClock.restart();
    QTimer::singleShot(0, act);
}

void answer(QMessageBox* box, const QString& buttonText) {
    for (QAbstractButton* b : box->buttons())
        if (b->text().remove(u'&') == buttonText)
            return click(b);
    fail(QStringLiteral("the box \"%1\" has no button %2").arg(box->text(), buttonText));
}

void expectBytes(const QString& path, const QByteArray& expected) {
    const QByteArray actual = bytesOf(path);
    if (actual != expected)
        fail(QStringLiteral("%1 holds %2, expected %3")
                 .arg(path, QString::fromLatin1(actual.toHex(' ')), QString::fromLatin1(expected.toHex(' '))));
}

void plan(const QString& folder) {
    MainScreen& m = main();
    const QString old = folder + QStringLiteral("/alt.txt");
    const QString fresh = folder + QStringLiteral("/neu.txt");
    const QByteArray oldBytes("Gr\xfc\xdf" "e\r\nZeile zwei\r\n");
    // The program's animations yield to the event loop, so a tick may come
    // while a panel or the editor is still on its way: input then is refused
    // or lands mid-flight. Each step waits for the sequence to end.
    const auto settled = [&m] { return !m.DocumentSequenceBusy() && QApplication::activeModalWidget() == nullptr; };
    const auto editorReady = [&m, settled] { return settled() && shown(m.Text2) && !shown(m.File1); };
    const auto listed = [&m](const QString& name) {
        const QAbstractItemModel* model = m.File1->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == name)
                return model->index(row, 0);
        return QModelIndex();
    };
    const auto fileListed = [listed] { return listed(QStringLiteral("alt.txt")); };
    const auto longListed = [listed] { return listed(QStringLiteral("lang.txt")); };
    const QString longFile = folder + QStringLiteral("/lang.txt");

    steps = {
        {"the greeting asks about the readme: Nein", [] { return messageBox() != nullptr; },
         [] { answer(messageBox(), QStringLiteral("Nein")); }},
        {"click ÖFFNEN", [&m, settled] { return settled() && shown(m.LabelOpen); }, [&m] { click(m.LabelOpen); }},
        {"click the file in the open panel", [&m, settled, fileListed] { return settled() && shown(m.Command1) && fileListed().isValid(); },
         [&m, fileListed] { click(m.File1->viewport(), m.File1->visualRect(fileListed()).center()); }},
        {"click OK", [&m, settled] { return settled() && m.Dateiname->text() == u"alt.txt"; },
         [&m] { click(m.Command1); }},
        {"type at the start of the text", [&m, editorReady] { return editorReady() && m.Text2->Length() > 0; },
         [&m] {
             click(m.Text2, QPoint(2, 2));
             press(Qt::Key_Home, Qt::ControlModifier);
             type(QStringLiteral("Ä1 "));
         }},
        {"Alt+S saves", [&m] { return m.Text2->Text().startsWith(u"Ä1 "); },
         [] { press(Qt::Key_S, Qt::AltModifier); }},
        {"the file holds the typed text, in Windows-1252 with CR LF",
         [old, oldBytes] { return bytesOf(old) != oldBytes; },
         [old, oldBytes] { expectBytes(old, QByteArray("\xc4" "1 ") + oldBytes); }},
        // A loaded file's screen offers no NEU, and Alt+N is held back while
        // the open is the document's origin: close first, as a person must.
        {"Alt+C closes the document", [&m, editorReady] { return editorReady() && m.TextIsUnmodified(); },
         [] { press(Qt::Key_C, Qt::AltModifier); }},
        {"Alt+N starts a new document",
         [&m, settled] { return settled() && !shown(m.Text2) && !shown(m.File1) && shown(m.LabelNew); },
         [] { press(Qt::Key_N, Qt::AltModifier); }},
        {"click into the new document and type", [&m, editorReady] { return editorReady() && m.Text2->isEmpty(); },
         [&m] {
             click(m.Text2, QPoint(2, 2));
             type(QStringLiteral("Neuer Text über Maß"));
             press(Qt::Key_Return);
             type(QStringLiteral("Ende"));
         }},
        {"Alt+A opens the save-as panel", [&m] { return m.Text2->Text() == QStringLiteral("Neuer Text über Maß\r\nEnde"); },
         [] { press(Qt::Key_A, Qt::AltModifier); }},
        {"type the name and press Enter", [&m] { return shown(m.Dateiname) && shown(m.Command3) && m.Dateiname->hasFocus(); },
         [] {
             press(Qt::Key_A, Qt::ControlModifier);
             type(QStringLiteral("neu.txt"));
             press(Qt::Key_Return);
         }},
        {"the new file holds UTF-8 with LF", [fresh, editorReady] { return editorReady() && QFile::exists(fresh); },
         [fresh] { expectBytes(fresh, QByteArray("Neuer Text \xc3\xbc" "ber Ma\xc3\x9f\nEnde")); }},
        {"Alt+F opens the find dialog", [&m, editorReady] { return editorReady() && !shown(m.Command3); },
         [&m] {
             // The search runs from the caret; the click alone may land in
             // the margin and leave it after the typed text.
             click(m.Text2, QPoint(2, 2));
             press(Qt::Key_Home, Qt::ControlModifier);
             press(Qt::Key_F, Qt::AltModifier);
         }},
        {"type the word and press Alt+K",
         [] { return platform::instanceOf<frmFind>().isVisible() && platform::instanceOf<frmFind>().Text1->hasFocus(); },
         [] {
             press(Qt::Key_A, Qt::ControlModifier);
             type(QStringLiteral("Maß"));
             press(Qt::Key_K, Qt::AltModifier);
         }},
        {"the match is selected: close the dialog with Esc", [&m] { return m.Text2->SelText() == u"Maß"; },
         [] { press(Qt::Key_Escape); }},
        // Closing unloads the dialog and clears its box; the program keeps the
        // word for the next opening and for F3.
        {"the search word is kept", [] { return !platform::instanceOf<frmFind>().isVisible(); },
         [] {
             if (SearchText != u"Maß")
                 fail(QStringLiteral("the kept search word is \"%1\"").arg(SearchText));
         }},
        {"Alt+C closes the new document",
         [&m, editorReady] { return editorReady() && m.TextIsUnmodified() && !platform::instanceOf<frmFind>().isVisible(); },
         [&m] {
             click(m.Text2, QPoint(2, 2));
             press(Qt::Key_C, Qt::AltModifier);
         }},
        {"click ÖFFNEN for the long line",
         [&m, settled] { return settled() && !shown(m.Text2) && shown(m.LabelOpen); }, [&m] { click(m.LabelOpen); }},
        {"click the long line's file", [&m, settled, longListed] { return settled() && shown(m.Command1) && longListed().isValid(); },
         [&m, longListed] { click(m.File1->viewport(), m.File1->visualRect(longListed()).center()); }},
        {"click OK for the long line", [&m, settled] { return settled() && m.Dateiname->text() == u"lang.txt"; },
         [&m] { click(m.Command1); }},
        {"type at the end of the long line and delete the typed keys",
         [&m, editorReady] { return editorReady() && m.Text2->Length() > 900000; },
         [&m] {
             click(m.Text2, QPoint(2, 2));
             press(Qt::Key_End, Qt::ControlModifier);
             type(QStringLiteral("äx€"));
             if (!m.Text2->Text().endsWith(QStringLiteral("},äx€")))
                 fail(QStringLiteral("the typed keys are not at the end of the long line"));
             for (int i = 0; i < 3; ++i)
                 press(Qt::Key_Backspace);
         }},
        {"Alt+S saves the long line", [&m] { return m.Text2->Text().endsWith(u"3]},"); },
         [longFile] {
             QFile(longFile).setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
             press(Qt::Key_S, Qt::AltModifier);
         }},
        {"the long line's file is byte-identical",
         [&m, editorReady, longFile] {
             return editorReady() && m.TextIsUnmodified() && QFileInfo(longFile).lastModified().date().year() > 2001;
         },
         [longFile] {
             const QByteArray saved = bytesOf(longFile);
             const QByteArray expected = longLine();
             if (saved != expected) {
                 qsizetype at = 0;
                 while (at < saved.size() && at < expected.size() && saved[at] == expected[at])
                     ++at;
                 fail(QStringLiteral("the long line's file has %1 bytes, expected %2; first difference at %3")
                          .arg(saved.size()).arg(expected.size()).arg(at));
             }
         }},
        {"click BEENDEN", [&m, editorReady] { return editorReady() && shown(m.LabelEnde) && m.TextIsUnmodified(); },
         [&m] { click(m.LabelEnde); }},
        {"the program ends", [] { return false; }, [] {}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        fail(QStringLiteral("usage: RealWindowSmoke <folder>"));
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir::setCurrent(folder);
    QFile file(folder + QStringLiteral("/alt.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write("Gr\xfc\xdf" "e\r\nZeile zwei\r\n") < 0)
        fail(QStringLiteral("cannot write the sample file"));
    file.close();
    QFile longOne(folder + QStringLiteral("/lang.txt"));
    if (!longOne.open(QIODevice::WriteOnly) || longOne.write(longLine()) != longLine().size())
        fail(QStringLiteral("cannot write the long line"));
    longOne.close();

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvendi"));
    QApplication::setQuitOnLastWindowClosed(false);
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("0"));

    plan(folder);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &tick);
    ticker.start(50);
    stepClock.start();
    Main(QString());
    return app.exec();
}
