#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/text/NumberText.h"
#include "platform/settings/SettingsStore.h"
#include "platform/window/Twips.h"
#include "services/Animation.h"
#include "services/Funktionen.h"
#include "services/Switches.h"

#include <QScopeGuard>
#include <QImage>
#include <QScrollBar>

#include <functional>
#include <initializer_list>
#include <optional>

namespace twips = platform::twips;
using platform::runStep;
using namespace shell::animation;

namespace {

// How far out of the strip a panel button waits on the left.
constexpr double OutsideLeft = -1800;

}  // namespace

bool MainScreen::AnimationsOn() { return switches::animationsOn(); }

bool MainScreen::EditorSizeShowsNothing() const {
    if (!Text2->isVisible() || !Text2->isEnabled() || !Text2->isEmpty() || picHideEditorBox->isVisible())
        return false;
    if (Text2->horizontalScrollBar()->isVisible() || Text2->verticalScrollBar()->isVisible())
        return false;
    const QColor editor = platform::colorFromNumber(Text2->BackColor());
    const auto plain = [&](const QWidget* w) {
        if (w->palette().color(w->backgroundRole()) != editor)
            return false;
        for (const QObject* child : w->children())
            if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible())
                return false;
        return true;
    };
    QWidget* parent = Text2->parentWidget();
    if (!parent || parent->palette().color(parent->backgroundRole()) != editor)
        return false;
    // Everything the editor may cover or bare while it changes size, up to
    // the window's lower right corner; what lies in front hides it anyway.
    const QRect reach(Text2->pos(), parent->rect().bottomRight());
    bool behind = true;
    for (const QObject* child : parent->children()) {
        if (child == Text2) {
            behind = false;
            continue;
        }
        if (!behind || !child->isWidgetType())
            continue;
        const auto* w = static_cast<const QWidget*>(child);
        if (w->isVisible() && w->geometry().intersects(reach) && !plain(w))
            return false;
    }
    return true;
}

bool MainScreen::EditorFrameIsPlain() const {
    const int edge = Text2->frameWidth();
    if (edge == 0)
        return true;
    const QColor editor = platform::colorFromNumber(Text2->BackColor());
    const int w = Text2->width();
    const int h = Text2->height();
    // The style draws the frame: each side as it renders.
    for (const QRect& side : {QRect(0, 0, w, edge), QRect(0, h - edge, w, edge), QRect(0, 0, edge, h),
                              QRect(w - edge, 0, edge, h)}) {
        const QImage pixels = Text2->grab(side).toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixel(x, y) != editor.rgb())
                    return false;
    }
    return true;
}

std::function<bool()> MainScreen::QuietEditorSteps() {
    // The frame is rendered to be read, so once a loop; the rest every step.
    return [this, frame = std::optional<bool>()]() mutable {
        if (!EditorSizeShowsNothing())
            return false;
        if (!frame)
            frame = EditorFrameIsPlain();
        return *frame;
    };
}

void MainScreen::CollapseEditor() {
    const auto quietEditor = QuietEditorSteps();
    if (AnimationsOn()) {
        // The cover behind the editor shows where the editor gives way.
        Text2AntiFlick->show();
        runStep([&] {
            twips::Move(Text2AntiFlick, twips::Left(Text2), twips::Top(Text2), twips::Width(Text2),
                        twips::Height(Text2));
        });
        // The text stays where it is as the editor narrows (no wrapping):
        // what the screen shows of it is right as it stands, and the editor
        // need not lay out and paint its whole page again at every step.
        // Qt paints the uncovered strip and the scroll bar in their places.
        Text2->viewport()->setUpdatesEnabled(false);
        Text2->setAttribute(Qt::WA_StaticContents);
        const auto thaw = qScopeGuard([this] {
            Text2->setAttribute(Qt::WA_StaticContents, false);
            Text2->viewport()->setUpdatesEnabled(true);
        });
        // No snap: the editor keeps the first width below 100, or the last
        // one accepted when a step would go below nothing.
        slideEdge(
            Text2, Edge::Width, [](double width) { return width >= 100; },
            [this] { return -TextAniStep(TextAniValue); }, Text2AntiFlick, quietEditor);
        runStep([&] { twips::setHeight(Text2, 495); });
        Text2AntiFlick->repaint();
    } else {
        runStep([&] { twips::setWidth(Text2, 100); });
        runStep([&] { twips::setHeight(Text2, 495); });
        Text2AntiFlick->repaint();
    }
    Text2AntiFlick->hide();
    Text2->hide();
}

void MainScreen::RemoveEditorFrame() {
    if (AnimationsOn()) {
        const bool shrunk = slideEdge(
            DorviBorderHori, Edge::Width, [](double width) { return width >= 100; },
            [this] { return -4.5 * ButAniStep(ButAniValue); }, PicHori);
        // A step that would leave no width ends the loop without the snap:
        // the bar keeps its last accepted width.
        if (shrunk)
            snapEdge(DorviBorderHori, Edge::Width, 100, PicHori);

        DorviBorderHori->hide();
        PicHori->hide();
        repaintEach({DorviBorderHori, PicHori});
        DorviBorder->hide();
        NewDorviBar->hide();
        BarPic->show();
        DorviBorderVert->show();
        repaint();

        // The vertical bar slides down out of its holder; the hidden corner
        // and horizontal bar travel along.
        animateWhile([this] { return ScaleHeight() - 800 >= twips::Top(DorviBorder); },
                     [this] {
                         const double step = TextAniStep(TextAniValue);
                         const double before = twips::Top(DorviBorder);
                         twips::setTop(DorviBorder, before + step);
                         twips::setTop(DorviBorderHori, twips::Top(DorviBorderHori) + step);
                         twips::setTop(DorviBorderVert, twips::Top(DorviBorderVert) + step);
                         return twips::Top(DorviBorder) != before;
                     },
                     {DorviBorder, BarPic});
        const double height = ScaleHeight();
        if (twips::Top(DorviBorder) != height - 1200) {
            runStep([&] { twips::setTop(DorviBorder, height - 1200); });
            runStep([&] { twips::setTop(DorviBorderHori, height - 1180); });
            runStep([&] { twips::setTop(DorviBorderVert, height - 610); });
            repaintEach({DorviBorder, BarPic});
        }
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{BarPic, NewDorviBar, DorviBorderHori, PicHori, DorviBorder})
            w->hide();
        repaintEach({BarPic, NewDorviBar, DorviBorderHori, PicHori, DorviBorder});
        const double height = ScaleHeight();
        runStep([&] { twips::setTop(DorviBorder, height - 1200); });
        runStep([&] { twips::setTop(DorviBorderHori, height - 1180); });
    }
    BarPic->hide();
    DorviBorderVert->hide();
    repaint();
}

void MainScreen::RaiseMenuButton(platform::PictureButton* button, bool skipWhenRaised) {
    if (!button)
        return;
    if (AnimationsOn()) {
        if (skipWhenRaised && twips::Top(button) == RaisedTop && twips::Left(button) == RaisedLeft)
            return;
        const auto step = [this] { return 4.5 * ButAniStep(ButAniValue); };
        slideEdge(
            button, Edge::Top, [](double top) { return top >= RaisedTop; }, [&] { return -step(); }, Picture1);
        snapEdge(button, Edge::Top, RaisedTop, Picture1);
        slideEdge(
            button, Edge::Left, [](double left) { return left <= RaisedLeft; }, step, Picture1);
        snapEdge(button, Edge::Left, RaisedLeft, Picture1);
    } else {
        runStep([&] { twips::setTop(button, RaisedTop); });
        runStep([&] { twips::setLeft(button, RaisedLeft); });
        Picture1->repaint();
    }
}

void MainScreen::ShowOpenPanel() {
    const auto placePair = [this] {
        runStep([&] { twips::Move(Command1, PanelOkLeft, 0); });
        runStep([&] { twips::Move(Command2, PanelCancelLeft, 0); });
        Command1->show();
        Command2->show();
    };

    // The options dialog's box does not count here: the setting alone.
    if (GeneralAniSettingOn()) {
        // Just outside the strip's right end, not shown yet.
        runStep([&] { twips::Move(Command1, ScaleWidth(), 0); });
        runStep([&] { twips::Move(Command2, ScaleWidth(), 0); });
    } else {
        placePair();
    }

    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir1, File1, Endungen, Dateiname, PicOkCancel, Label1})
        w->show();
    Dateiname->setFocus();
    repaint();

    if (GeneralAniSettingOn())
        FlyInPanelButtons(Command1, Command2);
    else
        placePair();
}

void MainScreen::FlyInPanelButtons(platform::PictureButton* ok, platform::PictureButton* cancel) {
    const auto step = [this] { return 4 * ButAniStep(ButAniValue); };
    const auto flyTo = [&](platform::PictureButton* button, double end, double direction) {
        slideEdge(
            button, Edge::Left,
            [&](double left) { return direction < 0 ? left > end : left < end; },
            [&] { return direction * step(); }, PicOkCancel);
        snapEdge(button, Edge::Left, end, PicOkCancel);
        snapEdge(button, Edge::Top, 0, PicOkCancel);
    };
    const auto startAt = [&](double left) {
        for (platform::PictureButton* b : {ok, cancel}) {
            runStep([&] { twips::Move(b, left, 0); });
            b->show();
        }
    };

    // The button that travels farther goes first; the other waits outside.
    if (drawVariant(2) == 1) {
        startAt(ScaleWidth());
        flyTo(ok, PanelOkLeft, -1);
        flyTo(cancel, PanelCancelLeft, -1);
    } else {
        startAt(OutsideLeft);
        flyTo(cancel, PanelCancelLeft, 1);
        flyTo(ok, PanelOkLeft, 1);
    }
}

void MainScreen::FlyOutPanelButtons(platform::PictureButton* ok, platform::PictureButton* cancel) {
    if (!GeneralAniSettingOn())
        return;
    const auto step = [this] { return 4 * ButAniStep(ButAniValue); };
    // No snap: the buttons are hidden next, wherever they stopped.
    const auto flyOut = [&](platform::PictureButton* button, double direction) {
        slideEdge(
            button, Edge::Left,
            [&](double left) { return direction < 0 ? left > OutsideLeft : left < ScaleWidth(); },
            [&] { return direction * step(); }, PicOkCancel);
    };
    if (drawVariant(2) == 1) {
        flyOut(ok, -1);
        flyOut(cancel, -1);
    } else {
        flyOut(cancel, 1);
        flyOut(ok, 1);
    }
}

void MainScreen::HideFilePanel() {
    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir1, File1, Endungen, Dateiname, Command1, Command2,
                                                      PicOkCancel, Label1})
        w->hide();
    ClearEditorKeepingStash();
    repaint();
}

void MainScreen::BuildEditorFrame() {

    if (AnimationsOn()) {
        runStep([&] {
            twips::Move(BarPic, twips::Left(BarPic), 1455, twips::Width(BarPic), ScaleHeight() - 1785);
        });
        BarPic->show();
        DorviBorderVert->show();
        runStep([&] { twips::setWidth(DorviBorderHori, 10); });
        runStep([&] { twips::setTop(DorviBorder, 950); });
        runStep([&] { twips::setTop(PicHori, 960); });
        runStep([&] { twips::setTop(DorviBorderHori, 0); });
        runStep([&] { twips::setTop(DorviBorderVert, twips::Height(this) - 1200); });
        runStep([&] { twips::setHeight(DorviBorderVert, twips::Height(this)); });

        // The vertical bar rises inside its holder.
        slideEdge(
            DorviBorderVert, Edge::Top, [](double top) { return top > 0; },
            [this] { return -TextAniStep(TextAniValue); }, BarPic);
        snapEdge(DorviBorderVert, Edge::Top, 0, BarPic);

        runStep([&] {
            twips::Move(NewDorviBar, twips::Left(NewDorviBar), twips::Top(DorviBorderVert) + 1455,
                        twips::Width(NewDorviBar), twips::Height(DorviBorderVert));
        });
        BarPic->hide();
        DorviBorderVert->hide();
        NewDorviBar->show();
        DorviBorder->show();
        repaintEach({BarPic, DorviBorderVert, NewDorviBar, DorviBorder});

        runStep([&] { twips::setWidth(PicHori, ScaleWidth() - 4750); });
        PicHori->show();
        DorviBorderHori->show();
        runStep([&] { centreOrnament(twips::Width(PicHori), 1250); });

        // The horizontal bar grows out of the corner.
        slideEdge(
            DorviBorderHori, Edge::Width, [this](double width) { return ScaleWidth() - 5575 >= width; },
            [this] { return 4.5 * ButAniStep(ButAniValue); }, PicHori);
        snapEdge(DorviBorderHori, Edge::Width, ScaleWidth() - 5575, PicHori);
    } else {
        runStep([&] {
            twips::Move(DorviBorderVert, twips::Left(DorviBorderVert), 1455, twips::Width(DorviBorderVert),
                        ScaleHeight() - 1785);
        });
        runStep([&] {
            twips::Move(NewDorviBar, twips::Left(NewDorviBar), 1455, twips::Width(NewDorviBar),
                        ScaleHeight() - 1785);
        });
        runStep([&] { twips::setTop(NewDorviBar, 1470); });
        runStep([&] { twips::setWidth(DorviBorderHori, ScaleWidth() - 5575); });
        runStep([&] { centreOrnament(twips::Width(DorviBorderHori), 450); });
        runStep([&] { twips::setTop(DorviBorder, 960); });
        runStep([&] { twips::setTop(PicHori, 970); });
        runStep([&] { twips::setTop(DorviBorderHori, 0); });
        BarPic->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{NewDorviBar, DorviBorder, PicHori, DorviBorderHori})
            w->show();
    }
    runStep([&] { twips::setHeight(DorviBorderVert, ScaleHeight() - 1785); });
    runStep([&] { twips::setHeight(FInfo, ScaleHeight() - 4650); });
}

void MainScreen::ShowEditorView(bool clearFileInfo) {
    for (QWidget* w : std::initializer_list<QWidget*>{LabelPrint, LabelClose, LabelSave, LabelEnde})
        w->show();
    if (clearFileInfo)
        FInfo->clear();
    for (QWidget* w : InfoGroup())
        w->show();
    repaint();
    Text2->show();
    // A locked text is covered at the collapsed size, before the editor grows.
    CoverLockedEditor();
}

void MainScreen::GrowEditor() {
    if (AnimationsOn()) {
        // Width first, then height; the editor's growth repaints nothing,
        // and the editor paints only the part of its page newly in view.
        Text2->setGrowing(true);
        const auto grown = qScopeGuard([this] { Text2->setGrowing(false); });
        const auto step = [this] { return TextAniStep(TextAniValue); };
        const auto quiet = QuietEditorSteps();
        slideEdge(
            Text2, Edge::Width, [this](double width) { return ScaleWidth() - 5075 >= width; }, step, nullptr, quiet);
        snapEdge(Text2, Edge::Width, ScaleWidth() - 5075, nullptr);
        slideEdge(
            Text2, Edge::Height, [this](double height) { return ScaleHeight() - 1635 >= height; }, step, nullptr,
            quiet);
        snapEdge(Text2, Edge::Height, ScaleHeight() - 1635, nullptr);
    } else {
        runStep([&] { twips::setWidth(Text2, ScaleWidth() - 5075); });
        runStep([&] { twips::setHeight(Text2, ScaleHeight() - 1635); });
    }
}
