#include "shell/MainScreen.h"

#include "platform/MessageBox.h"
#include "platform/RichEdit.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>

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
    EXPECT_EQ(s.OpenFailed, 1);
    EXPECT_EQ(s.Text2->rawText(), QByteArray("bleibt"));
    EXPECT_EQ(document(), before);
    EXPECT_TRUE(s.TextIsUnmodified());
}
