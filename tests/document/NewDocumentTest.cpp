#include "shell/MainScreen.h"

#include "document/DocumentState.h"
#include "platform/settings/SettingsStore.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QTimer>

#include <initializer_list>

class NewDocument : public ShownScreenTest {};

// Whatever was open before, a new document is written as UTF-8 without BOM
// with LF line ends.
TEST_F(NewDocument, IsUtf8WithLfAfterEveryKindOfFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"ansi.txt", "Gr\xF6\xDF" "e\r\nzwei\r\n"},
        {"bom.txt", "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e\r\n"},
        {"cr.txt", "a\rb\r"},
        {"lf.txt", "a\nb\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = scratchFile(QString::fromLatin1(c.name));
        writeFile(path, c.bytes);
        openByKeys(path);
        // The key table refuses New while the open is pending: close first.
        alt(Qt::Key_C);
        alt(Qt::Key_N);
        ASSERT_FALSE(s.Text2->isHidden());
        ASSERT_TRUE(s.Text2->isEmpty());
        QTest::sendKeyEvent(QTest::Click, focusIn(&s), Qt::Key_Adiaeresis, QStringLiteral("ä"), {});
        QTest::sendKeyEvent(QTest::Click, focusIn(&s), Qt::Key_E, QStringLiteral("€"),
                            Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(focusIn(&s), Qt::Key_Return);
        type(QStringLiteral("b"));
        alt(Qt::Key_S);
        ASSERT_FALSE(s.Command3->isHidden());
        const QString target = scratchFile(QStringLiteral("neu%1.txt").arg(++n));
        s.Dateiname->clear();
        type(target);
        alt(Qt::Key_K);

        EXPECT_EQ(readFile(target), QByteArray("\xC3\xA4\xE2\x82\xAC\nb"));
        EXPECT_EQ(readFile(path), c.bytes);
    }
}

// After New and Open the loaded file is the document: leaving the save-as
// panel raises the open button again, and the close button is where it was.
TEST_F(NewDocument, ALoadedFileIsNoLongerTheNewOne) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "abc");
    for (Qt::Key leave : {Qt::Key_A, Qt::Key_K}) {
        SCOPED_TRACE(leave == Qt::Key_A ? "Abbrechen" : "OK");
        alt(Qt::Key_N);
        // Leaving the save-as panel clears the pending New, which holds Open back.
        alt(Qt::Key_A);
        alt(Qt::Key_A);
        openByKeys(path);
        alt(Qt::Key_A);
        ASSERT_FALSE(s.Command3->isHidden());
        if (leave == Qt::Key_K) {
            s.Dateiname->setText(scratchFile(QStringLiteral("kopie.txt")));
            s.Dateiname->setFocus();
        }
        alt(leave);
        ASSERT_TRUE(s.Command3->isHidden());
        EXPECT_TRUE(s.LabelNew->isHidden());
        EXPECT_FALSE(s.LabelOpen->isHidden());

        clickOver(s.LabelClose);
        EXPECT_TRUE(s.Text2->isHidden());
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));
    }
}

// Close and New from a pause of the open's last animation would close the
// screen under a caption naming the loaded file.
TEST_F(NewDocument, CloseAndNewWaitForTheOpenToFinish) {
    const QString path = scratchFile(QStringLiteral("datei.txt"));
    writeFile(path, "abc");
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    alt(Qt::Key_O);
    s.Dateiname->setText(path);
    bool tried = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (s.Text2->isHidden() || s.documentState().CurrentFilePath == path)
            return;
        tried = true;
        alt(Qt::Key_C);
        alt(Qt::Key_N);
        s.LabelClose_Click();
        s.LabelNew_Click();
    });
    during.start(0);
    alt(Qt::Key_K);
    during.stop();

    ASSERT_TRUE(tried);
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("abc"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi - ") + path);
    EXPECT_EQ(s.documentState().CurrentFilePath, path);
    EXPECT_EQ(s.documentState().LoadCount, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{s.FInfo, s.Label2, s.LabelSearch, s.LabelSaveNow})
        EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(s.DemoForm->isHidden());
}
