#include "options/Options.h"

#include "commands/Form2.h"
#include "options/OptionSettings.h"
#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/editor/RichEdit.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"
#include "shell/MainScreen.h"

#include <cmath>

using platform::runStep;
using platform::visibility::shown;
namespace animation = shell::animation;
namespace twips = platform::twips;

namespace {

MainScreen& mainScreen() { return platform::instanceOf<MainScreen>(); }

QString flag(const platform::CheckBox* box) { return QString::number(box->Value()); }

}  // namespace

void Options::LabelOK_Click() {
    if (closing_)
        return;
    closing_ = true;
    MainScreen& m = mainScreen();
    runStep([] { PlayEventSound(QStringLiteral("OK")); });

    const auto valueFor = [&](const options::OptionKey& key) -> QString {
        const QString name = key.key();
        if (name == options::ButAni.key()) return QString::number(ButAni->Value());
        if (name == options::TaskAni.key()) return flag(Check1);
        if (name == options::GeneralAni.key()) return flag(Check3);
        if (name == options::ForeColor.key()) return QString::number(m.Text2->SelColor());
        if (name == options::BackColor.key()) return QString::number(m.Text2->BackColor());
        if (name == options::TextAni.key()) return QString::number(TextAni->Value());
        if (name == options::AniWait.key()) return QString::number(scrlAniSpeed->Value());
        if (name == options::SplashShow.key()) return flag(Check4);
        if (name == options::EditorFont.key()) return m.Text2->SelFontName();
        if (name == options::EditorFontSize.key()) return options::fontSizeText(m.Text2->SelFontSize());
        if (name == options::Sounds.key()) return flag(Check5);
        if (name == options::RecalLocation.key()) return flag(CheckLocation);
        if (name == options::CloseAni.key()) return flag(CheckAni);
        return flag(CheckMiniTask);
    };
    for (const options::OptionKey& key : options::WrittenByOK)
        runStep([&] { options::write(key, valueFor(key)); });
    MinStartOption = static_cast<short>(Check2->Value());
    AniWaitSetting = QString::number(scrlAniSpeed->Value());
    SetAnimationDelay(AniWaitSetting);
    FullScreenOption = static_cast<short>(CheckFull->Value());
    CommitSoundAssignments();

    const bool animated = Check3->Value() == 1;
    if (animated && shown(m.Text2))
        RestoreFrameBarLayout();
    if (animated && shown(m.text1))
        RestoreFrameBarLayout();
    if (animated)
        SlideOutOptionsButtons();
    if (shown(m.DemoForm) && options::number(options::CloseAni) == 0)
        m.DemoForm->hide();
    CloseOptionsDialog();
}

void Options::LabelCancel_Click() {
    if (closing_)
        return;
    closing_ = true;
    MainScreen& m = mainScreen();
    runStep([] { PlayEventSound(QStringLiteral("Abbrechen")); });
    const short minStart = MinStartOption;
    const QString taskAni = options::read(options::TaskAni);
    const QString generalAni = options::read(options::GeneralAni);
    runStep([&] { ButAni->setValue(static_cast<int>(std::nearbyint(options::number(options::ButAni)))); });
    runStep([&] { TextAni->setValue(static_cast<int>(std::nearbyint(options::number(options::TextAni)))); });
    AniWaitSetting = options::read(options::AniWait);
    SetAnimationDelay(AniWaitSetting);
    const QString splashShow = options::read(options::SplashShow);
    const QString sounds = options::read(options::Sounds);
    options::write(options::ForeColor1, options::read(options::ForeColor));
    options::write(options::BackColor1, options::read(options::BackColor));
    RevertSoundAssignments();

    restoreEditorLook();
    if (shown(m.DemoForm) && options::number(options::CloseAni) == 0)
        m.DemoForm->hide();
    if (GeneralAniSettingOn())
        SlideOutOptionsButtons();
    restoreControls(minStart, taskAni, generalAni, splashShow, sounds);
    if (Check3->Value() == 1 && shown(m.Text2))
        RestoreFrameBarLayout();
    CloseOptionsDialog();
}

void Options::restoreEditorLook() {
    platform::RichEdit* editor = mainScreen().Text2;
    runStep([&] { editor->setSelFontName(options::read(options::EditorFont)); });
    runStep([&] { editor->setSelFontSize(options::fontSize()); });
    runStep([&] { editor->setSelBold(false); });
    runStep([&] { editor->setSelItalic(false); });
    runStep([&] { editor->setSelStrikeThru(false); });
    runStep([&] { editor->setSelUnderline(false); });
    runStep([&] { editor->setBackColor(options::colour(options::BackColor)); });
    colourWholeText(options::colour(options::ForeColor));
}

void Options::restoreControls(short minStart, const QString& taskAni, const QString& generalAni,
                              const QString& splashShow, const QString& sounds) {
    const auto set = [](platform::CheckBox* box, const QString& text) {
        runStep([&] { box->setValue(static_cast<int>(std::nearbyint(platform::numbers::convertedNumber(text)))); });
    };
    set(Check1, taskAni);
    runStep([&] { Check2->setValue(minStart); });
    set(Check3, generalAni);
    set(Check4, splashShow);
    set(Check5, sounds);
    set(CheckLocation, options::read(options::RecalLocation));
    set(CheckAni, options::read(options::CloseAni));
    set(CheckMiniTask, options::read(options::TaskMini));
    TextAni_Change();
    ButAni_Change();
    runStep([&] {
        scrlAniSpeed->setValue(static_cast<int>(std::nearbyint(platform::numbers::convertedNumber(AniWaitSetting))));
    });
    scrlAniSpeed_Change();
}

void Options::RestoreFrameBarLayout() {
    MainScreen& m = mainScreen();
    const double height = m.ScaleHeight() - 1785;
    runStep([&] { twips::Move(m.BarPic, twips::Left(m.BarPic), 1455, twips::Width(m.BarPic), height); });
    runStep([&] {
        twips::Move(m.DorviBorderVert, twips::Left(m.DorviBorderVert), 0, twips::Width(m.DorviBorderVert), height);
    });
}

void Options::SlideOutOptionsButtons() {
    const bool toTheLeft = animation::drawVariant(2) == 1;
    for (platform::PictureButton* button : {LabelCancel, LabelOK}) {
        if (toTheLeft)
            animation::slideEdge(
                button, animation::Edge::Left, [](double left) { return left > -2000; },
                [this] { return -static_cast<double>(ButAni->Value()); }, PicBut);
        else
            animation::slideEdge(
                button, animation::Edge::Top, [](double top) { return top < 2000; },
                [this] { return ButAni->Value() / 2.0; }, PicBut);
    }
}

void Options::shrinkCurtain() {
    // From the right: below 600 twips in half steps; a width that would turn
    // negative is refused and ends the shrinking.
    animation::slideEdge(
        Label2, animation::Edge::Width, [](double width) { return width >= 20; },
        [this] { return -TextAni->Value() / (twips::Width(Label2) < 600 ? 8.0 : 4.0); }, Picture1);
    runStep([&] { twips::setHeight(Label2, 495); });
}

void Options::CloseOptionsDialog() {
    MainScreen& m = mainScreen();
    for (QWidget* w : optionControls())
        w->hide();
    if (Check3->Value() == 1 || GeneralAniSettingOn()) {
        shrinkCurtain();
    } else {
        runStep([&] { twips::setWidth(Label2, 30); });
        runStep([&] { twips::setHeight(Label2, 495); });
    }
    Label2->hide();
    m.setEnabled(true);
    ++closings_;
    Unload();
    m.Timer5->setEnabled(true);
    m.Timer11->setEnabled(true);
    platform::instanceOf<Form2>().MOpt->setEnabled(true);
    // Touching the timers loads the dialog again, hidden: the live switches
    // show the stored options until the next opening.
    ensureLoaded();
    for (platform::Timer* t : {Timer1, Timer2, Timer3, Timer4})
        t->setEnabled(false);
    SetFoc();
}

void Options::SetFoc() {
    MainScreen& m = mainScreen();
    m.repaint();
    if (m.isVisible())
        m.SetFocus();
}
