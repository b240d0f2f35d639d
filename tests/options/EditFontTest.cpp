#include "options/EditFont.h"
#include "options/Options.h"
#include "options/SoundFolder.h"
#include "platform/editor/RichEdit.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "shell/MainScreen.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QTimer>

namespace {

const QStringList Families = {QStringLiteral("Zeta Mono"), QStringLiteral("Alpha Sans"), QStringLiteral("MS Sans Serif"),
                              QStringLiteral("Beta Serif")};

// The options dialog open over an editor in 9,75 point "MS Sans Serif" with
// the stored colours, a few fonts on the desktop, and the font dialog opened
// by a click on "Font ändern".
class EditFontDialog : public TolvendiTest {
protected:
    MainScreen& screen = platform::loaded<MainScreen>();
    Options& options = platform::instanceOf<Options>();
    EditFont& dialog = platform::instanceOf<EditFont>();
    platform::RichEdit& editor = *screen.Text2;

    EditFontDialog() {
        EditFont::setFamiliesForTests(Families);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("BackColor"), QStringLiteral("0"));
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("16776960"));
        editor.setText(QStringLiteral("Hallo Welt"));
        editor.setSelFontName(QStringLiteral("MS Sans Serif"));
        editor.setSelFontSize(9.75);
        editor.setSelBold(true);
        editor.setBackColor(0);
        editor.setSelColor(16776960);
        editor.setSelStart(3);
        screen.Timer11->setEnabled(false);  // as the options dialog's opener leaves it
        options.ensureLoaded();
        options.show();
    }
    ~EditFontDialog() override {
        EditFont::setFamiliesForTests({});
        for (platform::Form* f : std::initializer_list<platform::Form*>{&dialog, &options})
            if (f->isLoaded()) {
                f->setEnabled(true);
                f->Unload();
            }
    }

    void openDialog() { QTest::mouseClick(options.Command4, Qt::LeftButton); }
    static void clickRow(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        list->scrollToItem(items.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    }
    static QStringList rows(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    static void press(QWidget* w) {
        QTest::mousePress(w, Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton);
    }
};

TEST_F(EditFontDialog, OpensOnTheEditorsFontWithTheListsFilled) {
    openDialog();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_FALSE(options.isEnabled());
    EXPECT_EQ(rows(dialog.List1), (QStringList{QStringLiteral("Alpha Sans"), QStringLiteral("Beta Serif"),
                                               QStringLiteral("MS Sans Serif"), QStringLiteral("Zeta Mono")}));
    EXPECT_EQ(rows(dialog.List2),
              QStringLiteral("8 9 10 12 14 16 18 20 22 24 26 28 30 32 36 38 42").split(u' '));
    EXPECT_EQ(dialog.List1->currentItem()->text(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.Schrift->text(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.Size->text(), QStringLiteral("9,75"));  // no such entry
    EXPECT_EQ(dialog.List2->currentItem(), nullptr);
    EXPECT_EQ(dialog.text1->text(), QStringLiteral("AaBbCc 123"));
    EXPECT_TRUE(dialog.FontBar->isHidden());
    EXPECT_TRUE(dialog.Label3->isHidden());
    EXPECT_EQ(dialog.InitialFontSize, QStringLiteral("9,75"));
}

TEST_F(EditFontDialog, PicksChangeOnlyThePreviewAndOkAppliesThem) {
    openDialog();
    clickRow(dialog.List1, QStringLiteral("Beta Serif"));
    clickRow(dialog.List2, QStringLiteral("12"));
    EXPECT_EQ(dialog.Schrift->text(), QStringLiteral("Beta Serif"));
    EXPECT_EQ(dialog.Size->text(), QStringLiteral("12"));
    EXPECT_EQ(dialog.text1->font().family(), QStringLiteral("Beta Serif"));
    EXPECT_EQ(dialog.text1->font().pointSizeF(), 12);
    dialog.Size->selectAll();
    QTest::keyClicks(dialog.Size, QStringLiteral("10,5"));
    EXPECT_EQ(dialog.text1->font().pointSizeF(), 10.5);
    QTest::keyClicks(dialog.Size, QStringLiteral("x"));  // no number: the preview keeps its size
    EXPECT_EQ(dialog.text1->font().pointSizeF(), 10.5);
    QTest::keyClick(dialog.Size, Qt::Key_Backspace);
    EXPECT_EQ(editor.SelFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(editor.SelFontSize(), 9.75);

    editor.setSelColor(255);  // picked in the options dialog, not yet stored
    editor.setSelStart(2);
    editor.setSelLength(3);
    press(dialog.LabelOK);
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(editor.SelFontName(), QStringLiteral("Beta Serif"));
    EXPECT_EQ(editor.SelFontSize(), 10.5);
    EXPECT_FALSE(editor.SelBold());
    EXPECT_EQ(editor.SelColor(), 255u);
    EXPECT_EQ(editor.SelStart(), 2);
    EXPECT_EQ(editor.SelLength(), 0);
    EXPECT_EQ(FontListLoading, 0);
}

TEST_F(EditFontDialog, CancelRestoresTheOpeningFontAndTheStoredColours) {
    struct Case {
        const char* name;
        std::function<void(EditFont&)> cancel;
    };
    const Case cases[] = {
        {"click", [](EditFont& d) { press(d.LabelCancel); }},
        {"Esc with Shift", [](EditFont& d) { QTest::keyClick(d.Schrift, Qt::Key_Escape, Qt::ShiftModifier); }},
        {"Alt+A", [](EditFont& d) { QTest::keyClick(d.Schrift, Qt::Key_A, Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        openDialog();
        clickRow(dialog.List1, QStringLiteral("Zeta Mono"));
        clickRow(dialog.List2, QStringLiteral("42"));
        editor.setSelFontSize(20);
        editor.setSelColor(255);
        editor.setBackColor(65280);
        // Alt+Shift+K is no OK.
        QTest::keyClick(dialog.Schrift, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_TRUE(dialog.isLoaded()) << c.name;
        c.cancel(dialog);
        EXPECT_FALSE(dialog.isLoaded()) << c.name;
        EXPECT_TRUE(options.isEnabled()) << c.name;
        EXPECT_EQ(editor.SelFontName(), QStringLiteral("MS Sans Serif")) << c.name;
        EXPECT_EQ(editor.SelFontSize(), 9.75) << c.name;
        EXPECT_EQ(editor.SelColor(), 16776960u) << c.name;
        EXPECT_EQ(editor.BackColor(), 0u) << c.name;
    }
}

TEST_F(EditFontDialog, AltKAppliesTheTypedTexts) {
    openDialog();
    dialog.Schrift->selectAll();
    QTest::keyClicks(dialog.Schrift, QStringLiteral("Alpha Sans"));
    dialog.Size->selectAll();
    QTest::keyClicks(dialog.Size, QStringLiteral("abc"));
    QTest::keyClick(dialog.Size, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_EQ(editor.SelFontName(), QStringLiteral("Alpha Sans"));
    EXPECT_EQ(editor.SelFontSize(), 9.75);  // no number: the size stays
}

TEST_F(EditFontDialog, ClosingWhileTheFontsLoadEndsTheLoad) {
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("Font %1").arg(i, 3, 10, QLatin1Char('0'));
    EditFont::setFamiliesForTests(many);
    // Esc arrives while the list is filling.
    QTimer::singleShot(0, &dialog, [this] { QTest::keyClick(dialog.Schrift, Qt::Key_Escape); });
    openDialog();
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(options.isEnabled());
    EXPECT_EQ(editor.SelFontName(), QStringLiteral("MS Sans Serif"));
}

TEST_F(EditFontDialog, ButtonsSlideInAndStandAtTheirPlaces) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("45"));  // does not divide 2160
    openDialog();
    EXPECT_EQ(platform::twips::Left(dialog.LabelOK), 240);
    EXPECT_EQ(platform::twips::Left(dialog.LabelCancel), 240);
    press(dialog.LabelOK);
    EXPECT_FALSE(dialog.isLoaded());
}

}  // namespace
