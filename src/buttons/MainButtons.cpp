#include "buttons/MainButtonHandling.h"

#include "services/MouseSurface.h"
#include "commands/Form2.h"
#include "platform/window/Form.h"
#include "services/Pictures.h"

#include <QCursor>

#include <algorithm>

namespace pictures = shell::pictures;
using platform::PictureButton;
using ResetList = ButtonLooks::ResetList;
constexpr auto unmarked = &ButtonLooks::unmarked;

using platform::visibility::shown;

namespace {

bool holds(std::initializer_list<PictureButton*> buttons, const PictureButton* b) {
    return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

ResetList without(const ResetList& list, std::initializer_list<PictureButton*> leftOut) {
    ResetList out;
    for (const ButtonLooks::Reset& r : list)
        if (!holds(leftOut, r.button))
            out.push_back(r);
    return out;
}

}  // namespace

void MainScreen::connectButtons() {
    buttonHandling_ = std::make_shared<ButtonHandling>(this);
    ButtonHandling& h = *buttonHandling_;
    ButtonLooks& looks = h.looks;

    const auto editorEmpty = [this] { return Text2->isEmpty(); };
    const auto nameBoxEmpty = [this] { return Dateiname->text().isEmpty(); };
    looks.add(Label3, pictures::ImageHelp(), [this] { return shown(text1); });
    looks.add(InfoClose, pictures::ImageOK());
    looks.add(LabelOpen, pictures::ImageOpen(),
              [this] { return shown(File1) || shown(Dir1) || shown(Command1) || shown(Command2); });
    looks.add(LabelSave, pictures::ImageSave(),
              [this] { return shown(File1) || shown(Dir1) || shown(Command3) || shown(Command4); });
    looks.add(LabelClose, pictures::ImageClose());
    looks.add(LabelNew, pictures::ImageNew());
    looks.add(LabelEnde, pictures::ImageEnd());
    looks.add(LabelPrint, pictures::ImagePrint(), editorEmpty);
    looks.add(Command1, pictures::ImageOK(), nameBoxEmpty);
    looks.add(Command2, pictures::ImageCancel());
    looks.add(Command3, pictures::ImageOK(), nameBoxEmpty);
    looks.add(Command4, pictures::ImageCancel());
    looks.add(LabelSearch, pictures::ImageSearch(), editorEmpty);
    looks.add(LabelSaveNow, pictures::ImageSaveNow());
    looks.add(LabelEncode, pictures::ImageEncode(), editorEmpty);
    looks.add(Image1, pictures::ImageMini());
    looks.setBlink(LabelEncode, [this] { return tmrBlinkEncode->Enabled(); });

    // The common order of the lists; Image1 is placed by each list.
    const std::initializer_list<PictureButton*> common{
        Label3,   InfoClose, LabelOpen, LabelSave, LabelClose,  LabelNew,     LabelEnde,  LabelPrint,
        Command1, Command2,  Command3,  Command4,  LabelSearch, LabelSaveNow, LabelEncode};
    h.all = unmarked(common);
    h.all.push_back({Image1, true});

    // The left column's hover lists: the common order without the button
    // itself, Image1 after the button each names.
    const auto columnHover = [&](PictureButton* own, PictureButton* image1After,
                                 std::initializer_list<PictureButton*> alsoLeftOut = {}) {
        ResetList list;
        for (PictureButton* b : common) {
            if (b == own || holds(alsoLeftOut, b))
                continue;
            list.push_back({b});
            if (b == image1After)
                list.push_back({Image1, true});
        }
        return list;
    };
    const ResetList columnPress = unmarked({Label3, InfoClose, LabelOpen, LabelSave, LabelClose, LabelNew, LabelEnde,
                                            LabelPrint, Command1, Command2, Command3, Command4});
    looks.wire(this, LabelNew, columnHover(LabelNew, LabelClose), without(columnPress, {LabelNew}));
    looks.wire(this, LabelOpen, columnHover(LabelOpen, LabelNew), without(columnPress, {LabelOpen}));
    ResetList savePress = without(columnPress, {LabelSave});
    savePress.push_back({LabelSearch});
    looks.wire(this, LabelSave, columnHover(LabelSave, LabelEnde), savePress);
    looks.wire(this, LabelClose, columnHover(LabelClose, LabelPrint), without(columnPress, {LabelClose}));
    looks.wire(this, Label3, columnHover(Label3, LabelClose), without(columnPress, {Label3}));
    looks.wire(this, LabelEnde, columnHover(LabelEnde, LabelNew), without(columnPress, {LabelEnde}));
    looks.wire(this, InfoClose, columnHover(InfoClose, LabelEnde, {LabelSaveNow, LabelEncode}),
               without(columnPress, {InfoClose}));

    // The editor bar's pair marks the bar's buttons and leaves InfoClose out.
    const ResetList barPress = unmarked({Label3, LabelOpen, LabelSave, LabelClose, LabelNew, LabelEnde, LabelPrint,
                                         Command1, Command2, Command3, Command4});
    const ResetList barHoverHead = {{Label3},   {LabelOpen}, {LabelSave}, {LabelClose}, {LabelNew},
                                    {Image1, true}, {LabelEnde}, {LabelPrint}, {Command1}, {Command2},
                                    {Command3}, {Command4},  {LabelSaveNow, true}};
    ResetList searchHover = barHoverHead;
    searchHover.push_back({LabelEncode, true});
    ResetList encodeHover = barHoverHead;
    encodeHover.push_back({LabelSearch, true});
    looks.wire(this, LabelSearch, searchHover, barPress);
    looks.wire(this, LabelEncode, encodeHover, barPress);

    // The panels' buttons, print, quick save and minimise reset every other
    // button; the panels' buttons leave Label3 alone.
    const ResetList pressGroup = unmarked({InfoClose, LabelOpen, LabelSave, LabelClose, LabelNew, LabelEnde,
                                           LabelPrint, Command1, Command2, Command3, Command4, LabelSearch});
    for (PictureButton* b : {Command2, Command3, Command4})
        looks.wire(this, b, without(h.all, {b, Label3}), without(pressGroup, {b}));
    ResetList printPress = unmarked({Label3});
    for (const ButtonLooks::Reset& r : without(pressGroup, {LabelPrint}))
        printPress.push_back(r);
    looks.wire(this, LabelPrint, without(h.all, {LabelPrint}), printPress);
    looks.wire(this, LabelSaveNow, without(h.all, {LabelSaveNow}), {});

    h.command1Press = without(pressGroup, {Command1});
    looks.wireHoverAndRelease(this, Command1, without(h.all, {Command1, Label3}));
    connect(Command1, &PictureButton::MouseDown, this, &MainScreen::Command1_MouseDown);
    looks.wireHoverAndRelease(this, Image1, without(h.all, {Image1}));
    ResetList image1Press = unmarked({Label3});
    for (const ButtonLooks::Reset& r : pressGroup)
        image1Press.push_back(r);
    connect(Image1, &PictureButton::MouseDown, this, [this, &h, image1Press](int button, int, double x, double y) {
        h.looks.press(Image1);
        h.looks.reset(image1Press);
        h.drag.grab(button, x, y);
    });

    // Surfaces that only reset the buttons.
    const auto resetAll = [this](int, int, double, double) { ResetButtonPictures(); };
    for (platform::Label* label : {Label2, FInfo, NewDorviBar})
        connect(label, &platform::Label::MouseMove, this, resetAll);
    connect(picHideEditorBox, &PictureButton::MouseMove, this, resetAll);
    const auto resetBesideBar = [this](int, int, double, double) { ResetButtonPictures({LabelSaveNow, LabelEncode}); };
    for (QWidget* w : {static_cast<QWidget*>(Dateiname), Dir1->viewport(), File1->viewport()})
        MouseSurface::watch(w, resetBesideBar);

    // The editor area keeps an order of its own.
    const ResetList editorArea = {{Label3},     {Command1},  {Command2},   {Command3},  {Command4},
                                  {InfoClose},  {LabelOpen}, {LabelSave},  {Image1, true}, {LabelClose},
                                  {LabelNew},   {LabelEnde}, {LabelPrint}, {LabelSearch}, {LabelSaveNow},
                                  {LabelEncode}};
    const auto resetEditorArea = [&looks, editorArea](int, int, double, double) { looks.reset(editorArea); };
    MouseSurface::watch(Text2->viewport(), resetEditorArea);
    for (PictureButton* b : {text1, DorviBorderHori, DorviBorderVert})
        connect(b, &PictureButton::MouseMove, this, resetEditorArea);
    connect(DorviBorder, &platform::Label::MouseMove, this, resetEditorArea);

    // Drag surfaces; all but the title row show the "Optionen" menu on a right press.
    const auto grab = [&h](int button, int, double x, double y) { h.drag.grab(button, x, y); };
    const auto menuAndGrab = [this, &h](int button, int, double x, double y) {
        showSurfaceMenu(button);
        h.drag.grab(button, x, y);
    };
    const auto resetAndDrag = [this, &h](int button, int, double x, double y) {
        ResetButtonPictures();
        h.drag.drag(button, x, y);
    };
    for (PictureButton* b : {Label12222, Image3}) {
        connect(b, &PictureButton::MouseDown, this, grab);
        connect(b, &PictureButton::MouseMove, this, resetAndDrag);
    }
    connect(DemoForm, &platform::DrawingPanel::MouseDown, this, menuAndGrab);
    connect(DemoForm, &platform::DrawingPanel::MouseMove, this, resetAndDrag);
    for (PictureButton* b : {PicOkCancel, Picture1}) {
        connect(b, &PictureButton::MouseDown, this, menuAndGrab);
        connect(b, &PictureButton::MouseMove, this, [this, &h](int button, int, double x, double y) {
            ResetButtonPictures();
            h.drag.drag(button, x, y);
            RefreshSettingCopies();
        });
    }
    // The bottom strip lies beside the minimise button and ends the blink's lit phase.
    connect(Label5, &PictureButton::MouseDown, this, menuAndGrab);
    connect(Label5, &PictureButton::MouseMove, this, [this, &h](int button, int, double x, double y) {
        ResetButtonPictures({Image1}, false);
        h.drag.drag(button, x, y);
        RefreshSettingCopies();
    });
    MouseSurface::watch(
        this, [this](int button, int shift, double x, double y) { Form_MouseMove(button, shift, x, y); },
        [this](int button, int shift, double x, double y) { Form_MouseDown(button, shift, x, y); });
}

void MainScreen::ResetButtonPictures(std::initializer_list<PictureButton*> skip, bool respectBlink) {
    const ButtonHandling& h = *buttonHandling_;
    h.looks.reset(skip.size() == 0 ? h.all : without(h.all, skip), respectBlink);
}

// The tray's messages come through Tray_Message, never as moves over the window.
void MainScreen::Form_MouseMove(int Button, int, double X, double Y) {
    ResetButtonPictures();
    buttonHandling_->drag.drag(Button, X, Y);
    RefreshSettingCopies();
}

void MainScreen::Form_MouseDown(int Button, int, double X, double Y) {
    showSurfaceMenu(Button);
    buttonHandling_->drag.grab(Button, X, Y);
}

// The menu is modal: the item chosen runs before this returns.
void MainScreen::showSurfaceMenu(int button) {
    if (button != 2)
        return;
    platform::loaded<Form2>().MenüOptions->exec(QCursor::pos());
}
