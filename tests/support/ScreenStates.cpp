#include "support/ScreenStates.h"

#include "platform/window/PictureButton.h"
#include "platform/desktop/ProgramEnd.h"

#include <exception>

QString question(const QString& name) {
    const QChar cr(13);
    return name + cr + QStringLiteral("wurde geändert.") + cr + cr
           + QStringLiteral("Möchten Sie die Änderungen speichern?");
}

QString ScreenTest::sound(const QString& word) {
    const QString path = scratchFile(SoundKeyForWord(word) + QStringLiteral(".wav"));
    writeFile(path, "RIFF");
    SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(word), path);
    return QStringLiteral("async:") + path;
}

namespace {

// Hands its widget the mouse release itself and keeps a ProgramEnded thrown
// from there, instead of letting Qt call the widget.
class EndCatcher : public QObject {
public:
    std::exception_ptr ended;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        try {
            watched->event(event);
        } catch (const platform::ProgramEnded&) {
            ended = std::current_exception();
        }
        return true;
    }
};

}  // namespace

void ShownScreenTest::pressAndRelease(QWidget* control, Qt::MouseButton button, std::optional<QPoint> local,
                                      bool ends) {
    const QPoint inWindow = control->mapTo(&s, local.value_or(control->rect().center()));
    QWidget* top = s.childAt(inWindow);
    ASSERT_NE(top, nullptr);
    const QPoint at = top->mapFrom(&s, inWindow);
    EndCatcher catcher;
    if (ends)
        top->installEventFilter(&catcher);
    QTest::mousePress(top, button, {}, at);
    QTest::mouseRelease(top, button, {}, at);
    top->removeEventFilter(&catcher);
    if (catcher.ended)
        std::rethrow_exception(catcher.ended);
}

namespace screens {

namespace {

bool shown(const QWidget* w) { return !w->isHidden(); }

void click(QWidget* control) {
    QTest::mousePress(control, Qt::LeftButton, {}, control->rect().center());
    QTest::mouseRelease(control, Qt::LeftButton, {}, control->rect().center());
}

}  // namespace

void closedScreen(MainScreen& s) {
    if (shown(s.Command4))
        click(s.Command4);
    if (shown(s.Command2))
        click(s.Command2);
    if (shown(s.text1))
        click(s.InfoClose);
    if (shown(s.Text2)) {
        s.SetUnmodifiedText();
        click(s.LabelClose);
    }
}

void editorView(MainScreen& s) {
    closedScreen(s);
    click(s.LabelNew);
}

void openPanel(MainScreen& s) {
    closedScreen(s);
    click(s.LabelOpen);
}

void savePanel(MainScreen& s) {
    editorView(s);
    click(s.LabelSave);
}

void helpPage(MainScreen& s) {
    closedScreen(s);
    click(s.Label3);
}

}  // namespace screens
