#include "shell/MainScreen.h"

#include "platform/window/Form.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Pictures.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QRectF>
#include <QVariant>

#include <functional>
#include <vector>

namespace twips = platform::twips;
namespace pictures = shell::pictures;

namespace {

QRectF placeOf(const QWidget* w) { return {twips::Left(w), twips::Top(w), twips::Width(w), twips::Height(w)}; }

// Later children of a container are drawn over earlier ones.
int stackIndex(const QWidget* w) { return w->parentWidget()->children().indexOf(const_cast<QWidget*>(w)); }

}  // namespace

class MainScreenLayout : public TolvendiTest {
protected:
    // The window as its design gives it, before any load.
    MainScreen& screen = platform::instanceOf<MainScreen>();

    // The window outlives each test: what a test moves, shows or hides goes
    // back afterwards, so that the next one finds the design again.
    struct Kept {
        QPointer<QWidget> widget;
        QRect geometry;
        QVariant twips;
        bool hidden;
    };
    std::vector<Kept> kept;
    const short hiddenInTray = screen.HiddenInTray;
    const short documentFromFile = screen.DocumentFromFile;
    const short openPanelShown = screen.OpenPanelShown;

    MainScreenLayout() {
        QList<QWidget*> widgets = screen.findChildren<QWidget*>();
        widgets.prepend(&screen);
        for (QWidget* w : widgets)
            kept.push_back({w, w->geometry(), w->property("tolvendiTwips"), w->isHidden()});
    }
    ~MainScreenLayout() override {
        screen.HiddenInTray = hiddenInTray;
        screen.DocumentFromFile = documentFromFile;
        screen.OpenPanelShown = openPanelShown;
        for (const Kept& k : kept) {
            if (!k.widget)
                continue;
            k.widget->setGeometry(k.geometry);
            k.widget->setProperty("tolvendiTwips", k.twips);
            k.widget->setHidden(k.hidden);
        }
    }

    // The pictures start-up gives the buttons: the column's tabs are 450
    // twips high once they show them.
    void assignPictures() {
        MainScreen& s = screen;
        s.LabelOpen->setPicture(pictures::ImageOpen().ListImages(1));
        s.LabelPrint->setPicture(pictures::ImagePrint().ListImages(1));
        s.LabelNew->setPicture(pictures::ImageNew().ListImages(1));
        s.LabelClose->setPicture(pictures::ImageClose().ListImages(1));
        s.Label3->setPicture(pictures::ImageHelp().ListImages(1));
        s.LabelSave->setPicture(pictures::ImageSave().ListImages(1));
        s.LabelEnde->setPicture(pictures::ImageEnd().ListImages(1));
        s.InfoClose->setPicture(pictures::ImageOK().ListImages(1));
        s.LabelSearch->setPicture(pictures::ImageSearch().ListImages(1));
        s.LabelSaveNow->setPicture(pictures::ImageSaveNow().ListImages(1));
        s.LabelEncode->setPicture(pictures::ImageEncode().ListImages(1));
    }

    void showEditorView() {
        for (QWidget* w : std::initializer_list<QWidget*>{screen.LabelPrint, screen.LabelSave, screen.LabelClose,
                                                          screen.Text2})
            w->show();
        for (QWidget* w : std::initializer_list<QWidget*>{screen.LabelOpen, screen.LabelNew, screen.Label3})
            w->hide();
    }

    void showFrame() {
        for (QWidget* w : std::initializer_list<QWidget*>{screen.DorviBorder, screen.NewDorviBar, screen.PicHori,
                                                          screen.DorviBorderHori, screen.BarPic,
                                                          screen.DorviBorderVert})
            w->show();
    }

    void sizeWindow(double width, double height) {
        twips::Move(&screen, 0, 0, width, height);
        screen.Form_Resize();
    }
};

TEST_F(MainScreenLayout, ControlsStartAtTheirDesignPlaces) {
    struct Case {
        const char* name;
        QWidget* control;
        QWidget* container;
        QRectF place;
        bool visible;
    };
    MainScreen& s = screen;
    const std::vector<Case> cases{
        {"Picture1", s.Picture1, &s, {0, 0, 3375, 5055}, true},
        {"LabelOpen", s.LabelOpen, s.Picture1, {240, 2040, 2055, 495}, true},
        {"LabelPrint", s.LabelPrint, s.Picture1, {240, 2040, 2055, 495}, false},
        {"LabelNew", s.LabelNew, s.Picture1, {240, 2760, 2655, 450}, true},
        {"InfoClose", s.InfoClose, s.Picture1, {480, 4230, 1800, 450}, false},
        {"Label12222", s.Label12222, &s, {3030, 120, 6375, 615}, true},
        {"txtClip", s.txtClip, s.Label12222, {600, 120, 1815, 375}, false},
        {"Text2", s.Text2, &s, {4920, 1320, 195, 495}, false},
        {"Hilfe", s.Hilfe, &s, {4920, 1320, 245745, 3495}, false},
        {"picLock", s.picLock, s.picHideEditorBox, {840, 480, 1920, 1920}, true},
        {"text1", s.text1, s.Text2AntiFlick, {0, 120, 10, 150}, false},
        {"Dateiname", s.Dateiname, &s, {4320, 3000, 4935, 285}, false},
        {"Command4", s.Command4, s.PicOkCancel, {7440, 0, 1800, 450}, false},
        {"DorviBorderVert", s.DorviBorderVert, s.BarPic, {0, 0, 1345, 165}, false},
        {"Shape4", s.Shape4, s.DorviBorderHori, {1800, 120, 2055, 135}, false},
        {"DemoForm", s.DemoForm, &s, {3120, 960, 7095, 3735}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->parentWidget(), c.container);
        EXPECT_EQ(placeOf(c.control), c.place);
        EXPECT_EQ(!c.control->isHidden(), c.visible);
    }
    EXPECT_EQ(s.Line3->X1(), 360);
    EXPECT_EQ(s.Line3->Y2(), 240);
    EXPECT_EQ(s.Endungen->count(), 7);
    EXPECT_EQ(s.Endungen->currentText(), QStringLiteral("Textdateien (*.txt)"));
    EXPECT_EQ(s.Label2->text(), QStringLiteral("DATEI INHALT"));
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Tolvendi"));

    const std::vector<std::pair<platform::Timer*, int>> timers{
        {s.Timer1, 100}, {s.Timer2, 500}, {s.Timer4, 300}, {s.Timer5, 100},  {s.Timer6, 1000},
        {s.Timer9, 50},  {s.Timer10, 1}, {s.Timer11, 1}, {s.tmrBlinkEncode, 1000}};
    for (const auto& [timer, interval] : timers) {
        EXPECT_EQ(timer->Interval(), interval);
        EXPECT_EQ(timer->Enabled(), timer != s.tmrBlinkEncode);
    }
}

TEST_F(MainScreenLayout, EarlierListedControlsLieInFront) {
    MainScreen& s = screen;
    // The lock cover hides the editor; of the three buttons sharing one
    // place, search is the one seen.
    EXPECT_GT(stackIndex(s.picHideEditorBox), stackIndex(s.Text2));
    EXPECT_GT(stackIndex(s.LabelSearch), stackIndex(s.LabelSaveNow));
    EXPECT_GT(stackIndex(s.LabelSaveNow), stackIndex(s.LabelEncode));
    // A label is drawn on the surface, behind even the last windowed control.
    EXPECT_LT(stackIndex(s.Label2), stackIndex(s.Picture1));
    EXPECT_LT(stackIndex(s.Shape1), stackIndex(s.Shape3));

    // What a click at the shared place of the editor's partners reaches.
    s.Text2->show();
    s.picHideEditorBox->show();
    const QPoint overBoth(twips::toPixels(4000), twips::toPixels(1400));
    EXPECT_EQ(s.childAt(overBoth), s.picHideEditorBox);
    s.LabelSaveNow->show();
    s.LabelSearch->show();
    const QPoint overButtons(twips::toPixels(3500), twips::toPixels(1100));
    EXPECT_EQ(s.childAt(overButtons), s.LabelSearch);
}

// Sizes where the end positions are given, in the editor view with the frame.
TEST_F(MainScreenLayout, EditorViewSnapsToTheEndPositions) {
    struct Size {
        double width, height;
    };
    MainScreen& s = screen;
    assignPictures();
    showEditorView();
    showFrame();
    for (const Size size : {Size{9645, 6840}, Size{15000, 10005}}) {
        SCOPED_TRACE(size.width);
        sizeWindow(size.width, size.height);
        const double SW = size.width, SH = size.height;
        EXPECT_EQ(twips::Top(s.LabelPrint), SH - 2950);
        EXPECT_EQ(twips::Top(s.LabelClose), SH - 2250);
        EXPECT_EQ(twips::Top(s.LabelSave), SH - 1550);
        EXPECT_EQ(twips::Top(s.LabelEnde), SH - 785);
        EXPECT_EQ(twips::Top(s.InfoClose), SH - 830);
        EXPECT_EQ(twips::Top(s.LabelSearch), SH - 750);
        EXPECT_EQ(twips::Top(s.LabelSaveNow), SH - 1180);
        EXPECT_EQ(twips::Top(s.LabelEncode), SH - 1620);
        EXPECT_EQ(placeOf(s.Shape2), QRectF(3345, SH - 1200, 1605, 450));
        EXPECT_EQ(placeOf(s.Shape3), QRectF(3345, SH - 1630, 1605, 450));
        EXPECT_EQ(twips::Top(s.Label5), SH - 330);
        EXPECT_EQ(twips::Width(s.Label12222), SW - 3200);
        EXPECT_EQ(s.Line5->X2(), SW);
        EXPECT_EQ(placeOf(s.Text2), QRectF(4920, 1320, SW - 5075, SH - 1635));
        EXPECT_EQ(placeOf(s.Picture1), QRectF(0, 0, 3375, SH));
        EXPECT_EQ(twips::Width(s.PicOkCancel), SW);
        EXPECT_EQ(twips::Width(s.PicHori), SW - 4750);
        EXPECT_EQ(twips::Width(s.DorviBorderHori), SW - 5575);
        EXPECT_EQ(twips::Height(s.BarPic), SH - 1785);
        EXPECT_EQ(twips::Height(s.DorviBorderVert), SH - 1785);
        // The built frame's vertical bar reaches down to the buttons.
        EXPECT_EQ(twips::Height(s.NewDorviBar), SH - 1785);
        EXPECT_EQ(twips::Height(s.FInfo), SH - 4650);
    }
    // The values given for the usual size, ornament included.
    sizeWindow(9645, 6840);
    EXPECT_EQ(twips::Top(s.LabelEncode), 5220);
    EXPECT_EQ(twips::Top(s.Label5), 6510);
    EXPECT_EQ(twips::Left(s.Shape4), 1420);
    EXPECT_EQ(s.Line1->X1(), 1400);
    EXPECT_EQ(s.Line1->X2(), 1400);
    EXPECT_EQ(s.Line2->X1(), 3475);
    EXPECT_EQ(s.Line3->X2(), 3645);
}

TEST_F(MainScreenLayout, RaisedHeadersStayWhereTheyAre) {
    MainScreen& s = screen;
    assignPictures();
    showEditorView();
    s.LabelOpen->show();
    twips::Move(s.LabelOpen, 720, 960);
    s.DocumentFromFile = 1;
    sizeWindow(9645, 6840);
    EXPECT_EQ(twips::Top(s.LabelOpen), 960);
    EXPECT_EQ(twips::Top(s.LabelPrint), 3890);
    EXPECT_EQ(twips::Top(s.LabelClose), 4590);
    EXPECT_EQ(twips::Top(s.LabelSave), 5290);
    EXPECT_EQ(twips::Top(s.LabelEnde), 6055);

    s.DocumentFromFile = 0;
    s.OpenPanelShown = 1;
    sizeWindow(12000, 9000);
    EXPECT_EQ(twips::Top(s.LabelOpen), 960);
    s.OpenPanelShown = 0;
    sizeWindow(12000, 9000);
    EXPECT_EQ(twips::Top(s.LabelOpen), 9000 - 2950);
}

// The closed screen with the help page open, and with the idle drawing.
TEST_F(MainScreenLayout, ClosedScreenSizesHelpPageAndDrawing) {
    MainScreen& s = screen;
    assignPictures();
    s.Text2AntiFlick->show();
    s.text1->show();
    s.Hilfe->show();
    twips::Move(s.Label3, 720, 960);
    for (const double width : {9645.0, 13005.0}) {
        sizeWindow(width, 8010);
        EXPECT_EQ(twips::Top(s.Label3), 960);
        EXPECT_EQ(twips::Top(s.LabelOpen), 8010 - 2950);
        EXPECT_EQ(twips::Width(s.text1), width - 5080);
        EXPECT_EQ(twips::Width(s.Hilfe), width - 5075);
        EXPECT_EQ(twips::Height(s.text1), 8010 - 1650);
        EXPECT_EQ(twips::Height(s.Hilfe), 8010 - 1650);
        // An editor that is not in its view keeps its size.
        EXPECT_EQ(twips::Width(s.Text2), 195);
        // A torn-down frame gets its bars' widths and tops back.
        EXPECT_EQ(twips::Width(s.DorviBorderHori), width - 5575);
        EXPECT_EQ(twips::Top(s.DorviBorder), 950);
    }

    s.text1->hide();
    s.DemoForm->show();
    s.DemoForm->canvas().fill(Qt::red);
    sizeWindow(9645, 6840);
    EXPECT_EQ(twips::Top(s.Label3), 5290);
    EXPECT_EQ(placeOf(s.DemoForm), QRectF(3120, 960, 6345, 5540));
    EXPECT_EQ(s.DemoForm->canvas().pixelColor(10, 10), QColor(Qt::black));
}

TEST_F(MainScreenLayout, HiddenInTrayOnlySizesDrawingAndOrnament) {
    MainScreen& s = screen;
    assignPictures();
    s.DemoForm->show();
    s.PicHori->show();
    s.HiddenInTray = 1;
    s.DemoForm->canvas().fill(Qt::red);
    sizeWindow(12000, 9000);
    EXPECT_EQ(twips::Top(s.LabelEnde), 4200);
    EXPECT_EQ(twips::Height(s.Picture1), 5055);
    EXPECT_EQ(twips::Width(s.PicHori), 4815);
    EXPECT_EQ(placeOf(s.DemoForm), QRectF(3120, 960, 8700, 7700));
    EXPECT_EQ(s.DemoForm->canvas().pixelColor(10, 10), QColor(Qt::black));
    // 4815 / 2 - 2055 / 2
    EXPECT_EQ(twips::Left(s.Shape4), 1380);
    EXPECT_EQ(s.Line3->X1(), 3565);
}

TEST_F(MainScreenLayout, MoveDemoSizesAHiddenPanelAndKeepsItsDrawing) {
    MainScreen& s = screen;
    twips::Move(&s, 0, 0, 9645, 6840);
    s.DemoForm->canvas().fill(Qt::red);
    s.MoveDemo();
    EXPECT_EQ(placeOf(s.DemoForm), QRectF(3120, 960, 6345, 5540));
    EXPECT_EQ(s.DemoForm->canvas().pixelColor(10, 10), QColor(Qt::red));
}

// Too small a window gives negative sizes: those steps are passed over and
// the rest still run.
TEST_F(MainScreenLayout, StepsThatFailArePassedOver) {
    MainScreen& s = screen;
    showEditorView();
    showFrame();
    sizeWindow(3000, 1500);
    EXPECT_EQ(twips::Width(s.Text2), 195);
    EXPECT_EQ(twips::Width(s.PicHori), 4815);
    EXPECT_EQ(twips::Top(s.LabelEnde), 1500 - 785);
    EXPECT_EQ(twips::Width(s.PicOkCancel), 3000);
    EXPECT_EQ(twips::Height(s.Picture1), 1500);
}

TEST_F(MainScreenLayout, RestoreSoundPlaysOnceAfterTheMinimiseButton) {
    const QString wave = scratchFile(QStringLiteral("restore.wav"));
    writeFile(wave, "RIFF....WAVE");
    SaveSetting(QStringLiteral("Optionen"), QStringLiteral("Sounds"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Sounds"), QStringLiteral("Restore"), wave);

    screen.Form_Resize();
    EXPECT_TRUE(sounds.played().isEmpty());
    screen.RestoreSoundPending = -1;
    screen.Form_Resize();
    screen.Form_Resize();
    EXPECT_EQ(sounds.played(), QStringList{"async:" + wave});
    EXPECT_EQ(screen.RestoreSoundPending, 0);
}

TEST_F(MainScreenLayout, TheToolkitsResizeRunsTheHandler) {
    MainScreen& s = screen;
    s.show();
    s.resize(twips::toPixels(12000), twips::toPixels(9000));
    EXPECT_EQ(twips::Top(s.LabelEnde), 9000 - 785);
    EXPECT_EQ(twips::Height(s.Picture1), 9000);
}
