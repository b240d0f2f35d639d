#include "commands/Form2.h"
#include "options/OptionSettings.h"
#include "options/Options.h"
#include "platform/window/CommonDialog.h"
#include "platform/window/Form.h"
#include "platform/system/RandomSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTest>

namespace twips = platform::twips;

namespace {

// Records the order in which controls are shown.
class ShowOrder : public QObject {
public:
    explicit ShowOrder(std::initializer_list<QWidget*> watched) {
        for (QWidget* w : watched)
            w->installEventFilter(this);
    }
    QStringList names;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent)
            names << o->objectName();
        return false;
    }
};

}  // namespace

class OptionsDialog : public TolvendiTest {
protected:
    OptionsDialog() : screen(platform::loaded<MainScreen>()), o(platform::instanceOf<Options>()) {
        // The editor as start-up leaves it with nothing stored.
        editor().setText(QStringLiteral("Hallo Welt"));
        editor().setSelFontName(QStringLiteral("MS Sans Serif"));
        editor().setSelFontSize(10);
        editor().setBackColor(0);
        editor().setSelColor(16776960);
        editor().setSelStart(3);
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("0"));
        for (const QString& word : {QStringLiteral("Optionen"), QStringLiteral("OK"), QStringLiteral("Abbrechen")}) {
            const QString path = scratchFile(word + QStringLiteral(".wav"));
            writeFile(path, "RIFF....WAVE");
            SaveSetting(QStringLiteral("Sounds"), SoundKeyForWord(word), path);
        }
        platform::random::setSource([] { return 0.0; });
        MinStartOption = 0;
        FullScreenOption = 1;
        AniWaitSetting = QStringLiteral("3");
        o.Unload();
    }
    ~OptionsDialog() override {
        platform::random::setSource({});
        MinStartOption = 0;
        FullScreenOption = 1;
        screen.setEnabled(true);
    }

    platform::RichEdit& editor() { return *screen.Text2; }

    void openWithAltE() {
        QTest::keyClick(screen.Picture1, Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(o.isVisible());
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    QStringList soundWords() const {
        QStringList words;
        for (const QString& entry : sounds.played())
            words << QFileInfo(entry.section(QLatin1Char(':'), 1)).completeBaseName();
        return words;
    }
    QString option(const char* key) const {
        return GetSetting(QStringLiteral("Optionen"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }

    platform::ScriptedCommonDialogs dialogs;
    MainScreen& screen;
    Options& o;
};

TEST_F(OptionsDialog, AltEOpensTheDialogAndDisablesTheMainWindow) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
    screen.Timer5->setEnabled(true);
    ShowOrder order({o.CheckMiniTask, o.CheckAni, o.CheckLocation});
    o.CheckMiniTask->setObjectName(QStringLiteral("CheckMiniTask"));
    o.CheckAni->setObjectName(QStringLiteral("CheckAni"));
    o.CheckLocation->setObjectName(QStringLiteral("CheckLocation"));

    openWithAltE();
    EXPECT_EQ(soundWords(), QStringList{QStringLiteral("Optionen")});
    EXPECT_FALSE(screen.isEnabled());
    EXPECT_FALSE(screen.Timer5->Enabled());
    EXPECT_FALSE(screen.Timer11->Enabled());
    EXPECT_TRUE(o.Timer4->Enabled());
    for (QWidget* w : std::initializer_list<QWidget*>{o.Check2, o.Check3, o.ButAni, o.TextAni, o.Check5, o.CheckFull,
                                                      o.CheckMiniTask, o.CheckAni, o.CheckLocation, o.Label3,
                                                      o.Label4, o.Frame1, o.Frame2, o.Frame3, o.Frame4, o.Command1,
                                                      o.Command2, o.Command3, o.Command4, o.Command6})
        EXPECT_TRUE(w->isVisible()) << w->metaObject()->className();
    for (QWidget* w : std::initializer_list<QWidget*>{o.Check1, o.Check4, o.scrlAniSpeed, o.lblAniSpeed})
        EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(order.names, (QStringList{"CheckMiniTask", "CheckAni", "CheckLocation"}));
    EXPECT_DOUBLE_EQ(twips::Width(o.Label2), 5175);
    EXPECT_DOUBLE_EQ(twips::Height(o.Label2), 4575);
    EXPECT_DOUBLE_EQ(twips::Left(o.LabelOK), 240);
    EXPECT_DOUBLE_EQ(twips::Top(o.LabelCancel), 1080);

    // The idle drawing stays stopped, whatever switches it on meanwhile.
    screen.Timer5->setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.Timer5->Enabled(); }, 30'000));

    // Alt with Shift, or Ctrl, is no shortcut; Alt+K with the focus in a check box is OK.
    o.Check2->setFocus();
    QTest::keyClick(o.Check2, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClick(o.Check2, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(o.Check2, Qt::Key_A, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.Check2->Value(), 0);
    QTest::keyClick(o.Check2, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(screen.isEnabled());
    EXPECT_TRUE(screen.Timer5->Enabled());
    EXPECT_TRUE(screen.Timer11->Enabled());
    EXPECT_EQ(soundWords(), (QStringList{QStringLiteral("Optionen"), QStringLiteral("OK")}));
    // Loaded again, hidden, with its timers off.
    EXPECT_TRUE(o.isLoaded());
    EXPECT_FALSE(o.Timer2->Enabled());
    EXPECT_FALSE(o.Timer4->Enabled());
}

TEST_F(OptionsDialog, TrayMenuRevealsTheStartSwitchesInItsOwnOrder) {
    ShowOrder order({o.CheckMiniTask, o.CheckAni, o.CheckLocation});
    o.CheckMiniTask->setObjectName(QStringLiteral("CheckMiniTask"));
    o.CheckAni->setObjectName(QStringLiteral("CheckAni"));
    o.CheckLocation->setObjectName(QStringLiteral("CheckLocation"));
    platform::instanceOf<Form2>().MOpt->trigger();
    ASSERT_TRUE(o.isVisible());
    EXPECT_EQ(order.names, (QStringList{"CheckAni", "CheckLocation", "CheckMiniTask"}));
    platform::instanceOf<Form2>().ShowOptions->trigger();  // a second opening ends in the same state
    EXPECT_TRUE(o.isVisible());
    QTest::keyClick(o.Check3, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(o.isVisible());
}

TEST_F(OptionsDialog, OkOnFreshSettingsWritesTheFourteenKeysInOrder) {
    openWithAltE();
    click(o.LabelOK);
    const QStringList expected = {"ButAni",     "TaskAni",        "GeneralAni", "ForeColor",     "BackColor",
                                  "TextAni",    "AniWait",        "SplashShow", "EditorFont",    "EditorFontSize",
                                  "Sounds",     "RecalLocation",  "CloseAni",   "TaskMini"};
    QStringList written = platform::settings::keys(QStringLiteral("Optionen"));
    written.removeAll(QStringLiteral("GeneralAni"));  // set by the fixture before
    QStringList order = expected;
    order.removeAll(QStringLiteral("GeneralAni"));
    EXPECT_EQ(written, order);
    const char* values[][2] = {{"ButAni", "10"},   {"TaskAni", "1"},         {"GeneralAni", "0"},
                               {"ForeColor", "16776960"}, {"BackColor", "0"}, {"TextAni", "100"},
                               {"AniWait", "3"},   {"SplashShow", "1"},      {"EditorFont", "MS Sans Serif"},
                               {"EditorFontSize", "10"}, {"Sounds", "0"},    {"RecalLocation", "0"},
                               {"CloseAni", "1"},  {"TaskMini", "0"}};
    for (auto& kv : values)
        EXPECT_EQ(option(kv[0]), QString::fromUtf8(kv[1])) << kv[0];
    EXPECT_EQ(platform::settings::keys(QStringLiteral("Sounds")).size(), 25);
    EXPECT_EQ(option("MinStart"), QStringLiteral("<none>"));
    EXPECT_EQ(option("ForeColor1"), QStringLiteral("<none>"));
}

TEST_F(OptionsDialog, CheckBoxesAndTheirEffectsThroughTheMouse) {
    openWithAltE();
    // Animations: the whole speed group, its frame included.
    click(o.Check3);
    EXPECT_EQ(o.Check3->Value(), 1);
    EXPECT_TRUE(o.ButAni->isEnabled());
    click(o.Check3);
    EXPECT_FALSE(o.ButAni->isEnabled());
    EXPECT_FALSE(o.Label3->isEnabled());
    EXPECT_FALSE(o.Frame3->isEnabled());
    // Sound effects: the sounds button, and the sound of Cancel at once.
    click(o.Check5);
    EXPECT_TRUE(o.Command6->isEnabled());
    // Minimised start: only the program-wide copy changes.
    click(o.Check2);
    // Full screen: the restart notice, "Nein" stored at once.
    boxes.answer(platform::mb::No);
    click(o.CheckFull);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("Der Vollbildmodus wird erst nach einem Neustart von Tolvendi wirksam.\r\r"
                             "Soll diese Meldung auch weiterhin angezeigt werden?"));
    EXPECT_EQ(boxes.shown()[0].style, platform::mb::YesNo | platform::mb::Information);
    EXPECT_EQ(boxes.shown()[0].title, platform::ApplicationTitle);
    EXPECT_EQ(option("FullMsg"), QStringLiteral("0"));
    click(o.CheckFull);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(o.CheckFull->Value(), 1);

    click(o.LabelOK);
    EXPECT_EQ(soundWords(), (QStringList{QStringLiteral("OK")}));
    EXPECT_EQ(MinStartOption, 1);
    EXPECT_EQ(FullScreenOption, 1);
    EXPECT_EQ(option("MinStart"), QStringLiteral("<none>"));
    EXPECT_EQ(option("Sounds"), QStringLiteral("1"));
    EXPECT_EQ(option("GeneralAni"), QStringLiteral("0"));
    EXPECT_EQ(option("FullMsg"), QStringLiteral("0"));
    // The live switches show the stored options after the close.
    EXPECT_EQ(o.Check5->Value(), 1);
    EXPECT_EQ(o.Check2->Value(), 1);
}

TEST_F(OptionsDialog, CancelRestoresTheEditorAndWritesOnlyTheColourCopies) {
    SaveSetting(QStringLiteral("SoundsBackup"), QStringLiteral("FileOpen"), QStringLiteral("/pending.wav"));
    openWithAltE();
    dialogs.chooseColour(0x0000FF);
    click(o.Command1);
    EXPECT_EQ(editor().SelColor(), 0x0000FFu);
    EXPECT_EQ(editor().SelStart(), 3);
    EXPECT_EQ(editor().SelLength(), 0);
    dialogs.chooseColour(0xFFFFFF);
    click(o.Command2);
    EXPECT_EQ(editor().BackColor(), 0xFFFFFFu);
    dialogs.cancelColour();
    click(o.Command1);
    EXPECT_EQ(editor().SelColor(), 0x0000FFu);
    EXPECT_EQ(dialogs.coloursShown(), 3);
    editor().setSelFontName(QStringLiteral("Courier New"));
    editor().setSelFontSize(14);
    editor().setSelBold(true);
    click(o.Check5);  // ticked but not stored: the Cancel sound plays
    const QStringList before = platform::settings::keys(QStringLiteral("Optionen"));

    click(o.LabelCancel);
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(screen.isEnabled());
    EXPECT_EQ(soundWords(), (QStringList{QStringLiteral("Abbrechen")}));
    EXPECT_EQ(editor().SelColor(), 16776960u);
    EXPECT_EQ(editor().BackColor(), 0u);
    EXPECT_EQ(editor().SelFontName(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(editor().SelFontSize(), 10);
    EXPECT_FALSE(editor().SelBold());
    EXPECT_EQ(editor().SelStart(), 3);
    EXPECT_EQ(editor().SelLength(), 0);
    const QStringList after = before + QStringList{"ForeColor1", "BackColor1"};
    EXPECT_EQ(platform::settings::keys(QStringLiteral("Optionen")), after);
    EXPECT_EQ(option("ForeColor1"), QStringLiteral("16776960"));
    EXPECT_EQ(option("BackColor1"), QStringLiteral("0"));
    EXPECT_EQ(GetSetting(QStringLiteral("SoundsBackup"), QStringLiteral("FileOpen")), QString());
    EXPECT_EQ(o.Check5->Value(), 0);
}

TEST_F(OptionsDialog, StoredColoursAndFontSizesReadSafelyOnCancel) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ForeColor"), QStringLiteral("4278190335"));  // FF0000FF
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("EditorFontSize"), QStringLiteral("0"));
    openWithAltE();
    click(o.LabelCancel);
    EXPECT_EQ(editor().SelColor(), 0x0000FFu);
    EXPECT_EQ(editor().SelFontSize(), 10);
}

TEST_F(OptionsDialog, OkStoresAFractionalFontSizeThatReadsBack) {
    openWithAltE();
    editor().setSelFontSize(10.5);
    click(o.LabelOK);
    EXPECT_EQ(option("EditorFontSize"), QStringLiteral("10,5"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(options::fontSize(), 10.5);
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
}

TEST_F(OptionsDialog, PrinterSetupOnlyAfterYes) {
    openWithAltE();
    boxes.answer(platform::mb::No);
    click(o.Command3);
    EXPECT_EQ(dialogs.printerSetupsShown(), 0);
    boxes.answer(platform::mb::Yes);
    click(o.Command3);
    EXPECT_EQ(dialogs.printerSetupsShown(), 1);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Druckereinstellungen ändern?"));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("Wenn Sie die Druckereinstellungen ändern")));
    EXPECT_TRUE(o.isVisible());
}

TEST_F(OptionsDialog, DesktopCloseCountsAsCancel) {
    openWithAltE();
    o.close();
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(screen.isEnabled());
    EXPECT_TRUE(screen.Timer11->Enabled());
    EXPECT_EQ(option("ForeColor1"), QStringLiteral("16776960"));
}

TEST_F(OptionsDialog, SpeedCaptionsFollowTheBarsAndWriteNothing) {
    openWithAltE();
    EXPECT_EQ(o.lblAniSpeed->text(), QStringLiteral("Normal"));  // the stored 3 changes no value
    const char* names[] = {"Sehr langsam", "Langsam", "Normal", "Schnell", "Sehr schnell"};
    for (int v = 1; v <= 5; ++v) {
        o.scrlAniSpeed->setValue(v);
        EXPECT_EQ(o.lblAniSpeed->text(), QString::fromUtf8(names[v - 1]));
    }
    o.TextAni->setValue(10);
    EXPECT_EQ(o.Label4->text(), QStringLiteral("Für die Textfenster: 10"));
    // The step bars are disabled while both animation switches are off.
    QTest::keyClick(o.ButAni, Qt::Key_Right);
    EXPECT_EQ(o.Label3->text(), QStringLiteral("Für die Schaltflächen: 10"));
    click(o.Check3);
    QTest::keyClick(o.ButAni, Qt::Key_Right);
    EXPECT_EQ(o.Label3->text(), QStringLiteral("Für die Schaltflächen: 11"));
    QTest::keyClick(o.TextAni, Qt::Key_Right);
    EXPECT_EQ(o.Label4->text(), QStringLiteral("Für die Textfenster: 11"));
    EXPECT_EQ(platform::settings::keys(QStringLiteral("Optionen")), QStringList{"GeneralAni"});
}

TEST_F(OptionsDialog, StoredStepsThatDoNotFitKeepTheDesignValue) {
    for (const char* stored : {"abc", "3", "51"}) {
        SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QString::fromLatin1(stored));
        o.Unload();
        o.ensureLoaded();
        EXPECT_EQ(o.ButAni->Value(), 5) << stored;
        EXPECT_EQ(o.Label3->text(), QStringLiteral("Für die Schaltflächen: 5")) << stored;
    }
}

TEST_F(OptionsDialog, DraggingByTheWindowOrTheButtonPanel) {
    openWithAltE();
    twips::setLeft(&o, 3000);
    twips::setTop(&o, 2000);
    const auto move = [](QWidget* w, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    QTest::mousePress(o.PicBut, Qt::LeftButton, {}, {5, 5});
    move(o.PicBut, Qt::LeftButton, {15, 7});
    QTest::mouseRelease(o.PicBut, Qt::LeftButton, {}, {15, 7});
    EXPECT_DOUBLE_EQ(twips::Left(&o), 3150);
    EXPECT_DOUBLE_EQ(twips::Top(&o), 2030);
    // The title is no drag surface.
    QTest::mousePress(o.Picture3, Qt::LeftButton, {}, {5, 5});
    move(o.Picture3, Qt::LeftButton, {40, 40});
    QTest::mouseRelease(o.Picture3, Qt::LeftButton, {}, {40, 40});
    EXPECT_DOUBLE_EQ(twips::Left(&o), 3150);
    QTest::mousePress(&o, Qt::RightButton, {}, {3, 3});
    move(&o, Qt::RightButton, {40, 40});
    QTest::mouseRelease(&o, Qt::RightButton, {}, {40, 40});
    EXPECT_DOUBLE_EQ(twips::Left(&o), 3150);
    // The looks: hover, press on the other, reset over a frame.
    move(o.LabelOK, Qt::NoButton, {5, 5});
    EXPECT_TRUE(o.LabelOK->shows(shell::pictures::ImageOK(), 2));
    QTest::mousePress(o.LabelCancel, Qt::RightButton, {}, {5, 5});
    EXPECT_TRUE(o.LabelCancel->shows(shell::pictures::ImageCancel(), 3));
    EXPECT_TRUE(o.LabelOK->shows(shell::pictures::ImageOK(), 1));
    QTest::mouseRelease(o.LabelCancel, Qt::RightButton, {}, {5, 5});
    EXPECT_TRUE(o.isVisible());  // a right release is no click
    move(o.LabelOK, Qt::NoButton, {5, 5});
    move(o.Frame2, Qt::NoButton, {2, 2});
    EXPECT_TRUE(o.LabelOK->shows(shell::pictures::ImageOK(), 1));
}

// Once the pointer leaves the panel, the panel passes the held move on to
// the dialog in the dialog's coordinates: the drag must not take it twice.
TEST_F(OptionsDialog, DraggingByTheButtonPanelOutOfTheDialogFollowsThePointer) {
    openWithAltE();
    twips::setLeft(&o, 3000);
    twips::setTop(&o, 2000);
    const auto move = [](QWidget* w, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    QTest::mousePress(o.PicBut, Qt::LeftButton, {}, {5, 5});
    for (int step = 1; step <= 4; ++step) {
        // Left of the panel, which lies at the dialog's left edge.
        move(o.PicBut, Qt::LeftButton, {5 - 10 * step, 5});
        EXPECT_DOUBLE_EQ(twips::Left(&o), 3000 - 150 * step) << step;
        EXPECT_DOUBLE_EQ(twips::Top(&o), 2000) << step;
        // The dialog followed: the grab point is under the pointer again.
        twips::setLeft(&o, 3000);
    }
    QTest::mouseRelease(o.PicBut, Qt::LeftButton, {}, {-35, 5});
    // A held move that began elsewhere is not the dialog's.
    move(&o, Qt::LeftButton, {40, 40});
    EXPECT_DOUBLE_EQ(twips::Left(&o), 3000);
}

TEST_F(OptionsDialog, AnimatedOpeningAndClosingEndInPlace) {
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("GeneralAni"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("ButAni"), QStringLiteral("15"));
    openWithAltE();
    EXPECT_DOUBLE_EQ(twips::Left(o.LabelOK), 240);
    EXPECT_DOUBLE_EQ(twips::Top(o.LabelOK), 480);
    EXPECT_DOUBLE_EQ(twips::Left(o.LabelCancel), 240);
    EXPECT_DOUBLE_EQ(twips::Top(o.LabelCancel), 1080);
    EXPECT_DOUBLE_EQ(twips::Width(o.Label2), 5175);
    QTest::keyClick(o.Check2, Qt::Key_A, Qt::AltModifier);
    EXPECT_FALSE(o.isVisible());
    EXPECT_TRUE(screen.isEnabled());
}
