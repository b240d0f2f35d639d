// The screen changes a user waits for, through the real handlers of the shown
// main window at 1920 x 1080, started as the program starts, with the default
// settings (animations on, speed level "Normal"): the time from the command
// until its last step is on screen and the window answers input again.
// Target: every screen change at most 0.5 s. Then the open panel up and
// cancelled at each speed level: level 1 ("Sehr langsam") visibly slower
// than 3. Settings go to a temporary folder and sounds to a recorder. Runs
// headless (QT_QPA_PLATFORM=offscreen) or on a display.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "find/frmFind.h"
#include "platform/window/EventPump.h"
#include "platform/window/Form.h"
#include "platform/window/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr double Target = 0.5;
int slow = 0;

double report(const char* what, const std::function<void()>& step) {
    const double seconds = bench::secondsUntilAnswering(step);
    std::printf("%-34s %.3f s (target %.1f s)%s\n", what, seconds, Target, seconds > Target ? "  TOO SLOW" : "");
    if (seconds > Target)
        ++slow;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    platform::settings::useFolder(folder.path());
    platform::ScriptedBoxes boxes;
    platform::sound::Recorder sounds;
    // The greeting's question about the readme.
    boxes.answer(platform::mb::No);
    Main(QString());

    MainScreen& s = platform::instanceOf<MainScreen>();
    platform::twips::Move(&s, 0, 0, 1920 * 15, 1080 * 15);
    bench::secondsUntilAnswering([] {});
    s.Dir1->setPath(folder.path());

    report("open panel up", [&] { s.LabelOpen_Click(); });
    report("open panel cancelled", [&] { s.Command2_Click(); });
    report("new document", [&] { s.LabelNew_Click(); });
    s.Text2->setText(QStringLiteral("Ein Text zum Suchen"));
    report("save-as panel up", [&] { s.LabelSave_Click(); });
    report("save-as panel cancelled", [&] { s.Command4_Click(); });

    // The find dialog is modal: it is closed from inside its own loop.
    double findUp = 0;
    QElapsedTimer findClock;
    report("find dialog up and closed", [&] {
        findClock.start();
        QTimer::singleShot(0, [&] {
            findUp = findClock.nsecsElapsed() / 1e9;
            platform::instanceOf<frmFind>().LabelCancel_Click();
        });
        s.LabelSearch_Click();
    });
    std::printf("%-34s %.3f s (target %.1f s)\n", "  of which the dialog coming up", findUp, Target);

    boxes.answer(platform::mb::No);
    report("close (changes not saved)", [&] { s.LabelClose_Click(); });
    report("help page up", [&] { s.Label3_Click(); });
    report("help page closed", [&] { s.InfoClose_Click(); });

    std::printf("\nopen panel up and cancelled, by speed level:\n");
    for (int level : {1, 2, 3, 5}) {
        SetAnimationDelay(level);
        const double seconds = bench::secondsUntilAnswering([&] {
            s.LabelOpen_Click();
            s.Command2_Click();
        });
        std::printf("  level %d: %.3f s\n", level, seconds);
    }
    SetAnimationDelay(3);
    std::printf("(target: level 1 visibly slower than level 3)\n");

    // The greeting and the close question are expected.
    if (boxes.shown().size() > 2)
        std::printf("unexpected message: %s\n", qPrintable(boxes.shown().back().prompt));
    std::printf("%s\n", slow == 0 ? "all screen changes within the target" : "some screen changes too slow");
    return 0;
}
