#include "ButtonsFixture.h"

#include "commands/Form2.h"
#include "platform/desktop/TrayIcon.h"

#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace twips = platform::twips;
using Lit = std::map<std::string, int>;

namespace {

// Runs `whileOpen` with the popup menu once it has opened, then closes it
// if it is still up; a menu that never opens leaves `whileOpen` unrun.
class PopupWatch {
public:
    explicit PopupWatch(std::function<void(QMenu*)> whileOpen) {
        QTimer::singleShot(0, [this, whileOpen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            opened = menu;
            if (menu)
                whileOpen(menu);
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
    }
    QMenu* opened = nullptr;
};

QStringList shownCaptions(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            out << a->text();
    return out;
}

}  // namespace

class MainButtonLooks : public ButtonsFixture {
protected:
    // The editor view of a new, empty document, reached through its button.
    void newDocument() {
        QTest::mouseClick(s.LabelNew, Qt::LeftButton);
        ASSERT_FALSE(s.Text2->isHidden());
        s.ResetButtonPictures();
        sounds.clear();
    }
    void openPanel() {
        QTest::mouseClick(s.LabelOpen, Qt::LeftButton);
        ASSERT_FALSE(s.Command1->isHidden());
        s.ResetButtonPictures();
        sounds.clear();
    }
};

TEST_F(MainButtonLooks, ColumnButtonsLightPressAndReleaseWithAnyMouseButton) {
    for (platform::PictureButton* b : {s.LabelOpen, s.LabelNew, s.Label3, s.LabelEnde}) {
        SCOPED_TRACE(name(b));
        moveOver(b);
        EXPECT_EQ(lit(), (Lit{{name(b), 2}})) << "the button lit before goes back";
        moveOver(b, {12, 12});
        EXPECT_EQ(lit(), (Lit{{name(b), 2}}));
        for (Qt::MouseButton mb : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(b, mb, {}, {10, 10});
            EXPECT_EQ(lit(), (Lit{{name(b), 3}}));
            QTest::mouseMove(b, {14, 10});  // held: stays pressed
            EXPECT_EQ(lit(), (Lit{{name(b), 3}}));
            QTest::mouseRelease(b, mb, {}, {14, 10});
            EXPECT_EQ(lit(), Lit{}) << "released under the pointer all the same";
            moveOver(b, {20, 10});
            EXPECT_EQ(lit(), (Lit{{name(b), 2}}));
        }
    }
}

TEST_F(MainButtonLooks, SurfacesPutLitButtonsBackAndTheBottomStripSparesTheMinimiseButton) {
    ASSERT_EQ(s.childAt(300, 3), nullptr) << "a bare spot of the window";
    struct Case {
        const char* surface;
        QWidget* widget;
        QPoint at;
        Lit after;
    } cases[] = {
        {"window", &s, {300, 3}, {}},
        {"Picture1", s.Picture1, {3, 3}, {}},
        {"Label12222", s.Label12222, {40, 20}, {}},
        {"Image3", s.Image3, {20, 20}, {}},
        {"Label5", s.Label5, {20, 10}, {{"Image1", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        moveOver(s.Image1);
        moveOver(s.LabelOpen);
        setLook(s.Image1, 2);
        EXPECT_EQ(lit(), (Lit{{"Image1", 2}, {"LabelOpen", 2}}));
        moveOver(c.widget, c.at);
        EXPECT_EQ(lit(), c.after);
    }
    // Hidden buttons are put back too; they show it when they come.
    setLook(s.LabelSave, 3);
    moveOver(s.Picture1, {3, 3});
    EXPECT_EQ(lit(), Lit{});
}

TEST_F(MainButtonLooks, ButtonsOfAnEmptyEditorStayDarkAndRefuseTheirCommand) {
    const QString offline = sound(QStringLiteral("Button offline"));
    newDocument();
    for (platform::PictureButton* b : {s.LabelSearch, s.LabelEncode, s.LabelPrint}) {
        SCOPED_TRACE(name(b));
        ASSERT_FALSE(b->isHidden());
        setLook(b, 2);  // lit before the text went
        moveOver(b);
        EXPECT_EQ(lit(), Lit{});
        moveOver(s.LabelClose);
        QTest::mousePress(b, Qt::LeftButton);
        EXPECT_EQ(lit(), Lit{}) << "the press resets the others and keeps its own";
        QTest::mouseRelease(b, Qt::LeftButton);
        EXPECT_EQ(lit(), Lit{});
    }
    EXPECT_EQ(sounds.played().count(offline), 3) << "the find, encode and print clicks refuse";

    // A blank is text: the buttons light.
    s.Text2->setFocus();
    QTest::keyClick(s.Text2, Qt::Key_Space);
    ASSERT_FALSE(s.Text2->isEmpty());
    for (platform::PictureButton* b : {s.LabelSearch, s.LabelEncode, s.LabelPrint}) {
        moveOver(b);
        EXPECT_EQ(lit(), (Lit{{name(b), 2}}));
    }
    // Pressing one of the pair leaves the other and the quick save alone.
    setLook(s.LabelSaveNow, 2);
    setLook(s.LabelSearch, 2);
    QTest::mousePress(s.LabelEncode, Qt::RightButton);
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}, {"LabelSaveNow", 2}, {"LabelSearch", 2}}));
    QTest::mouseRelease(s.LabelEncode, Qt::RightButton);
    // The quick save's press changes no other picture.
    s.ResetButtonPictures();
    setLook(s.LabelClose, 2);
    setLook(s.Image1, 2);
    QTest::mousePress(s.LabelSaveNow, Qt::RightButton);
    EXPECT_EQ(lit(), (Lit{{"Image1", 2}, {"LabelClose", 2}, {"LabelSaveNow", 3}}));
    QTest::mouseRelease(s.LabelSaveNow, Qt::RightButton);
}

TEST_F(MainButtonLooks, TheHelpPageDarkensItsButtonAndItsCurtainPutsOkBack) {
    QTest::mouseClick(s.Label3, Qt::LeftButton);
    ASSERT_FALSE(s.text1->isHidden());
    s.ResetButtonPictures();
    moveOver(s.Label3);
    EXPECT_EQ(lit(), Lit{}) << "the help button is offline while its page is up";
    setLook(s.LabelSaveNow, 2);
    // Its right end: the exit button lies over the rest.
    moveOver(s.InfoClose, {s.InfoClose->width() - 5, s.InfoClose->height() / 2});
    EXPECT_EQ(lit(), (Lit{{"InfoClose", 2}, {"LabelSaveNow", 2}}));
    // The help text has no handler of its own; the curtain behind it resets.
    moveOver(s.Hilfe->viewport(), {20, 20});
    EXPECT_EQ(lit(), (Lit{{"InfoClose", 2}, {"LabelSaveNow", 2}}));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), s.text1->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.text1, &move);
    EXPECT_EQ(lit(), Lit{});
}

TEST_F(MainButtonLooks, TheEditorAreaAndItsFramePutEveryButtonBack) {
    newDocument();
    std::vector<std::pair<const char*, QWidget*>> surfaces = {
        {"Text2", s.Text2->viewport()}, {"DorviBorderHori", s.DorviBorderHori}, {"FInfo", s.FInfo},
        {"Label2", s.Label2},           {"DorviBorder", s.DorviBorder}};
    if (!s.DorviBorderVert->isHidden())
        surfaces.push_back({"DorviBorderVert", s.DorviBorderVert});
    for (const auto& [surface, widget] : surfaces) {
        SCOPED_TRACE(surface);
        ASSERT_TRUE(widget->isVisible());
        moveOver(s.LabelSaveNow);
        setLook(s.InfoClose, 2);
        setLook(s.Image1, 3);
        moveOver(widget, {4, 4});
        EXPECT_EQ(lit(), Lit{});
    }
    // Selecting by dragging resets on every move as well.
    moveOver(s.LabelClose);
    QTest::mousePress(s.Text2->viewport(), Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(s.Text2->viewport(), {30, 5});
    QTest::mouseRelease(s.Text2->viewport(), Qt::LeftButton, {}, {30, 5});
    EXPECT_EQ(lit(), Lit{});
}

TEST_F(MainButtonLooks, TheEncodeButtonKeepsTheLitPhaseOfItsBlink) {
    newDocument();
    s.Text2->setText(QStringLiteral("verschlüsselt"));
    s.tmrBlinkEncode->setEnabled(true);
    setLook(s.LabelEncode, 3);
    moveOver(s.LabelSearch);
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}, {"LabelSearch", 2}}));
    moveOver(s.Text2->viewport(), {6, 6});
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}}));
    moveOver(s.LabelEncode);
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}})) << "lit stays lit under the pointer";
    s.tmrBlinkEncode_Timer();
    moveOver(s.LabelEncode, {5, 5});
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 2}})) << "the dark phase takes the hover";
    s.tmrBlinkEncode_Timer();
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 2}})) << "the hover pauses the blink";
    moveOver(s.LabelSearch);
    EXPECT_EQ(lit(), (Lit{{"LabelSearch", 2}}));

    // The bottom strip ends the lit phase at once; the blink goes on.
    setLook(s.LabelEncode, 3);
    moveOver(s.Label5, {10, 10});
    EXPECT_EQ(lit(), Lit{});
    s.tmrBlinkEncode_Timer();
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}}));

    // Offline: the lit phase stays, the hover picture goes; the release
    // always gives image 1.
    s.Text2->clear();
    moveOver(s.LabelEncode);
    EXPECT_EQ(lit(), (Lit{{"LabelEncode", 3}}));
    setLook(s.LabelEncode, 2);
    moveOver(s.LabelEncode, {5, 5});
    EXPECT_EQ(lit(), Lit{});
    setLook(s.LabelEncode, 3);
    QTest::mousePress(s.LabelEncode, Qt::RightButton);
    QTest::mouseRelease(s.LabelEncode, Qt::RightButton);
    EXPECT_EQ(lit(), Lit{});
    s.tmrBlinkEncode->setEnabled(false);
}

TEST_F(MainButtonLooks, OpenPanelButtonsFollowTheNameBoxAndLeaveTheHelpButtonAlone) {
    const QString offline = sound(QStringLiteral("Button offline"));
    openPanel();
    ASSERT_TRUE(s.Dateiname->text().isEmpty());

    // OK without a name: dark, unpressed, and its click refuses.
    moveOver(s.Command1);
    EXPECT_EQ(lit(), Lit{});
    QTest::mousePress(s.Command1, Qt::LeftButton);
    EXPECT_EQ(lit(), Lit{});
    QTest::mouseRelease(s.Command1, Qt::LeftButton);
    EXPECT_EQ(sounds.played(), QStringList{offline});
    // The open button is offline while its panel is up.
    sounds.clear();
    moveOver(s.LabelOpen);
    EXPECT_EQ(lit(), Lit{});
    QTest::mouseClick(s.LabelOpen, Qt::LeftButton);
    EXPECT_EQ(lit(), Lit{});
    EXPECT_EQ(sounds.played(), QStringList{offline});

    setLook(s.Label3, 2);
    moveOver(s.Command2);
    EXPECT_EQ(lit(), (Lit{{"Command2", 2}, {"Label3", 2}}));
    // The lists and the name box spare the editor bar's buttons.
    setLook(s.LabelSaveNow, 2);
    setLook(s.LabelEncode, 2);
    for (QWidget* w : {static_cast<QWidget*>(s.Dateiname), s.File1->viewport(), s.Dir1->viewport()}) {
        moveOver(w, {6, 6});
        EXPECT_EQ(lit(), (Lit{{"LabelEncode", 2}, {"LabelSaveNow", 2}}));
    }
    // A name typed: the OK button lights at the next move over it.
    s.Dateiname->setFocus();
    QTest::keyClicks(s.Dateiname, QStringLiteral("a.txt"));
    EXPECT_EQ(look(s.Command1), 1);
    moveOver(s.Command1, {5, 5});
    EXPECT_EQ(look(s.Command1), 2);
    s.Command2_Click();
}

TEST_F(MainButtonLooks, SaveAsPanelButtonsFollowTheNameBoxAndThePanelDarkensSaveAs) {
    newDocument();
    s.Text2->setFocus();
    QTest::keyClicks(s.Text2, QStringLiteral("neu"));
    QTest::mouseClick(s.LabelSave, Qt::LeftButton);
    ASSERT_FALSE(s.Command3->isHidden());
    s.Dateiname->clear();
    s.ResetButtonPictures();

    moveOver(s.LabelSave);
    EXPECT_EQ(lit(), Lit{}) << "save-as is offline while its panel is up";
    moveOver(s.Command3);
    EXPECT_EQ(lit(), Lit{});
    QTest::mousePress(s.Command3, Qt::RightButton);
    EXPECT_EQ(lit(), Lit{});
    QTest::mouseRelease(s.Command3, Qt::RightButton);
    s.Dateiname->setFocus();
    QTest::keyClicks(s.Dateiname, QStringLiteral("neu.txt"));
    moveOver(s.Command3, {6, 6});
    EXPECT_EQ(lit(), (Lit{{"Command3", 2}}));

    // The cancel's press puts back the press group, not the editor bar's
    // quick save nor the help button.
    setLook(s.Label3, 2);
    setLook(s.LabelSearch, 2);
    setLook(s.LabelSaveNow, 2);
    QTest::mousePress(s.Command4, Qt::RightButton);
    EXPECT_EQ(lit(), (Lit{{"Command4", 3}, {"Label3", 2}, {"LabelSaveNow", 2}}));
    QTest::mouseRelease(s.Command4, Qt::RightButton);
    s.Command4_Click();
}

TEST_F(MainButtonLooks, TheRecentFilesPopupListsTheStoredPathsAndOpensTheOneChosen) {
    openPanel();
    // Nothing stored: the one disabled item; the OK button keeps its
    // picture, a name in the box or not.
    s.Dateiname->setText(QStringLiteral("name.txt"));
    setLook(s.Command1, 2);
    setLook(s.Command2, 2);
    QStringList captions;
    PopupWatch none([&](QMenu* menu) { captions = shownCaptions(menu); });
    QTest::mousePress(s.Command1, Qt::RightButton);
    EXPECT_EQ(none.opened, platform::instanceOf<Form2>().SubFiles);
    EXPECT_EQ(captions, QStringList{QStringLiteral("Keine Einträge vorhanden")});
    EXPECT_EQ(lit(), (Lit{{"Command1", 2}})) << "only the press list went back";
    QTest::mouseRelease(s.Command1, Qt::RightButton);

    const QString first = scratchFile(QStringLiteral("erste & beste.txt"));
    const QString third = scratchFile(QStringLiteral("dritte.txt"));
    writeFile(first, "Inhalt der ersten");
    writeFile(third, "drei");
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#1"), first);
    SaveSetting(QStringLiteral("Dateien"), QStringLiteral("#3"), third);
    PopupWatch choose([&](QMenu* menu) {
        captions = shownCaptions(menu);
        QTest::keyClick(menu, Qt::Key_1);
    });
    QTest::mousePress(s.Command1, Qt::RightButton);
    QTest::mouseRelease(s.Command1, Qt::RightButton);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&1 ") + first, QStringLiteral("&3 ") + third}));
    EXPECT_EQ(s.Text2->Text(), QStringLiteral("Inhalt der ersten"));
    EXPECT_TRUE(s.Command1->isHidden()) << "the panel closed as its OK closes it";
}

TEST_F(MainButtonLooks, TheTitleBarDragsTheWindowByTheLeftButtonAlone) {
    const double left = twips::Left(&s), top = twips::Top(&s);
    QTest::mousePress(s.Label12222, Qt::LeftButton, {}, {50, 10});
    QTest::mouseMove(s.Label12222, {70, 25});
    EXPECT_DOUBLE_EQ(twips::Left(&s), left + 300);
    EXPECT_DOUBLE_EQ(twips::Top(&s), top + 225);
    QTest::mouseMove(s.Label12222, {50, 10});  // the grab point is under the pointer again
    EXPECT_DOUBLE_EQ(twips::Left(&s), left + 300);
    QTest::mouseRelease(s.Label12222, Qt::LeftButton, {}, {50, 10});

    // Middle button, right button: no drag, and the title bar has no menu.
    for (Qt::MouseButton mb : {Qt::MiddleButton, Qt::RightButton}) {
        PopupWatch noMenu([](QMenu*) {});
        QTest::mousePress(s.Label12222, mb, {}, {50, 10});
        QTest::mouseMove(s.Label12222, {90, 30});
        QTest::mouseRelease(s.Label12222, mb, {}, {90, 30});
        QCoreApplication::processEvents();
        EXPECT_EQ(noMenu.opened, nullptr);
        EXPECT_DOUBLE_EQ(twips::Left(&s), left + 300);
    }
    // The minimise button grabs but does not drag; released off it, it does not minimise.
    QTest::mousePress(s.Image1, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(look(s.Image1), 3);
    QTest::mouseMove(s.Image1, {25, 5});
    QTest::mouseRelease(s.Image1, Qt::LeftButton, {}, {-20, -20});
    EXPECT_DOUBLE_EQ(twips::Left(&s), left + 300);
    EXPECT_EQ(look(s.Image1), 1);
    EXPECT_FALSE(s.isMinimized());

    // Off the screen: no clamping.
    QTest::mousePress(&s, Qt::LeftButton, {}, {300, 3});
    QTest::mouseMove(&s, {300 - 2000, 3});
    QTest::mouseRelease(&s, Qt::LeftButton, {}, {300 - 2000, 3});
    EXPECT_DOUBLE_EQ(twips::Left(&s), left + 300 - 30000);
}

TEST_F(MainButtonLooks, AMaximisedWindowStaysWhereItIs) {
    s.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    const QPoint before = s.pos();
    QTest::mousePress(s.Label12222, Qt::LeftButton, {}, {50, 10});
    QTest::mouseMove(s.Label12222, {90, 40});
    QTest::mouseRelease(s.Label12222, Qt::LeftButton, {}, {90, 40});
    EXPECT_EQ(s.pos(), before);
    EXPECT_TRUE(s.isMaximized());
    s.setWindowState(Qt::WindowNoState);
}

TEST_F(MainButtonLooks, ARightPressOnTheBlackSurfacesShowsTheOptionsMenuAndDoesNotGrab) {
    const double left = twips::Left(&s);
    struct Case {
        const char* surface;
        QWidget* widget;
        QPoint at;
    } cases[] = {{"window", &s, {300, 3}},
                 {"Picture1", s.Picture1, {3, 3}},
                 {"Label5", s.Label5, {10, 10}},
                 {"DemoForm", s.DemoForm, {10, 10}}};
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("CloseAni"), QStringLiteral("1"));
    s.StartIdleDrawing();
    ASSERT_TRUE(s.DemoForm->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        PopupWatch menu([](QMenu*) {});
        QTest::mousePress(c.widget, Qt::RightButton, {}, c.at);
        EXPECT_EQ(menu.opened, platform::instanceOf<Form2>().MenüOptions);
        QTest::mouseMove(c.widget, c.at + QPoint(40, 0));
        QTest::mouseRelease(c.widget, Qt::RightButton, {}, c.at + QPoint(40, 0));
        EXPECT_DOUBLE_EQ(twips::Left(&s), left);
    }
    // The menu's item runs before the press is done: Minimieren.
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("TaskMini"), QStringLiteral("0"));
    PopupWatch choose([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_M); });
    QTest::mousePress(s.Picture1, Qt::RightButton, {}, {3, 3});
    QTest::mouseRelease(s.Picture1, Qt::RightButton, {}, {3, 3});
    EXPECT_TRUE(s.isMinimized());
    s.setWindowState(Qt::WindowNoState);
}

TEST_F(MainButtonLooks, TrayMessagesPutTheButtonsBackAndNeverMoveTheWindow) {
    platform::TrayIcon::fakeAvailability(true);
    platform::TrayIcon::fakeDesktopMenus(false);
    s.AddTrayIcon();
    const QPoint before = s.pos();
    QTest::mousePress(s.Label12222, Qt::LeftButton, {}, {50, 10});
    QTest::mouseRelease(s.Label12222, Qt::LeftButton, {}, {50, 10});
    moveOver(s.LabelOpen);
    s.Tray->simulateActivation(QSystemTrayIcon::Trigger);
    EXPECT_EQ(lit(), Lit{});
    EXPECT_EQ(s.pos(), before);
    EXPECT_TRUE(s.isVisible());
    platform::TrayIcon::fakeAvailability(std::nullopt);
    platform::TrayIcon::fakeDesktopMenus(std::nullopt);
}
