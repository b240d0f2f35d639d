#include "support/ScreenStates.h"

#include "platform/PictureButton.h"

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
