#include "options/Options.h"

#include "commands/Form2.h"
#include "options/OptionSettings.h"
#include "platform/system/Failure.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"
#include "services/Pictures.h"

using platform::runStep;
namespace animation = shell::animation;
namespace twips = platform::twips;

namespace {

constexpr double CurtainWidth = 5175;
constexpr double CurtainHeight = 4575;
constexpr double OkLeft = 240, OkTop = 480, CancelTop = 1080;
constexpr double ParkLeft = -2000, ParkTop = 2000;
const QColor Grey(0xC0, 0xC0, 0xC0);

MainScreen& mainScreen() { return platform::instanceOf<MainScreen>(); }

// The main window's copies of the step settings, kept within the range the
// dialog offers so that every loop advances and ends.
double buttonStep() { return ButAniStep(mainScreen().ButAniValue); }
double curtainStep() { return TextAniStep(mainScreen().TextAniValue) / 4; }

}  // namespace

void MainScreen::connectOptions() {
    Form2& menus = platform::instanceOf<Form2>();
    connect(menus.ShowOptions, &QAction::triggered, this, &MainScreen::ShowOptions_Click);
    connect(menus.MOpt, &QAction::triggered, this, &MainScreen::MOpt_Click);
}

void MainScreen::ShowOptions_Click() { platform::instanceOf<Options>().OpenDialog(Options::RevealOrder::Window); }

void MainScreen::MOpt_Click() { platform::instanceOf<Options>().OpenDialog(Options::RevealOrder::Tray); }

std::vector<QWidget*> Options::revealOrder(RevealOrder order) const {
    std::vector<QWidget*> controls = {Check2, Check3, ButAni, TextAni, Check5, CheckFull};
    if (order == RevealOrder::Window)
        controls.insert(controls.end(), {CheckMiniTask, CheckAni, CheckLocation});
    else
        controls.insert(controls.end(), {CheckAni, CheckLocation, CheckMiniTask});
    controls.insert(controls.end(),
                    {Label3, Label4, Frame1, Frame2, Frame3, Frame4, Command1, Command2, Command3, Command4, Command6});
    return controls;
}

void Options::OpenDialog(RevealOrder order) {
    MainScreen& m = mainScreen();
    const int closingsBefore = closings_;
    // OK or Cancel from one of the opening's pauses closes the dialog; the
    // rest of the opening then has nothing left to show.
    const auto closedMeanwhile = [&] { return closings_ != closingsBefore; };

    runStep([] { PlayEventSound(QStringLiteral("Optionen")); });
    ensureLoaded();
    runStep([&] {
        LabelOK->setPicture(shell::pictures::ImageOK().ListImages(1));
        LabelCancel->setPicture(shell::pictures::ImageCancel().ListImages(1));
    });
    m.Timer5->setEnabled(false);
    m.Timer11->setEnabled(false);
    Timer1->setEnabled(true);
    Timer2->setEnabled(true);
    Timer4->setEnabled(true);

    const bool buttonsSlide = GeneralAniSettingOn();
    if (buttonsSlide) {
        twips::Move(LabelOK, ParkLeft, ParkTop);
        twips::Move(LabelCancel, ParkLeft, ParkTop);
    } else {
        twips::Move(LabelOK, OkLeft, OkTop);
        twips::Move(LabelCancel, OkLeft, CancelTop);
    }
    m.setEnabled(false);
    setOwner(&m);

    if (isHidden())
        Chrome->centre();
    show();
    raise();
    activateWindow();
    m.repaint();
    repaint();

    m.ButAniValue = options::read(options::ButAni);
    m.TextAniValue = options::read(options::TextAni);

    Label2->show();
    growCurtain(buttonsSlide || Check3->Value() == 1);
    if (closedMeanwhile())
        return;

    Picture1->setBackColor(Grey);
    Picture1->repaint();
    for (QWidget* w : revealOrder(order)) {
        w->show();
        Picture1->repaint();
    }
    for (QWidget* w : revealOrder(RevealOrder::Tray))
        w->repaint();
    Picture1->setBackColor(Qt::black);

    if (buttonsSlide) {
        SlideInOptionsButtons();
    } else {
        twips::Move(LabelOK, OkLeft, OkTop);
        twips::Move(LabelCancel, OkLeft, CancelTop);
    }
}

void Options::growCurtain(bool animated) {
    if (!animated) {
        runStep([&] { twips::Move(Label2, twips::Left(Label2), twips::Top(Label2), CurtainWidth, CurtainHeight); });
        Picture1->repaint();
        return;
    }
    // Each loop takes one step past its bound before it stops.
    const int closingsBefore = closings_;
    for (const auto& [edge, end] : {std::pair{animation::Edge::Width, CurtainWidth},
                                    std::pair{animation::Edge::Height, CurtainHeight}}) {
        if (closings_ != closingsBefore)
            return;
        animation::slideEdge(
            Label2, edge, [end](double v) { return v <= end; }, [] { return curtainStep(); }, Picture1);
        animation::snapEdge(Label2, edge, end, Picture1);
    }
}

void Options::SlideInOptionsButtons() {
    const int variant = animation::drawVariant(2);
    const bool fromLeft = variant == 1;
    if (fromLeft) {
        twips::Move(LabelOK, ParkLeft, OkTop);
        twips::Move(LabelCancel, ParkLeft, CancelTop);
    } else {
        twips::Move(LabelOK, OkLeft, ParkTop);
        twips::Move(LabelCancel, OkLeft, ParkTop);
    }
    for (const auto& [button, endTop] : {std::pair{LabelOK, OkTop}, std::pair{LabelCancel, CancelTop}}) {
        if (fromLeft)
            animation::slideEdge(
                button, animation::Edge::Left, [](double left) { return left < OkLeft; }, [] { return buttonStep(); },
                PicBut);
        else
            animation::slideEdge(
                button, animation::Edge::Top, [endTop](double top) { return top > endTop; },
                [] { return -buttonStep() / 2; }, PicBut);
        const double reached = fromLeft ? twips::Left(button) : twips::Top(button);
        if (reached != (fromLeft ? OkLeft : endTop))
            runStep([&] { twips::Move(button, OkLeft, endTop); });
    }
}
