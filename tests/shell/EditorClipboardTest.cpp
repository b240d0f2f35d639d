#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/window/Keys.h"
#include "services/Funktionen.h"
#include "shell/EditorWatchState.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextDocument>
#include <QTest>

#include <functional>

namespace {

QDateTime stamped() { return QDateTime(QDate(2010, 12, 2), QTime(14, 5, 33)); }

void putOnClipboard(const QString& text, const QString& html = {}) {
    auto* data = new QMimeData;
    if (!text.isNull())
        data->setText(text);
    if (!html.isNull())
        data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

class DateStamps : public TolvendiTest {
protected:
    ~DateStamps() override { SetClock({}); }
};

TEST_F(DateStamps, StarDateJoinsYearDigitMonthDayHourMinute) {
    const struct {
        QDateTime when;
        const char* stamp;
    } cases[] = {
        {QDateTime(QDate(2010, 12, 2), QTime(14, 5)), "01202.1405"},
        {QDateTime(QDate(2011, 1, 1), QTime(9, 7)), "10101.0907"},
        {QDateTime(QDate(2019, 7, 31), QTime(0, 0)), "90731.0000"},
        // Seconds do not count, and only the year's last digit does.
        {QDateTime(QDate(2020, 12, 2), QTime(14, 5, 59)), "01202.1405"},
        {QDateTime(QDate(1999, 10, 31), QTime(23, 59)), "91031.2359"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeStarDate(c.when), QString::fromLatin1(c.stamp)) << c.when.toString().toStdString();
}

TEST_F(DateStamps, StarDateReadsTheClockOnce) {
    // A clock that moves on at every reading: one reading gives one moment.
    int readings = 0;
    SetClock([&] { return QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59)).addSecs(readings++); });
    EXPECT_EQ(MakeStarDate(), QStringLiteral("01231.2359"));
    EXPECT_EQ(readings, 1);
}

TEST_F(DateStamps, GeneralDateIsShortDateBlankLongTimeWithFourDigitYear) {
    EXPECT_EQ(GeneralDateText(stamped()), QStringLiteral("02.12.2010 14:05:33"));
    EXPECT_EQ(GeneralDateText(QDateTime(QDate(2010, 12, 2), QTime(0, 0, 0))), QStringLiteral("02.12.2010"));
    EXPECT_EQ(GeneralDateText(QDateTime(QDate(2010, 12, 2), QTime(0, 0, 1))), QStringLiteral("02.12.2010 00:00:01"));
    EXPECT_EQ(GeneralDateText(QDateTime(QDate(2010, 12, 2), QTime(0, 0, 0, 500))), QStringLiteral("02.12.2010"));

    // Another locale's own order and marks, still without a time zone.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString american = GeneralDateText(stamped());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(american.simplified(), QStringLiteral("12/2/2010 2:05:33 PM"));
}

class EditorClipboard : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();

    EditorClipboard() {
        screen.show();
        screen.Text2->show();
        screen.Text2->setEnabled(true);
        screen.Text2->setText(QString());
        QGuiApplication::clipboard()->clear();
        SetClock([] { return stamped(); });
    }
    ~EditorClipboard() override {
        SetClock({});
        screen.Text2->setEnabled(true);
    }

    void select(int start, int length) {
        screen.Text2->setSelStart(start);
        screen.Text2->setSelLength(length);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(screen.Text2, key, modifiers);
    }
    static QStringList clipboardFormats() { return QGuiApplication::clipboard()->mimeData()->formats(); }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(EditorClipboard, StampKeysReplaceTheSelectionOnceWithAnyModifier) {
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        screen.Text2->setText(QStringLiteral("Datum: XX."));
        select(7, 2);
        press(Qt::Key_F5, modifiers);
        EXPECT_EQ(screen.Text2->Text(), QStringLiteral("Datum: 02.12.2010 14:05:33.")) << int(modifiers);

        screen.Text2->setText(QStringLiteral("Sternzeit "));
        select(10, 0);
        press(Qt::Key_F6, modifiers);
        EXPECT_EQ(screen.Text2->Text(), QStringLiteral("Sternzeit 01202.1405")) << int(modifiers);
    }
}

TEST_F(EditorClipboard, DateStampAtMidnightIsTheDateAlone) {
    SetClock([] { return QDateTime(QDate(2011, 1, 1), QTime(0, 0)); });
    screen.InsertDateTime();
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("01.01.2011"));
}

TEST_F(EditorClipboard, StampsLeaveALockedEditorAlone) {
    const QString encoded = QStringLiteral("verschlüsselt");
    screen.Text2->setText(encoded);
    select(0, 0);
    screen.Text2->setEnabled(false);
    for (int key : {platform::keys::F1 + 4, platform::keys::F1 + 5}) {
        int keyCode = key, shift = 0;
        screen.Form_KeyDown(keyCode, shift);
    }
    screen.InsertDateTime();
    screen.InsertStarDate();
    EXPECT_EQ(screen.Text2->Text(), encoded);
}

TEST_F(EditorClipboard, CopyLeavesPlainTextAloneOnTheClipboard) {
    putOnClipboard(QStringLiteral("alt"), QStringLiteral("<b>alt</b>"));
    screen.Text2->setText(QStringLiteral("Zeile eins\r\nzwei\u00A0drei"));
    select(6, 12);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardFormats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(clipboardText(), QStringLiteral("eins\nzwei\u00A0d"));
    EXPECT_EQ(screen.txtClip->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
              QStringLiteral("eins\nzwei\u00A0d"));
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("Zeile eins\r\nzwei\u00A0drei"));
}

TEST_F(EditorClipboard, CutMovesTheSelectionToTheClipboard) {
    screen.Text2->setText(QStringLiteral("abcdef"));
    select(1, 3);
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("bcd"));
    EXPECT_EQ(clipboardFormats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("aef"));
}

TEST_F(EditorClipboard, CopyAndCutWithoutSelectionAreLeftToTheEditor) {
    putOnClipboard(QStringLiteral("vorher"));
    screen.Text2->setText(QStringLiteral("abc"));
    select(1, 0);
    for (int key : {int('C'), int('X')}) {
        int keyCode = key, shift = platform::keys::CtrlMask;
        screen.Text2_KeyDown(keyCode, shift);
        EXPECT_EQ(keyCode, key);
    }
    EXPECT_EQ(clipboardText(), QStringLiteral("vorher"));
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("abc"));
}

TEST_F(EditorClipboard, PasteInsertsOnlyThePlainTextOnce) {
    putOnClipboard(QStringLiteral("fett\nneu"), QStringLiteral("<b>fett</b><br>neu"));
    screen.Text2->setText(QStringLiteral("[alt]"));
    select(1, 3);
    press(Qt::Key_V, Qt::ControlModifier);
    // The editor's own paste must not run as well.
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("[fett\r\nneu]"));
    EXPECT_EQ(screen.Text2->SelStart(), 10);
}

TEST_F(EditorClipboard, PasteOfNoTextRemovesTheSelection) {
    putOnClipboard(QString(), QStringLiteral("<img src=x>"));
    screen.Text2->setText(QStringLiteral("abcdef"));
    select(2, 2);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("abef"));
    select(1, 0);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("abef"));
}

TEST_F(EditorClipboard, LargeTextsPassWholeWithoutTheStagingBox) {
    const QString big = QString(300'000, u'x') + QStringLiteral("\r\n") + QString(1'000'000, u'y');
    screen.Text2->setText(big);
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QString(big).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(screen.txtClip->toPlainText().isEmpty());
    select(0, 0);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(screen.Text2->Length(), 2 * big.size());
}

TEST_F(EditorClipboard, CtrlASelectsEverythingAndIsSwallowedEvenWhenEmpty) {
    screen.Text2->setText(QStringLiteral("eins\r\nzwei"));
    select(3, 0);
    int keyCode = 'A', shift = platform::keys::CtrlMask;
    screen.Text2_KeyDown(keyCode, shift);
    EXPECT_EQ(keyCode, 0);
    EXPECT_EQ(screen.Text2->SelStart(), 0);
    EXPECT_EQ(screen.Text2->SelLength(), 10);

    screen.Text2->setText(QString());
    keyCode = 'A';
    screen.Text2_KeyDown(keyCode, shift);
    EXPECT_EQ(keyCode, 0);
    EXPECT_EQ(screen.Text2->SelLength(), 0);
}

TEST_F(EditorClipboard, OtherCombinationsReachTheEditorUnchanged) {
    putOnClipboard(QStringLiteral("vorher"));
    screen.Text2->setText(QStringLiteral("abc"));
    select(0, 3);
    using namespace platform::keys;
    const struct {
        int key, shift;
    } cases[] = {
        {'V', CtrlMask | ShiftMask}, {'C', CtrlMask | AltMask}, {'A', CtrlMask | ShiftMask},
        {'V', 0},                    {Insert, CtrlMask},        {Insert, ShiftMask},
        {Delete, ShiftMask},         {'Z', CtrlMask},
    };
    for (const auto& c : cases) {
        int keyCode = c.key, shift = c.shift;
        screen.Text2_KeyDown(keyCode, shift);
        EXPECT_EQ(keyCode, c.key) << c.key << " " << c.shift;
        EXPECT_EQ(shift, c.shift);
    }
    EXPECT_EQ(clipboardText(), QStringLiteral("vorher"));
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("abc"));
}

TEST_F(EditorClipboard, TypedCharactersAreRecorded) {
    press(Qt::Key_Q);
    EXPECT_EQ(screen.editorWatch().LastKeyAscii, 'q');
    press(Qt::Key_Return);
    EXPECT_EQ(screen.editorWatch().LastKeyAscii, 13);
    EXPECT_EQ(screen.Text2->Text(), QStringLiteral("q\r\n"));
    screen.editorWatch().LastKeyAscii = 0;
}

TEST_F(EditorClipboard, FocusGoesToTheEditorAndFailuresAreIgnored) {
    screen.Dateiname->show();
    // Not qWaitForWindowActive: a window counts as active there while a
    // dialog it owns has the focus, and an earlier test's find dialog may.
    // Offscreen, a window hidden and shown again (as an earlier test's start
    // does) stays the focus window, so asking it changes nothing and the
    // application has no active window until another window had the focus.
    if (QGuiApplication::focusWindow() == screen.windowHandle() && QApplication::activeWindow() != &screen) {
        QWidget other;
        other.show();
        // Best effort: the ask below is what the test waits for.
        static_cast<void>(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, WaitMs));
    }
    // Asked again while waited for, as a person clicks the window again: a
    // window an earlier test left may take the activation after the ask.
    const bool active = QTest::qWaitFor([&] {
        if (QApplication::activeWindow() != &screen)
            screen.activateWindow();
        return QApplication::activeWindow() == &screen;
    }, WaitMs);
    const QWidget* holder = QApplication::activeWindow();
    ASSERT_TRUE(active) << "the active window is "
                        << (holder ? holder->metaObject()->className() : "none") << " "
                        << (holder ? holder->windowTitle().toStdString() : std::string());
    for (void (MainScreen::*focus)() : {&MainScreen::SetTextFocus, &MainScreen::TxtSetFoc}) {
        screen.Dateiname->setFocus();
        // Not `(screen.*focus)()`: GCC's vptr check evaluates a member object
        // of such a call only on the virtual path and calls through garbage.
        std::invoke(focus, screen);
        EXPECT_TRUE(screen.Text2->hasFocus());
    }
    screen.Text2->hide();
    screen.SetTextFocus();
    screen.Text2->show();
    screen.Text2->setEnabled(false);
    screen.TxtSetFoc();
    EXPECT_TRUE(boxes.shown().empty());
}
