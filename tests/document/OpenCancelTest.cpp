#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "platform/window/MessageBox.h"
#include "platform/editor/RichEdit.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"

#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <vector>

namespace twips = platform::twips;

// The open panel's cancel gives back the document the editor held, the same
// one: nothing is copied on the way, however large it is.
class OpenCancel : public ShownScreenTest {
protected:
    long document() const { return s.Text2->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER); }
};

TEST_F(OpenCancel, GivesBackTheSameDocumentChangedAndWithoutUndo) {
    const QByteArray bytes("Gr\xfc\xdf" "e \x80\r\nzwei\rdrei\n");
    const QString path = scratchFile(QStringLiteral("alt.txt"));
    writeFile(path, bytes);
    openByKeys(path);
    QTest::keyClick(focusIn(&s), Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral("x"));
    const QByteArray typed = s.Text2->rawText();
    const long before = document();

    boxes.answer(platform::mb::No);
    alt(Qt::Key_O);
    ASSERT_FALSE(s.Command2->isHidden());
    EXPECT_TRUE(s.Text2->isEmpty());
    EXPECT_NE(document(), before);

    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    ASSERT_TRUE(s.Command2->isHidden());
    EXPECT_EQ(document(), before);
    EXPECT_EQ(s.Text2->rawText(), typed);
    EXPECT_FALSE(s.TextIsUnmodified());
    // The text comes back as a whole, as if set: no undo reaches behind it.
    QTest::keyClick(focusIn(&s), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.Text2->rawText(), typed);

    // Saved as it came back, the file holds the typed text in its own form.
    alt(Qt::Key_S);
    EXPECT_EQ(readFile(path), QByteArray("Gr\xfc\xdf" "e \x80\r\nzwei\rdrei\nx"));
}

// The file search loads over the text in view: a load that stops before it
// starts leaves that text shown, and a failed read gives it back.
TEST_F(OpenCancel, FileSearchOpenKeepsTheTextInView) {
    const QString path = scratchFile(QStringLiteral("da.txt"));
    writeFile(path, "bleibt");
    openByKeys(path);
    const long before = document();

    s.Dateiname->setText(scratchFile(QStringLiteral("fehlt.txt")));
    s.OpenFile();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("bleibt"));
    EXPECT_EQ(document(), before);

    // A sparse file past what the editor holds passes the probe, and its
    // read fails only after the editor was emptied for it.
    boxes.clear();
    const QString huge = scratchFile(QStringLiteral("riesig.txt"));
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(1) << 31));
    f.close();
    s.Dateiname->setText(huge);
    s.OpenFile();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(s.documentState().OpenFailed, 1);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("bleibt"));
    EXPECT_EQ(document(), before);
    EXPECT_TRUE(s.TextIsUnmodified());
}

namespace {

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

// With animations on, in a window of a usual screen's size: the empty
// editor's collapse and growth change nothing on screen, so their steps
// paint nothing and send nothing to the display.
class OpenCancelAnimated : public OpenCancel {
protected:
    OpenCancelAnimated() {
        twips::Move(&s, 0, 0, 1920 * 15, 1080 * 15);
        s.Form_Resize();
    }
    ~OpenCancelAnimated() override {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
    }

    // The whole window as its controls stand now.
    QImage rendered() { return s.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(OpenCancelAnimated, TheEmptyEditorsStepsShowNothingAndPaintNothing) {
    // Lines wider than the editor: the text had a horizontal scroll bar.
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += QByteArray(400, 'a' + i % 26) + "\r\n";
    const QString path = scratchFile(QStringLiteral("breit.txt"));
    writeFile(path, bytes);
    openByKeys(path);
    // The editor sets its scroll bars once it has laid out the lines it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Text2->horizontalScrollBar()->isVisible(); }, WaitMs));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));

    // What the window would show at the steps while the editor is empty
    // (sampled: a render of the whole window takes a while).
    std::vector<QImage> shown;
    int ticks = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const bool emptyEditorMoves = (!s.Text2AntiFlick->isHidden() && !s.Text2->isHidden()) ||
                                      (!s.Text2->isHidden() && s.Text2->isEmpty() && s.Command2->isHidden());
        if (emptyEditorMoves && ticks++ % 40 == 0)
            shown.push_back(rendered());
    });
    sampler.start(0);
    PaintCount editor(s.Text2->viewport());
    PaintCount cover(s.Text2AntiFlick);

    alt(Qt::Key_O);
    ASSERT_FALSE(s.Command2->isHidden());
    const std::size_t collapseSamples = shown.size();
    // The empty editor shows no scroll bar.
    EXPECT_FALSE(s.Text2->horizontalScrollBar()->isVisible());
    QTest::keyClick(focusIn(&s), Qt::Key_Escape);
    ASSERT_TRUE(s.Command2->isHidden());
    sampler.stop();

    // A thousand pixels wide and high: hundreds of steps, each of which
    // painted the cover or the editor's new strip.
    EXPECT_LT(editor.paints, 20);
    EXPECT_LT(cover.paints, 20);
    ASSERT_GE(collapseSamples, 3u);
    ASSERT_GE(shown.size() - collapseSamples, 3u);
    for (std::size_t i = 1; i < collapseSamples; ++i)
        EXPECT_TRUE(shown[i] == shown[0]) << "collapse sample " << i;
    for (std::size_t i = collapseSamples + 1; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i] == shown[collapseSamples]) << "growth sample " << i;

    // The text comes back with its scroll bar.
    QCoreApplication::processEvents();
    EXPECT_EQ(s.Text2->rawText(), bytes);
    EXPECT_TRUE(s.Text2->horizontalScrollBar()->isVisible());
}
