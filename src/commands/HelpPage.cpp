#include "shell/MainScreen.h"

#include "commands/HelpText.h"
#include "platform/system/Failure.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"

#include <QScopeGuard>
#include <QTextCursor>

#include <functional>
#include <initializer_list>

namespace twips = platform::twips;
using platform::runStep;
using namespace shell::animation;

namespace {

const QChar Cr(13);

// Where the page's OK button rests: its Top is the inner height minus this.
constexpr double InfoCloseLeft = 1000;
constexpr double InfoCloseAboveBottom = 830;

}  // namespace

// While the page opens or closes: a second opening, or a close inside the
// close, from one of their pauses is refused.
struct MainScreen::HelpPageState {
    bool opening = false;
    bool closing = false;
};

void MainScreen::connectHelpPage() {
    helpPage_ = std::make_shared<HelpPageState>();
    connect(Label3, &platform::PictureButton::Click, this, &MainScreen::Label3_Click);
    connect(InfoClose, &platform::PictureButton::Click, this, &MainScreen::InfoClose_Click);
}

void MainScreen::loadHelpText() { Hilfe->setPlainText(HelpText()); }

void MainScreen::Label3_Click() {
    // A document sequence hides the editor and the lists on its way, so F1
    // can find a "closed screen" that is still being built.
    if (!text1->isHidden() || helpPage_->opening || helpPage_->closing || DocumentSequenceBusy()) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    helpPage_->opening = true;
    const auto done = qScopeGuard([&] { helpPage_->opening = false; });
    PlayEventSound(QStringLiteral("Hilfe"));
    RefreshSettingCopies();

    // Every showing starts at the top of the text with nothing selected.
    QTextCursor start = Hilfe->textCursor();
    start.clearSelection();
    start.setPosition(0);
    Hilfe->setTextCursor(start);

    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir1, File1, Endungen, Dateiname, Command1, Command2,
                                                      PicOkCancel, Label1})
        w->hide();
    repaint();
    Text2->hide();
    picHideEditorBox->hide();
    ResetEncodeButton();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelClose, LabelPrint, LabelOpen, LabelNew, LabelEnde,
                                                      LabelSave, DemoForm})
        w->hide();
    Timer5->setEnabled(false);
    repaint();

    RaiseMenuButton(Label3, false);
    BuildEditorFrame();
    runStep([&] { twips::setHeight(DorviBorderVert, ScaleHeight() - 1785); });
    runStep([&] { twips::setHeight(FInfo, ScaleHeight() - 4650); });

    Label2->setText(QStringLiteral("TOLVENDI") + Cr + QStringLiteral("HILFE"));
    Label2->show();
    FInfo->setText(HelpInfoCaption());
    FInfo->show();
    repaint();

    runStep([&] { twips::setWidth(Hilfe, ScaleWidth() - 4350); });
    runStep([&] { twips::setHeight(Hilfe, ScaleHeight() - 1650); });
    Text2AntiFlick->show();
    runStep([&] {
        twips::Move(Text2AntiFlick, twips::Left(Hilfe), twips::Top(Hilfe), twips::Width(Hilfe), twips::Height(Hilfe));
    });
    runStep([&] { twips::Move(text1, 0, 0); });
    text1->show();

    if (!growHelpCurtain())
        return;
    runStep([&] { twips::setWidth(Hilfe, ScaleWidth() - 5075); });
    runStep([&] { twips::setHeight(Hilfe, ScaleHeight() - 1670); });
    Hilfe->show();
    for (QWidget* w : std::initializer_list<QWidget*>{Hilfe, FInfo, Label2})
        w->repaint();

    if (!bringInInfoClose())
        return;
    Hilfe->setFocus();
}

// From here on the page is up, and Enter, Esc or Alt+K in a pause close it.
// The opening then stops: going on would put the text and its OK button back
// on the closed screen, with the page no longer counted as up.
bool MainScreen::growHelpCurtain() {
    const auto up = [this] { return !text1->isHidden(); };
    if (!AnimationsOn()) {
        runStep([&] { twips::setWidth(text1, ScaleWidth() - 5080); });
        runStep([&] { twips::setHeight(text1, ScaleHeight() - 1650); });
        Text2AntiFlick->repaint();
        return true;
    }
    const auto step = [this] { return TextAniStep(TextAniValue); };
    slideEdge(
        text1, Edge::Width, [&](double width) { return up() && ScaleWidth() - 5080 >= width; }, step, Text2AntiFlick);
    if (!up())
        return false;
    snapEdge(text1, Edge::Width, ScaleWidth() - 5080, Text2AntiFlick);
    slideEdge(
        text1, Edge::Height, [&](double height) { return up() && ScaleHeight() - 1650 >= height; }, step,
        Text2AntiFlick);
    if (!up())
        return false;
    snapEdge(text1, Edge::Height, ScaleHeight() - 1650, Text2AntiFlick);
    return true;
}

bool MainScreen::bringInInfoClose() {
    const auto up = [this] { return !text1->isHidden(); };
    const auto restTop = [this] { return ScaleHeight() - InfoCloseAboveBottom; };
    const auto placeAtRest = [&] { runStep([&] { twips::Move(InfoClose, InfoCloseLeft, restTop()); }); };
    // The options dialog's box does not count here: the setting alone.
    if (!GeneralAniSettingOn()) {
        placeAtRest();
        InfoClose->show();
        return true;
    }

    const auto step = [this] { return ButAniStep(ButAniValue); };
    const auto startAt = [&](double left, double top) {
        runStep([&] { twips::Move(InfoClose, left, top); });
        InfoClose->show();
    };
    bool ended = true;
    bool atRest = false;
    switch (drawVariant(3)) {
    case 1:
        startAt(-2000, restTop());
        ended = slideEdge(
            InfoClose, Edge::Left, [&](double left) { return up() && left < InfoCloseLeft; },
            [&] { return 4 * step(); }, Picture1);
        atRest = twips::Left(InfoClose) == InfoCloseLeft;
        break;
    case 2:
        startAt(InfoCloseLeft, ScaleHeight() + 170);
        ended = slideEdge(
            InfoClose, Edge::Top, [&](double top) { return up() && top > restTop(); }, [&] { return -step(); },
            Picture1);
        atRest = twips::Top(InfoClose) == restTop();
        break;
    default:
        startAt(InfoCloseLeft, RaisedTop);
        ended = slideEdge(
            InfoClose, Edge::Top, [&](double top) { return up() && top < restTop(); }, [&] { return 6 * step(); },
            Picture1);
        atRest = twips::Top(InfoClose) == restTop();
        break;
    }
    if (!up())
        return false;
    // A pass that failed ends the slide; the button is placed all the same.
    if (!ended || !atRest) {
        placeAtRest();
        Picture1->repaint();
    }
    return true;
}

bool MainScreen::helpPageMoving() const { return helpPage_->opening || helpPage_->closing; }

void MainScreen::InfoClose_Click() {
    // The page stays up until the close hides it; a second close from a
    // pause would finish over whatever the user did after the first.
    if (helpPage_->closing) {
        PlayEventSound(QStringLiteral("Button offline"));
        return;
    }
    helpPage_->closing = true;
    const auto done = qScopeGuard([&] { helpPage_->closing = false; });
    PlayEventSound(QStringLiteral("OK"));
    RefreshSettingCopies();
    if (GeneralAniSettingOn())
        slideOutInfoClose();
    Hilfe->hide();
    shrinkHelpCurtain();

    for (QWidget* w : std::initializer_list<QWidget*>{Text2AntiFlick, text1})
        w->hide();
    for (QWidget* w : InfoGroup())
        w->hide();
    Label2->setText(QStringLiteral("DATEI") + Cr + QStringLiteral("INHALT"));
    FInfo->setText(QString());
    repaint();

    RemoveEditorFrame();
    HomeMenuButton(Label3, ScaleHeight() - 1550);

    for (QWidget* w : std::initializer_list<QWidget*>{InfoClose, LabelClose, LabelPrint})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelOpen, LabelNew, LabelEnde})
        w->show();
    StartIdleDrawing();
    LabelSave->hide();
}

// No snap: the button stays where the last pass put it until it is hidden.
void MainScreen::slideOutInfoClose() {
    const auto step = [this] { return ButAniStep(ButAniValue); };
    if (drawVariant(2) == 1)
        slideEdge(
            InfoClose, Edge::Left, [](double left) { return left > -2000; }, [&] { return -4 * step(); }, Picture1);
    else
        slideEdge(
            InfoClose, Edge::Top, [this](double top) { return ScaleHeight() + 170 > top; }, [&] { return 2 * step(); },
            Picture1);
}

void MainScreen::shrinkHelpCurtain() {
    if (!AnimationsOn()) {
        runStep([&] { twips::setWidth(text1, 100); });
        runStep([&] { twips::setHeight(text1, 150); });
        Text2AntiFlick->repaint();
        return;
    }
    Text2AntiFlick->show();
    runStep([&] {
        twips::Move(Text2AntiFlick, twips::Left(Hilfe), twips::Top(Hilfe), twips::Width(Hilfe),
                    twips::Height(Hilfe) + 20);
    });
    // Slower over the last stretch; a pass that would leave a negative width
    // ends the loop where it stands.
    slideEdge(
        text1, Edge::Width, [](double width) { return width >= 10; },
        [this] {
            const double step = TextAniStep(TextAniValue);
            return twips::Width(text1) < 500 ? -step / 4 : -step;
        },
        Text2AntiFlick);
    runStep([&] { twips::setHeight(text1, 150); });
    Text2AntiFlick->repaint();
}
