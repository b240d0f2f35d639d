// What the main window costs while nobody touches it, and what one keystroke
// costs, with an empty document and with 100 MB of text in the editor.
//
//   MainIdleBench            generates the 100 MB text in a temporary folder
//   MainIdleBench <seconds>  idles for that long instead of 10 s
//
// The window shows the editor view with the timers of that view running:
// Timer1, Timer2, Timer4, Timer6, Timer9, Timer10 and Timer11 (the idle
// drawing's Timer5 is off there). Settings go to a temporary folder and
// sounds to a recorder, so the user's own stay untouched. Runs headless
// (QT_QPA_PLATFORM=offscreen) or on a display. Target: idle at most 1% of
// one core, whatever the size of the document. For comparison it first
// measures the same timers with empty handlers: two 1 ms timers wake the
// process a thousand times a second, which alone may cost more than that.

#include "BenchSupport.h"
#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void showEditorView(MainScreen& s) {
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelPrint, s.LabelSave, s.LabelClose, s.Text2,
                                                      s.LabelSearch, s.LabelSaveNow, s.LabelEncode, s.FInfo})
        w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{s.LabelOpen, s.LabelNew, s.Label3, s.DemoForm, s.File1,
                                                      s.Dir1, s.Drive1, s.Endungen, s.Dateiname, s.PicOkCancel})
        w->hide();
    s.Form_Resize();
    for (platform::Timer* t : {s.Timer1, s.Timer2, s.Timer4, s.Timer6, s.Timer9, s.Timer10, s.Timer11})
        t->setEnabled(true);
    s.Timer5->setEnabled(false);
}

// Lets the event loop run untouched and returns the CPU share of one core.
double idleShare(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    loop.exec();
    return (processCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9) * 100.0;
}

// The same timers with empty handlers while the window's own are stopped:
// what the toolkit's wake-ups cost on this machine, whatever the handlers do.
double bareTimersShare(MainScreen& s, double seconds) {
    const std::initializer_list<platform::Timer*> running{s.Timer1, s.Timer2, s.Timer4, s.Timer6,
                                                          s.Timer9, s.Timer10, s.Timer11};
    std::vector<std::unique_ptr<QTimer>> bare;
    for (platform::Timer* t : running) {
        bare.push_back(std::make_unique<QTimer>());
        QObject::connect(bare.back().get(), &QTimer::timeout, [] {});
        bare.back()->start(t->Interval());
        t->setEnabled(false);
    }
    const double share = idleShare(seconds);
    bare.clear();
    for (platform::Timer* t : running)
        t->setEnabled(true);
    return share;
}

void settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One typed character at the end of the text: the key with the repaint it
// causes, and the watch's ticks that follow the change (Timer9 and Timer11).
struct Keystroke {
    double keyMs;
    double watchUs;
};

Keystroke keystroke(MainScreen& s) {
    s.Text2->SendScintilla(Sci::SCI_DOCUMENTEND);
    s.Timer9_Timer();  // the first change loads the options window once
    settle();
    constexpr int Keys = 50;
    qint64 keyNs = 0;
    qint64 watchNs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < Keys; ++i) {
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(s.Text2, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(s.Text2, &release);
        s.Text2->viewport()->repaint();
        keyNs += timer.nsecsElapsed();
        timer.start();
        s.Timer9_Timer();
        s.Timer11_Timer();
        watchNs += timer.nsecsElapsed();
    }
    return {keyNs / 1e6 / Keys, watchNs / 1e3 / Keys};
}

// The cost of one tick that finds nothing to do, in microseconds.
template <typename Tick>
double tickMicroseconds(Tick tick) {
    constexpr int Ticks = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Ticks; ++i)
        tick();
    return timer.nsecsElapsed() / 1e3 / Ticks;
}

void report(const char* label, MainScreen& s, double seconds) {
    std::printf("idle CPU with %s: %.2f%% of one core\n", label, idleShare(seconds));
    std::printf("%s: Timer9 tick %.2f us, Timer10 tick %.2f us, Timer11 tick %.2f us (nothing to do)\n", label,
                tickMicroseconds([&] { s.Timer9_Timer(); }), tickMicroseconds([&] { s.Timer10_Timer(); }),
                tickMicroseconds([&] { s.Timer11_Timer(); }));
    const Keystroke key = keystroke(s);
    std::printf("%s: keystroke at the end with repaint %.3f ms, the watch's ticks after it %.1f us\n", label,
                key.keyMs, key.watchUs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10.0;

    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    platform::settings::useFolder(folder.filePath(QStringLiteral("settings")));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("FullScreen"), QStringLiteral("0"));
    platform::sound::Recorder sounds;

    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    showEditorView(s);
    settle();

    std::printf("idle CPU of the same timers with empty handlers: %.2f%% of one core\n", bareTimersShare(s, seconds));
    report("an empty document", s, seconds);

    const QString path = folder.filePath(QStringLiteral("text-100.txt"));
    bench::writeGermanText(path, 100 * 1000 * 1000, 4711);
    s.Text2->LoadFile(path);
    settle();
    report("100 MB", s, seconds);
    return 0;
}
