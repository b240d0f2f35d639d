// Opening a 100 MB text file through the open panel's OK with animations off:
// the time from the OK click until the editor has painted the text, and the
// time of a cancel back to that document until the window answers input
// again. Settings go to a temporary folder and sounds to a recorder. Runs
// headless (QT_QPA_PLATFORM=offscreen) or on a display.
// Target: at most 0.5 s for the open.

#include "shell/MainScreen.h"

#include "BenchSupport.h"

#include "platform/window/EventPump.h"
#include "platform/files/FileLists.h"
#include "platform/window/MessageBox.h"
#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/desktop/SoundDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Waits until the editor's viewport has been painted while holding text.
class TextPaintWatch : public QObject {
public:
    explicit TextPaintWatch(platform::RichEdit* editor) : editor_(editor) { editor->viewport()->installEventFilter(this); }
    void wait() {
        while (!painted_)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !editor_->isEmpty() && !editor_->isHidden())
            painted_ = true;
        return false;
    }

private:
    platform::RichEdit* editor_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::Sandbox sandbox;
    QTemporaryDir& folder = sandbox.folder;

    const QString path = folder.filePath(QStringLiteral("gross.txt"));
    bench::writeLines(path, 100 * 1000 * 1000,
                      QByteArray("Eine Zeile Text mit Umlauten: Größe, Maß, 5 €, und noch etwas mehr.\r\n"));

    MainScreen& s = platform::loaded<MainScreen>();
    s.show();
    s.Dir1->setPath(folder.path());
    s.LabelOpen_Click();
    s.Dateiname->setText(QStringLiteral("gross.txt"));
    TextPaintWatch painted(s.Text2);
    QElapsedTimer clock;
    clock.start();
    s.Command1_Click();
    painted.wait();
    const double open = clock.nsecsElapsed() / 1e9;
    std::printf("open 100 MB, OK click to painted text, animations off: %.3f s (target 0.5 s), %lld characters\n", open,
                static_cast<long long>(s.Text2->Length()));

    s.LabelOpen_Click();
    const double cancel = bench::secondsUntilAnswering([&] { s.Command2_Click(); });
    std::printf("cancel back to the 100 MB document: %.3f s\n", cancel);
    if (!sandbox.boxes.shown().empty())
        std::printf("unexpected message: %s\n", qPrintable(sandbox.boxes.shown()[0].prompt));
    return 0;
}
