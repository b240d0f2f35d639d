// Speed and memory of the editor control on large files.
//
//   EditorBench                 generates 10 MB and 100 MB text files in a
//                               temporary folder and measures each in its own
//                               process (so that peak memory is per size)
//   EditorBench <file> <label>  measures one file
//   EditorBench --long-lines    only the long lines: one line of 1, 5 and
//                               50 MB and one of 5 MB of text that needs
//                               shaping (marks, Hebrew, Arabic, emoji), each
//                               opened, left idle, typed into and moved in at
//                               its end, middle and start; the keys typed
//                               are checked in the text; then the hard lines
//   EditorBench --hard-lines [TEXT]
//                               only the hard 50 MB lines (whose kind holds
//                               TEXT): hex digits, one
//                               byte repeated, a 64-byte unit repeated and
//                               Cyrillic, Latin-1, Greek and CJK units, an
//                               Arabic word and a blank and a letter with a
//                               mark repeated, Hebrew, Arabic and Chinese prose,
//                               minified JSON with Hebrew, Arabic and
//                               Chinese strings, each opened (to the
//                               painted window, the text checked), typed
//                               into at its end, start and middle; a tab
//                               every 64 bytes, walked backwards (a key at a
//                               record's start, 65 steps left, 150 times);
//                               plain text, the first key after each jump
//                               to the end and to the start; each key's
//                               time to the repaint and CPU time, median and
//                               largest, the whole text checked after
//
// bench/long-lines builds this benchmark also against the packaged control
// and runs both, side by side. Long-line targets: a key or caret move at the
// end of a 1 MB line repainted in 50 ms, of a 5 MB line in 200 ms (shaped
// text too); a 50 MB line opened and painted in 3 s, a key on it in 0.5 s,
// peak memory at most 4 times the file; idle with a long line open at most
// 1 % of a core.
//
// Runs headless (QT_QPA_PLATFORM=offscreen) or on a display. Targets: 100 MB
// loaded and painted in 0.5 s at most, peak memory at most 3.5 times the file,
// a keystroke at the end of 100 MB within 1 ms with a screen reader listening,
// and the change-detection calls independent of the size.
//
// The keystrokes run with a listener in place of the desktop bridge that,
// like a screen reader, asks the editor for the caret and the caret's line
// after every event. Qt produces those events only while its AT-SPI bridge is
// on: run on a display under a D-Bus session with the accessibility bus and
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, e.g.
//   dbus-run-session -- sh -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
//     QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb xvfb-run -a EditorBench'
// The output says whether the listener heard anything. With
// TOLVENDI_BENCH_ATSPI=1 no listener is installed and the events go to the
// bridge itself, which sends them over D-Bus.

#include "BenchSupport.h"
#include "platform/editor/RichEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <QTimer>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Peak (or, with "VmRSS:", present) resident memory of this process, in bytes.
qint64 peakMemory(const char* key = "VmHWM:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

double megabytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// A long line is laid out at first only as far as the view shows, the rest
// while the window is idle: read at the line's end, so that what follows
// times only itself. The milliseconds that took.
double layOutTheRest(platform::RichEdit& editor) {
    QElapsedTimer timer;
    timer.start();
    editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul,
                         editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    return timer.nsecsElapsed() / 1e6;
}

// Processes events until the editor's viewport has been painted once more.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    void waitForPaint() {
        painted_ = false;
        while (!painted_)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted_ = true;
            ++paints_;
        }
        return false;
    }
    int paints() const { return paints_; }

private:
    bool painted_ = false;
    int paints_ = 0;
};

// Which editor control this run links: the one built from source with our
// patches, or the packaged one (a build with TOLVENDI_PACKAGED_QSCINTILLA).
#ifdef TOLVENDI_PACKAGED_QSCINTILLA
constexpr const char* Control = "packaged control";
#else
constexpr const char* Control = "patched control";
#endif

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The calling thread's own: with the layout's shaping shared among threads,
// the window's thread's part is what an open takes with cores to spare.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Share of one core the process uses while it waits for input for `ms`.
double idleCorePercent(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpuBefore = processCpuMs();
    wall.start();
    loop.exec();
    return 100.0 * (processCpuMs() - cpuBefore) / double(wall.elapsed());
}

void pressKey(QWidget* target, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void click(QWidget* target, const QPoint& at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// What a screen reader asks on each event: where the caret is and the text
// of its line.
qint64 listenerEvents = 0;

void askForCaretLine(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    QAccessibleTextInterface* text = iface != nullptr ? iface->textInterface() : nullptr;
    if (text == nullptr)
        return;
    ++listenerEvents;
    int start = 0;
    int end = 0;
    const int caret = text->cursorPosition();
    volatile qsizetype heard = text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end).size();
    (void)heard;
}

template <typename Call>
double nanosecondsPerCall(Call call, int calls = 200000) {
    volatile qint64 sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        sink = sink + qint64(call());
    return double(timer.nsecsElapsed()) / calls;
}

int measure(const QString& path, const QString& label) {
    const qint64 fileSize = QFileInfo(path).size();
    platform::RichEdit editor;
    editor.resize(1000, 700);
    PaintWatch watch(editor.viewport());
    editor.show();
    watch.waitForPaint();
    // A screen reader asks for the editor's interface as soon as it is shown.
    const bool atSpi = qEnvironmentVariableIntValue("TOLVENDI_BENCH_ATSPI") == 1;
    if (!atSpi)
        QAccessible::installUpdateHandler(askForCaretLine);
    QAccessible::setActive(true);
    QAccessible::queryAccessibleInterface(&editor);
    const qint64 memoryBefore = peakMemory();

    QElapsedTimer timer;
    timer.start();
    editor.LoadFile(path);
    watch.waitForPaint();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    const qint64 memoryPeak = peakMemory() - memoryBefore;
    std::printf("%s: load and paint %.1f ms, peak memory +%.0f MB (%.2f x file of %.0f MB)\n",
                qPrintable(label), loadMs, megabytes(memoryPeak), double(memoryPeak) / fileSize,
                megabytes(fileSize));
    std::printf("%s: the rest laid out %.1f ms\n", qPrintable(label), layOutTheRest(editor));

    std::printf("%s: changeCounter %.1f ns, Length %.1f ns, isEmpty %.1f ns, prefix(27) %.1f ns per call\n",
                qPrintable(label), nanosecondsPerCall([&] { return editor.changeCounter(); }),
                nanosecondsPerCall([&] { return editor.Length(); }),
                nanosecondsPerCall([&] { return editor.isEmpty(); }),
                nanosecondsPerCall([&] { return editor.prefix(27).size(); }));

    timer.restart();
    editor.SendScintilla(Sci::SCI_DOCUMENTEND);
    editor.setFocus();
    watch.waitForPaint();
    std::printf("%s: move to the end and paint %.1f ms\n", qPrintable(label), timer.nsecsElapsed() / 1e6);

    constexpr int Keys = 100;
    listenerEvents = 0;
    timer.restart();
    // A line of twenty characters, then Enter, as a person types.
    for (int i = 0; i < Keys; ++i) {
        if (i % 21 == 20)
            pressKey(&editor, Qt::Key_Return, QStringLiteral("\r"));
        else
            pressKey(&editor, Qt::Key_A, QStringLiteral("a"));
        watch.waitForPaint();
    }
    const double keyMs = timer.nsecsElapsed() / 1e6 / Keys;
    QString listening;
    if (!QAccessible::isActive())
        listening = QStringLiteral("no accessibility on this platform: run on a display");
    else if (atSpi)
        listening = QStringLiteral("events to the AT-SPI bridge");
    else
        listening = QStringLiteral("listener asked for the caret line %1 times").arg(listenerEvents);
    std::printf("%s: keystroke at the end with repaint %.3f ms (target 1 ms; %s)\n", qPrintable(label), keyMs,
                qPrintable(listening));

    const double unchanged = nanosecondsPerCall([&] { return editor.SelStart(); });
    const double afterChange = nanosecondsPerCall(
        [&] {
            editor.SendScintilla(Sci::SCI_ADDTEXT, 2ul, "b\n");
            return editor.SelStart();
        },
        2000);
    std::printf("%s: SelStart %.1f ns unchanged, %.1f us after a change\n", qPrintable(label), unchanged,
                afterChange / 1000.0);

    timer.restart();
    const qsizetype textSize = editor.Text().size();
    std::printf("%s: Text() %.1f ms (%lld units)\n", qPrintable(label), timer.nsecsElapsed() / 1e6,
                static_cast<long long>(textSize));
    return 0;
}

// One long line (a minified data file): the load, then keys and caret moves
// at its end and in its middle, each until the repaint.
int measureLongLine(const QString& path, const QString& label, double loadTargetMs, double keyTargetMs) {
    const qint64 fileSize = QFileInfo(path).size();
    platform::RichEdit editor;
    editor.resize(1000, 700);
    PaintWatch watch(editor.viewport());
    editor.show();
    watch.waitForPaint();

    QElapsedTimer timer;
    timer.start();
    editor.LoadFile(path);
    watch.waitForPaint();
    std::printf("%s, %s: load and paint %.1f ms (target %.0f ms), memory then %.0f MiB, peak %.0f MiB\n", Control,
                qPrintable(label), timer.nsecsElapsed() / 1e6, loadTargetMs, megabytes(peakMemory("VmRSS:")),
                megabytes(peakMemory()));
    std::printf("%s, %s: the rest laid out %.1f ms\n", Control, qPrintable(label), layOutTheRest(editor));
    editor.activateWindow();
    editor.setFocus();

    const auto timeKeys = [&](const char* what, Qt::Key key, const QString& text, int keys) {
        QElapsedTimer t;
        double worst = 0;
        t.start();
        for (int i = 0; i < keys; ++i) {
            QElapsedTimer one;
            one.start();
            pressKey(&editor, key, text);
            watch.waitForPaint();
            worst = std::max(worst, one.nsecsElapsed() / 1e6);
        }
        std::printf("%s, %s: %s with repaint %.1f ms, worst %.1f ms (target %.0f ms)\n", Control, qPrintable(label),
                    what, t.nsecsElapsed() / 1e6 / keys, worst, keyTargetMs);
    };
    // The packaged control takes seconds a key on the largest line.
#ifdef TOLVENDI_PACKAGED_QSCINTILLA
    const int keys = QFileInfo(path).size() > 10'000'000 ? 1 : 5;
#else
    const int keys = QFileInfo(path).size() > 10'000'000 ? 3 : 10;
#endif
    editor.SendScintilla(Sci::SCI_DOCUMENTEND);
    watch.waitForPaint();

    // Left alone with the caret blinking at the end, the window should cost nothing.
    const int paintsBefore = watch.paints();
    const double idle = idleCorePercent(5000);
    std::printf("%s, %s: idle with the caret at the end %.2f %% of a core over 5 s, %d repaints (target 1 %%)\n",
                Control, qPrintable(label), idle, watch.paints() - paintsBefore);

    timeKeys("keystroke at the end", Qt::Key_A, QStringLiteral("a"), keys);
    timeKeys("caret move at the end", Qt::Key_Left, QString(), keys);
    editor.SendScintilla(Sci::SCI_GOTOPOS, editor.SendScintilla(Sci::SCI_GETLENGTH) / 2);
    watch.waitForPaint();
    timeKeys("keystroke in the middle", Qt::Key_A, QStringLiteral("a"), keys);
    timeKeys("caret move in the middle", Qt::Key_Right, QString(), keys);
    editor.SendScintilla(Sci::SCI_DOCUMENTSTART);
    watch.waitForPaint();
    timeKeys("keystroke at the start", Qt::Key_A, QStringLiteral("a"), keys);
    timeKeys("caret move at the start", Qt::Key_Right, QString(), keys);
    // Clicks on the boundaries between the second and third and the third
    // and fourth letters of a word in the middle, in turn: a Hebrew one where
    // the line has such words. Each must put the caret there.
    {
        const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
        long word = length / 2;
        const auto byteAt = [&](long pos) { return int(editor.SendScintilla(Sci::SCI_GETCHARAT, pos)) & 0xFF; };
        const auto wordStart = [&](long pos) {
            return pos > 0 && byteAt(pos - 1) == ' ' &&
                   (label.contains(QLatin1String("shaped")) ? byteAt(pos) == 0xD7 : byteAt(pos) == '"');
        };
        while (word < length && !wordStart(word))
            ++word;
        editor.SendScintilla(Sci::SCI_GOTOPOS, word);
        watch.waitForPaint();
        // The next place the caret can be drawn at: marks share their
        // letter's, and a click there puts the caret after them.
        const auto x = [&](long pos) { return editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, pos); };
        const auto nextBoundary = [&](long pos) {
            long next = editor.SendScintilla(Sci::SCI_POSITIONAFTER, pos);
            while (next < length && x(editor.SendScintilla(Sci::SCI_POSITIONAFTER, next)) == x(next))
                next = editor.SendScintilla(Sci::SCI_POSITIONAFTER, next);
            return next;
        };
        const long third = nextBoundary(nextBoundary(word));
        const long targets[] = {nextBoundary(third), third};
        const int half = int(editor.SendScintilla(Sci::SCI_TEXTHEIGHT, 0l)) / 2;
        QElapsedTimer t;
        double worst = 0;
        t.start();
        for (int i = 0; i < keys; ++i) {
            const long target = targets[i % 2];
            QElapsedTimer one;
            one.start();
            click(editor.viewport(), QPoint(int(editor.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0ul, target)),
                                            int(editor.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0ul, target)) + half));
            const long caret = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
            if (caret != target) {
                std::printf("%s, %s: ERROR: a click put the caret at %ld, not at %ld\n", Control, qPrintable(label),
                            caret, target);
                return 1;
            }
            watch.waitForPaint();
            worst = std::max(worst, one.nsecsElapsed() / 1e6);
        }
        std::printf("%s, %s: click inside a word in the middle with repaint %.1f ms, worst %.1f ms (target %.0f ms)\n",
                    Control, qPrintable(label), t.nsecsElapsed() / 1e6 / keys, worst, keyTargetMs);
    }
    // Last: tabs in the middle, then keys before them.
    editor.SendScintilla(Sci::SCI_GOTOPOS, editor.SendScintilla(Sci::SCI_GETLENGTH) / 2);
    watch.waitForPaint();
    const long tabs = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
    timeKeys("Tab in the middle", Qt::Key_Tab, QStringLiteral("\t"), keys);
    // Keys before those tabs: what follows a tab moves by whole tab stops.
    editor.SendScintilla(Sci::SCI_GOTOPOS, tabs);
    watch.waitForPaint();
    timeKeys("keystroke just before a tab", Qt::Key_A, QStringLiteral("a"), keys);
    editor.SendScintilla(Sci::SCI_DOCUMENTSTART);
    watch.waitForPaint();
    timeKeys("keystroke at the start, a tab in the middle", Qt::Key_A, QStringLiteral("a"), keys);
    // The end state: every key typed is in the text, in its place.
    const qint64 expected = fileSize + 6 * keys;
    const qint64 length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    if (length != expected) {
        std::printf("%s, %s: ERROR: %lld bytes in the editor, %lld expected\n", Control, qPrintable(label),
                    static_cast<long long>(length), static_cast<long long>(expected));
        return 1;
    }
    std::printf("%s, %s: peak memory %.0f MiB (%.2f x the file; target 4 x)\n", Control, qPrintable(label),
                megabytes(peakMemory()), double(peakMemory()) / double(fileSize));
    return 0;
}

// Median and largest of the figures.
std::pair<double, double> medianAndMax(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

QByteArray textOf(platform::RichEdit& editor) {
    QByteArray text(editor.SendScintilla(Sci::SCI_GETLENGTH) + 1, '\0');
    editor.SendScintilla(Sci::SCI_GETTEXT, text.size(), text.data());
    text.chop(1);
    return text;
}

// The machine's load average over the last minute, as /proc/loadavg says.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

// The long lines that cost most: hex digits (no place where a piece may end
// by the text's words), one byte or a short unit repeated (no place the
// bytes choose at all), a walk backwards across tabs every 64 bytes, and
// the first key after a jump from one end of the line to the other. Each key
// timed to the repaint, with the process's CPU time; the text checked after.
int measureHardLongLine(const QString& kind, const QString& path, double keyTargetMs) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QByteArray expected = file.readAll();
    file.close();
    platform::RichEdit editor;
    editor.resize(1000, 700);
    PaintWatch watch(editor.viewport());
    editor.show();
    watch.waitForPaint();
    const QString label = QStringLiteral("one line of %1 MB, %2").arg(expected.size() / 1000000).arg(kind);
    {
        // The open: loaded, laid out and painted, the whole text there.
        QElapsedTimer open;
        const double cpu = processCpuMs();
        const double windowCpu = threadCpuMs();
        open.start();
        editor.LoadFile(path);
        watch.waitForPaint();
        const double paintMs = open.nsecsElapsed() / 1e6;
        layOutTheRest(editor);
        const double openMs = open.nsecsElapsed() / 1e6;
        const double openCpuMs = processCpuMs() - cpu;
        const double windowCpuMs = threadCpuMs() - windowCpu;
        if (textOf(editor) != expected) {
            std::printf("%s, %s: ERROR: the opened text is not the file's\n", Control, qPrintable(label));
            return 1;
        }
        std::printf("%s, %s: open and paint %.0f ms, laid out whole %.0f ms, CPU %.0f ms, of it on the window's thread "
                    "%.0f ms (load %s)\n",
                    Control, qPrintable(label), paintMs, openMs, openCpuMs, windowCpuMs, qPrintable(loadAverage()));
    }
    editor.activateWindow();
    editor.setFocus();

    std::map<std::string, std::vector<std::pair<double, double>>> figures;  // wall, CPU
    const auto key = [&](const char* what, Qt::Key k, const QString& text) {
        QElapsedTimer one;
        const double cpu = processCpuMs();
        one.start();
        pressKey(&editor, k, text);
        watch.waitForPaint();
        figures[what].push_back({one.nsecsElapsed() / 1e6, processCpuMs() - cpu});
    };
    const auto go = [&](int message) {
        editor.SendScintilla(message);
        watch.waitForPaint();
    };
    if (kind == QLatin1String("hex digits") || kind.endsWith(QLatin1String("repeated")) ||
        kind.contains(QLatin1String("prose")) || kind.contains(QLatin1String("JSON"))) {
        for (const char* where : {"end", "start", "middle"}) {
            if (where[0] == 'e')
                go(Sci::SCI_DOCUMENTEND);
            else if (where[0] == 's')
                go(Sci::SCI_DOCUMENTSTART);
            else  // The middle, at a character's start as a person can put the caret.
                editor.SendScintilla(Sci::SCI_GOTOPOS,
                                     editor.SendScintilla(Sci::SCI_POSITIONAFTER, editor.SendScintilla(Sci::SCI_POSITIONBEFORE,
                                                                                                       editor.SendScintilla(Sci::SCI_GETLENGTH) / 2)));
            const qsizetype at = editor.SendScintilla(Sci::SCI_GETCURRENTPOS);
            for (int i = 0; i < 10; ++i)
                key(where[0] == 'e' ? "key at the end" : where[0] == 's' ? "key at the start" : "key in the middle",
                    Qt::Key_A, QStringLiteral("a"));
            expected.insert(at, QByteArray(10, 'a'));
        }
    } else if (kind == QLatin1String("a tab every 64 bytes, walked backwards")) {
        // From byte 12,800: a key at a record's start, 65 steps left to the
        // start of the record before, again. A key in the record after
        // first: the first key after the jump there is a row of its own.
        editor.SendScintilla(Sci::SCI_GOTOPOS, 12864l);
        pressKey(&editor, Qt::Key_A, QStringLiteral("a"));
        watch.waitForPaint();
        expected.insert(12864, 'a');
        qsizetype at = 12800;
        editor.SendScintilla(Sci::SCI_GOTOPOS, long(at));
        watch.waitForPaint();
        for (int i = 0; i < 150; ++i) {
            key("key, then 65 steps left", Qt::Key_A, QStringLiteral("a"));
            expected.insert(at, 'a');
            for (int step = 0; step < 65; ++step)
                pressKey(&editor, Qt::Key_Left, QString());
            at -= 64;
        }
    } else {
        // Ctrl+End, a key, BackSpace, Ctrl+Home, a key: each first key after
        // a jump across the whole line.
        for (int i = 0; i < 5; ++i) {
            go(Sci::SCI_DOCUMENTEND);
            key("first key after a jump to the end", Qt::Key_A, QStringLiteral("a"));
            key("BackSpace after it", Qt::Key_Backspace, QString());
            go(Sci::SCI_DOCUMENTSTART);
            key("first key after a jump to the start", Qt::Key_A, QStringLiteral("a"));
            expected.prepend('a');
        }
    }
    // The end state: every key in its place, nothing else changed.
    if (textOf(editor) != expected) {
        std::printf("%s, %s: ERROR: the text is not the original with the keys typed\n", Control, qPrintable(label));
        return 1;
    }
    for (const auto& [what, runs] : figures) {
        std::vector<double> wall, cpu;
        for (const auto& [w, c] : runs) {
            wall.push_back(w);
            cpu.push_back(c);
        }
        const auto [wallMedian, wallMax] = medianAndMax(wall);
        const auto [cpuMedian, cpuMax] = medianAndMax(cpu);
        const auto slowest = std::max_element(wall.begin(), wall.end()) - wall.begin() + 1;
        std::printf("%s, %s: %s with repaint %.1f ms (max %.1f, key %td), CPU %.1f ms (max %.1f), %zu keys "
                    "(target %.0f ms)\n",
                    Control, qPrintable(label), what.c_str(), wallMedian, wallMax, slowest, cpuMedian, cpuMax,
                    runs.size(), keyTargetMs);
    }
    return 0;
}

// Writes one line of `size` bytes of words and punctuation, as a minified file
// has; `shaped`: words that need shaping (combining marks, Hebrew, Arabic,
// emoji) among Latin ones.
void writeOneLine(const QString& path, qint64 size, bool shaped = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray unit =
        shaped ? QStringLiteral("Zoe\u0308 e\u0301te\u0301 \u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD Text "
                                "\u0645\u0631\u062D\u0628\u0627 \U0001F600 na\u0308ive, ")
                     .toUtf8()
               : QByteArray("{\"name\":\"Tolvendi\",\"size\":12345,\"list\":[1,2,3],\"text\":\"Grüße\"},");
    const QByteArray block = unit.repeated(1 << 14);
    for (qint64 written = 0; written < size; written += block.size())
        // Whole units only: a character cut in two would make the file no longer UTF-8.
        file.write(block.left(int(std::min<qint64>(block.size(), (size - written) / unit.size() * unit.size()))));
}

int runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && !QByteArray(argv[1]).startsWith("--"))
        return measure(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (argc == 6 && QByteArray(argv[1]) == "--long-line")
        return measureLongLine(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QByteArray(argv[4]).toDouble(), QByteArray(argv[5]).toDouble());
    if (argc == 5 && QByteArray(argv[1]) == "--hard-line")
        return measureHardLongLine(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                   QByteArray(argv[4]).toDouble());
    const bool onlyLongLines = argc == 2 && QByteArray(argv[1]) == "--long-lines";
    const bool onlyHardLines = (argc == 2 || argc == 3) && QByteArray(argv[1]) == "--hard-lines";
    // `--hard-lines TEXT`: only the hard lines whose kind holds TEXT.
    const QString hardLinesWith = argc == 3 && onlyHardLines ? QString::fromLocal8Bit(argv[2]) : QString();

    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    // One line of 1 MB: open in 1 s, a key or caret move in 50 ms; one line
    // of 50 MB: open in 3 s, a key in 0.5 s.
    // One line of 5 MB of text that needs shaping: a key in 200 ms.
    const struct {
        qint64 megabytes;
        bool shaped;
        double loadMs, keyMs;
    } longLines[] = {{1, false, 1000, 50}, {5, false, 2000, 200}, {5, true, 2000, 200}, {50, false, 3000, 500}};
    for (const auto& c : longLines) {
        if (onlyHardLines)
            break;
        const QString path =
            folder.filePath(QStringLiteral("line-%1%2.txt").arg(c.megabytes).arg(c.shaped ? "-shaped" : ""));
        writeOneLine(path, c.megabytes * 1000 * 1000, c.shaped);
        const QString label = QStringLiteral("one line of %1 MB%2").arg(c.megabytes).arg(c.shaped ? " shaped" : "");
        if (runChild({QStringLiteral("--long-line"), path, label, QString::number(c.loadMs),
                      QString::number(c.keyMs)}) != 0)
            return 1;
    }
    // 50 MB of hex digits; records of 63 bytes of words and a tab; plain text.
    {
        QByteArray hex(1 << 16, '0');
        quint32 seed = 7;
        for (char& c : hex) {
            seed = seed * 1103515245u + 12345u;
            c = "0123456789abcdef"[(seed >> 16) & 15];
        }
        // Records of words, each 63 bytes and a tab: a blank before a letter
        // is a place where a run may end, so a key often leaves the tab
        // after it a step of its own.
        static const char* const words[] = {"Der",   "Editor", "laedt", "eine",    "Datei", "mit",
                                            "vielen", "Zeilen", "ueber", "Groesse", "und",   "Text",
                                            "schnell", "0815",  "Preis", "ohne",    "Ende"};
        QByteArray records;
        while (records.size() < (1 << 16)) {
            QByteArray record;
            while (record.size() < 63) {
                seed = seed * 1103515245u + 12345u;
                record += words[(seed >> 16) % (sizeof words / sizeof *words)];
                record += ' ';
            }
            records += record.left(63) + '\t';
        }
        records.truncate(1 << 16);
        const QString hexPath = folder.filePath(QStringLiteral("line-hex.txt"));
        const QString tabPath = folder.filePath(QStringLiteral("line-tabs.txt"));
        const QString plainPath = folder.filePath(QStringLiteral("line-plain.txt"));
        bench::writeRepeated(hexPath, 50'000'000, hex);
        bench::writeRepeated(tabPath, 50'000'000 / records.size() * records.size(), records);
        // German words that repeat only every MB: a unit of a few dozen
        // bytes repeated may hold no place where a run ends by its text.
        bench::writeGermanText(plainPath, 50'000'000, 12345);
        QFile plainFile(plainPath);
        if (!plainFile.open(QIODevice::ReadWrite))
            qFatal("cannot rewrite %s", qPrintable(plainPath));
        QByteArray plainText = plainFile.readAll();
        plainText.replace('\n', ' ');
        plainFile.seek(0);
        plainFile.write(plainText);
        plainFile.close();
        // One byte repeated, and a unit of hex digits in which no place is
        // one where a run ends by the bytes before.
        const QString bytePath = folder.filePath(QStringLiteral("line-one-byte.txt"));
        const QString unitPath = folder.filePath(QStringLiteral("line-unit.txt"));
        bench::writeRepeated(bytePath, 50'000'000, QByteArray(1 << 16, 'a'));
        bench::writeRepeated(unitPath, 50'000'000,
                             QByteArray("cd18fc9fb6494384932af3bda6fe8102c0fa7a26774e22af3993a69e2ca79565").repeated(1 << 10));
        // Letters past ASCII that lay out alone, repeated: a Cyrillic
        // letter, a German word with umlaut and sharp s, a Greek word.
        const QString cyrillicPath = folder.filePath(QStringLiteral("line-cyrillic.txt"));
        const QString latin1Path = folder.filePath(QStringLiteral("line-latin1.txt"));
        const QString greekPath = folder.filePath(QStringLiteral("line-greek.txt"));
        // And Han characters, drawn from a fallback font.
        const QString cjkPath = folder.filePath(QStringLiteral("line-cjk.txt"));
        // Pieces laid out with their neighbours, a run at each repetition:
        // millions of run starts after a key.
        const QString arabicWordPath = folder.filePath(QStringLiteral("line-arabic-word.txt"));
        const QString markPath = folder.filePath(QStringLiteral("line-mark.txt"));
        for (const auto& [path, unit] : {std::pair{cyrillicPath, QStringLiteral("\u0436")},
                                         std::pair{latin1Path, QStringLiteral("Gr\u00FC\u00DFe")},
                                         std::pair{greekPath, QStringLiteral("\u03BB\u03CC\u03B3\u03BF\u03C2,")},
                                         std::pair{cjkPath, QStringLiteral("\u65E5\u672C\u8A9E")},
                                         std::pair{arabicWordPath, QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ")},
                                         std::pair{markPath, QStringLiteral("e\u0301")}}) {
            const QByteArray bytes = unit.toUtf8();
            bench::writeRepeated(path, 50'000'000 / (bytes.size() << 10) * (bytes.size() << 10), bytes.repeated(1 << 10));
        }
        // Prose without a Latin letter, repeating only every MB: Hebrew,
        // Arabic with vowel marks, Chinese without blanks.
        const QString hebrewPath = folder.filePath(QStringLiteral("line-hebrew.txt"));
        const QString arabicPath = folder.filePath(QStringLiteral("line-arabic.txt"));
        const QString chinesePath = folder.filePath(QStringLiteral("line-chinese.txt"));
        for (const auto& [path, words, between] :
             {std::tuple{hebrewPath,
                         QStringList{QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),
                                     QStringLiteral("\u05E1\u05E4\u05E8"), QStringLiteral("\u05D1\u05D9\u05EA"),
                                     QStringLiteral("\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"), QStringLiteral("\u05D5")},
                         QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(", "), QStringLiteral(". ")}},
              std::tuple{arabicPath,
                         QStringList{QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
                                     QStringLiteral("\u0643\u0650\u062A\u064E\u0627\u0628"),
                                     QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"),
                                     QStringLiteral("\u0645\u064E\u062F\u0650\u064A\u0646\u064E\u0629"), QStringLiteral("\u0641\u064A")},
                         QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\u060C ")}},
              std::tuple{chinesePath,
                         QStringList{QStringLiteral("\u6211\u4EEC"), QStringLiteral("\u751F\u6D3B"), QStringLiteral("\u4ECA\u5929"),
                                     QStringLiteral("\u5929\u6C14\u975E\u5E38\u597D"),
                                     QStringLiteral("\u5B66\u4E60\u4E2D\u6587"), QStringLiteral("\u7684")},
                         QStringList{QString(), QString(), QString(), QStringLiteral("\uFF0C"), QStringLiteral("\u3002")}}}) {
            QByteArray block;
            quint32 state = 4711;
            while (block.size() < (1 << 20)) {
                state = state * 1103515245u + 12345u;
                block += (words[int((state >> 16) % words.size())] + between[int((state >> 8) % between.size())]).toUtf8();
            }
            bench::writeRepeated(path, 50'000'000 / block.size() * block.size(), block);
        }
        // Minified JSON whose strings hold Hebrew, Arabic and Chinese words
        // among Latin ones, records drawn afresh to the end.
        const QString jsonPath = folder.filePath(QStringLiteral("line-json.txt"));
        {
            const QStringList keys = {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("note"),
                                      QStringLiteral("title")};
            const QStringList words = {
                QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),
                QStringLiteral("\u05E1\u05E4\u05E8"), QStringLiteral("\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"),
                QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"),
                QStringLiteral("\u0645\u062F\u064A\u0646\u0629"), QStringLiteral("\u0643\u062A\u0627\u0628"),
                QStringLiteral("\u5317\u4EAC"), QStringLiteral("\u5929\u6C14\u975E\u5E38\u597D"),
                QStringLiteral("\u5B66\u4E60\u4E2D\u6587"), QStringLiteral("\u6211\u4EEC"), QStringLiteral("Text"),
                QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("value"), QStringLiteral("data")};
            QFile json(jsonPath);
            if (!json.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(jsonPath));
            quint32 state = 6;
            const auto draw = [&](quint32 n) {
                state = state * 1103515245u + 12345u;
                return (state >> 8) % n;
            };
            QByteArray block = "[";
            qint64 written = 0;
            while (written + block.size() < 50'000'000) {
                QString record = QStringLiteral("{\"id\":%1").arg(draw(1000000));
                for (const QString& name : keys) {
                    record += QStringLiteral(",\"%1\":\"").arg(name);
                    for (quint32 w = 1 + draw(4); w > 0; --w)
                        record += words[int(draw(quint32(words.size())))] + (w > 1 ? QStringLiteral(" ") : QString());
                    record += QLatin1Char('"');
                }
                block += (record + QStringLiteral("},")).toUtf8();
                if (block.size() >= 1 << 20) {
                    json.write(block);
                    written += block.size();
                    block.clear();
                }
            }
            json.write(block);
        }
        for (const auto& [kind, path] : {std::pair{"hex digits", hexPath},
                                          std::pair{"one byte repeated", bytePath},
                                          std::pair{"a 64-byte unit repeated", unitPath},
                                          std::pair{"a Cyrillic letter repeated", cyrillicPath},
                                          std::pair{"a Latin-1 word repeated", latin1Path},
                                          std::pair{"a Greek word repeated", greekPath},
                                          std::pair{"CJK characters repeated", cjkPath},
                                          std::pair{"an Arabic word and a blank repeated", arabicWordPath},
                                          std::pair{"a letter with a mark repeated", markPath},
                                          std::pair{"Hebrew prose", hebrewPath},
                                          std::pair{"Arabic prose with vowel marks", arabicPath},
                                          std::pair{"Chinese prose", chinesePath},
                                          std::pair{"minified JSON with Hebrew, Arabic and Chinese strings", jsonPath},
                                          std::pair{"a tab every 64 bytes, walked backwards", tabPath},
                                          std::pair{"plain text, jumps", plainPath}}) {
            if (!QString::fromLatin1(kind).contains(hardLinesWith))
                continue;
            if (runChild({QStringLiteral("--hard-line"), QString::fromLatin1(kind), path, QStringLiteral("50")}) != 0)
                return 1;
        }
    }
    if (onlyLongLines || onlyHardLines)
        return 0;
    for (qint64 megabytesOfText : {10, 100}) {
        const QString label = QStringLiteral("%1, %2 MB").arg(QString::fromLatin1(Control)).arg(megabytesOfText);
        const QString path = folder.filePath(QStringLiteral("text-%1.txt").arg(megabytesOfText));
        bench::writeGermanText(path, megabytesOfText * 1000 * 1000, 12345);
        if (runChild({path, label}) != 0)
            return 1;
    }
    return 0;
}
