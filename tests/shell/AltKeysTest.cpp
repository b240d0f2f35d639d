#include "shell/MainScreen.h"

#include "find/frmFind.h"
#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "support/ScreenStates.h"
#include "support/TestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// Alt keys run their commands and type nothing anywhere; AltGr characters
// type as usual. Every key goes to the focused control as a person types it.
class AltKeys : public ShownScreenTest {};

TEST_F(AltKeys, CommandsInTheEditorLeaveTheTextAndTheSavedFileAlone) {
    const QString path = scratchFile(QStringLiteral("brief.txt"));
    writeFile(path, "abc");
    openByKeys(path);

    s.Text2->setSelStart(3);
    type(QStringLiteral("de"));
    alt(Qt::Key_S);
    EXPECT_EQ(readFile(path), QByteArray("abcde"));
    EXPECT_TRUE(s.TextIsUnmodified());
    alt(Qt::Key_S);
    EXPECT_EQ(readFile(path), QByteArray("abcde"));

    // Alt keys without a command, and Alt with Shift, type nothing either.
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_Odiaeresis, Qt::Key_1, Qt::Key_Space})
        alt(key);
    alt(Qt::Key_S, Qt::ShiftModifier);
    alt(Qt::Key_X, Qt::ShiftModifier);
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("abcde"));
    EXPECT_TRUE(s.TextIsUnmodified());

    // Close asks nothing about a change nobody made; New starts empty.
    alt(Qt::Key_C);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(s.Text2->isHidden());
    EXPECT_TRUE(s.Text2->isEmpty());
    alt(Qt::Key_N);
    EXPECT_FALSE(s.Text2->isHidden());
    EXPECT_TRUE(s.Text2->isEmpty());
    EXPECT_TRUE(s.TextIsUnmodified());
}

TEST_F(AltKeys, TheSaveAsNameBoxTakesOnlyTypedText) {
    alt(Qt::Key_N);
    type(QStringLiteral("neu"));
    alt(Qt::Key_A);
    ASSERT_FALSE(s.Command3->isHidden());
    ASSERT_EQ(focusIn(&s), s.Dateiname);
    const QString target = scratchFile(QStringLiteral("neu.txt"));
    s.Dateiname->clear();
    type(target);
    alt(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(s.Dateiname->text(), target);
    alt(Qt::Key_K);
    EXPECT_EQ(readFile(target), QByteArray("neu"));
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));

    // The save-as panel's Cancel by Alt+A leaves the name box as typed.
    alt(Qt::Key_A);
    s.Dateiname->setText(QStringLiteral("x"));
    s.Dateiname->setFocus();
    alt(Qt::Key_A);
    EXPECT_TRUE(s.Command4->isHidden());
    EXPECT_EQ(s.Dateiname->text(), QStringLiteral("x"));
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("neu"));
}

TEST_F(AltKeys, TheFindDialogsBoxesAndTheMatchStayAsTyped) {
    alt(Qt::Key_N);
    type(QStringLiteral("a b c b"));
    s.Text2->setSelStart(0);
    QString search, replace;
    QTimer::singleShot(0, [&] {
        frmFind& d = platform::instanceOf<frmFind>();
        d.Text1->setFocus();
        d.Text1->clear();
        type(&d, QStringLiteral("b"));
        alt(&d, Qt::Key_K);  // finds the first "b"
        d.TextReplace->setFocus();
        type(&d, QStringLiteral("X"));
        alt(&d, Qt::Key_E);  // replaces it and finds the next
        alt(&d, Qt::Key_F);
        search = d.Text1->text();
        replace = d.TextReplace->text();
        alt(&d, Qt::Key_A);
    });
    alt(Qt::Key_F);
    EXPECT_EQ(search, QStringLiteral("b"));
    EXPECT_EQ(replace, QStringLiteral("X"));
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("a X c b"));
    EXPECT_FALSE(platform::instanceOf<frmFind>().isVisible());
}

// AltGr reaches Qt in three forms depending on the desktop; the character it
// gives types in every one, and no Alt command runs for it.
TEST_F(AltKeys, AltGrCharactersStillType) {
    alt(Qt::Key_N);
    struct Case {
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {Qt::Key_Q, "@", Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_E, "€", Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_At, "@", Qt::GroupSwitchModifier},
        {Qt::Key_E, "€", Qt::GroupSwitchModifier},
        {Qt::Key_7, "{", Qt::AltModifier},
        {Qt::Key_ssharp, "\\", Qt::AltModifier},
        {Qt::Key_E, "€", Qt::AltModifier},
        {Qt::Key_F, "đ", Qt::AltModifier},
        {Qt::Key_S, "ſ", Qt::AltModifier},
    };
    QString expected;
    QLineEdit box;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString());
        expected += text;
        QTest::sendKeyEvent(QTest::Click, focusIn(&s), c.key, text, c.modifiers);
        QTest::sendKeyEvent(QTest::Click, &box, c.key, text, c.modifiers);
        EXPECT_EQ(s.Text2->Text(), expected);
        EXPECT_EQ(box.text(), expected);
    }
    EXPECT_FALSE(platform::instanceOf<frmFind>().isVisible());
    EXPECT_TRUE(s.Command3->isHidden());
}

TEST_F(AltKeys, NoTextBoxOfTheProgramTypesAnAltKey) {
    QLineEdit box;
    box.setText(QStringLiteral("b"));
    for (Qt::Key key : {Qt::Key_K, Qt::Key_A, Qt::Key_X, Qt::Key_5})
        QTest::keyClick(&box, key, Qt::AltModifier);
    QTest::keyClick(&box, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(box.text(), QStringLiteral("b"));
    QTest::keyClick(&box, Qt::Key_K);
    EXPECT_EQ(box.text(), QStringLiteral("bk"));
}
