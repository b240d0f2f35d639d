#include "shell/MainScreen.h"

#include "platform/system/Failure.h"
#include "platform/window/Keys.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"
#include "services/ThemeColours.h"
#include "services/Pictures.h"
#include "shell/SplashPictures.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace twips = platform::twips;
using platform::runStep;
using platform::visibility::shown;

namespace {

const QColor Grey(128, 128, 128);
using theme::LightGrey;
const QColor Purple(128, 0, 128);
using theme::Green;
const QColor TitleOlive(192, 192, 0);

void colourWidget(QWidget* w, const QColor& back, const QColor& text) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Button, back);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

void transparentText(QLabel* label, const QColor& text) {
    label->setAutoFillBackground(false);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
}

// The elbow of the frame, a design picture that no image list holds.
QPixmap elbowPicture() {
    QPixmap pixmap(136, 33);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(0, 33);
    path.lineTo(0, 16);
    path.quadTo(0, 0, 16, 0);
    path.lineTo(136, 0);
    path.lineTo(136, 16);
    path.lineTo(60, 16);
    path.quadTo(44, 16, 44, 33);
    path.closeSubpath();
    painter.fillPath(path, QColor(123, 0, 123));
    return pixmap;
}

}  // namespace

std::array<QWidget*, 8> MainScreen::InfoGroup() const {
    return {FInfo, Label2, LabelSearch, LabelSaveNow, LabelEncode, Shape1, Shape2, Shape3};
}

MainScreen::MainScreen() : platform::Form(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("MainScreen"));
    setWindowTitle(QStringLiteral("Tolvendi"));
    setWindowIcon(shell::pictures::ProgramIcons());
    colourWidget(this, Qt::black, Qt::white);
    buildControls();
    stackControls();
    resetToDesign();
    connectHandlers();
}

template <typename W, typename... Args>
W* MainScreen::build(QWidget* parent, double left, double top, double width, double height, bool visible,
                     Args&&... args) {
    W* w = platform::placed<W>(parent, left, top, width, height, std::forward<Args>(args)...);
    design_.push_back({w, QRectF(left, top, width, height), visible});
    return w;
}

platform::Line* MainScreen::buildLine(QWidget* parent, double x1, double y1, double x2, double y2,
                                   const QColor& colour, int widthPixels, bool visible) {
    auto* line = new platform::Line(x1, y1, x2, y2, colour, widthPixels, parent);
    lineDesign_.push_back({line, x1, y1, x2, y2, visible});
    return line;
}

platform::PictureButton* MainScreen::buildButton(QWidget* parent, double left, double top, double width,
                                                 double height, bool visible, const QColor& back, bool autoSize) {
    auto* button = build<platform::PictureButton>(parent, left, top, width, height, visible);
    button->setBackColor(back);
    button->setAutoSize(autoSize);
    return button;
}

void MainScreen::buildControls() {
    // Left column.
    Picture1 = buildButton(this, 0, 0, 3375, 5055, true, Qt::black, false);
    LabelOpen = buildButton(Picture1, 240, 2040, 2055, 495, true, Grey, true);
    LabelPrint = buildButton(Picture1, 240, 2040, 2055, 495, false, Grey, true);
    LabelNew = buildButton(Picture1, 240, 2760, 2655, 450, true, Grey, true);
    LabelClose = buildButton(Picture1, 240, 2760, 2055, 495, false, Grey, true);
    Label3 = buildButton(Picture1, 240, 3480, 2055, 495, true, Grey, true);
    LabelSave = buildButton(Picture1, 240, 3480, 2055, 495, false, Grey, true);
    LabelEnde = buildButton(Picture1, 240, 4200, 2055, 495, true, Grey, true);
    InfoClose = buildButton(Picture1, 480, 4230, 1800, 450, false, Grey, false);

    // Title row and bottom strip.
    Image1 = buildButton(this, 150, 128, 615, 600, true, Qt::black, true);
    Image3 = buildButton(this, 870, 130, 2070, 600, true, Qt::black, true);
    Label12222 = buildButton(this, 3030, 120, 6375, 615, true, TitleOlive, false);
    Line5 = buildLine(Label12222, 0, 0, 6390, 0, Qt::black, 1, true);
    Line4 = buildLine(Label12222, 0, 0, 0, 630, Qt::black, 1, true);
    txtClip = build<QPlainTextEdit>(Label12222, 600, 120, 1815, 375, false);
    Label5 = buildButton(this, 3240, 4800, 1575, 390, true, Qt::black, false);

    // Information group.
    Label2 = build<platform::Label>(this, 3435, 1605, 1245, 495, false);
    transparentText(Label2, Qt::black);
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont labelFont(QStringLiteral("MS Sans Serif"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    Label2->setFont(labelFont);
    FInfo = build<platform::Label>(this, 3420, 2325, 1305, 1935, false);
    transparentText(FInfo, Qt::black);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FInfo->setWordWrap(true);
    LabelSearch = buildButton(this, 3390, 1005, 1350, 420, false, Qt::black, false);
    LabelSaveNow = buildButton(this, 3390, 1005, 1350, 420, false, Qt::black, false);
    LabelEncode = buildButton(this, 3390, 1005, 1350, 420, false, Qt::black, false);
    Shape1 = build<platform::Shape>(this, 3345, 1005, 1605, 450, false, Qt::black, false);
    Shape2 = build<platform::Shape>(this, 3345, 1005, 1605, 450, false, Qt::black, false);
    Shape3 = build<platform::Shape>(this, 3345, 1005, 1605, 450, false, Qt::black, false);

    // Editor and its partners.
    Text2 = build<platform::RichEdit>(this, 4920, 1320, 195, 495, false);
    Text3 = build<platform::RichEdit>(this, 7560, 120, 1515, 735, false);
    giveEditorsTheTag();
    Text2AntiFlick = build<platform::PictureBox>(this, 4920, 1200, 255, 495, false, Qt::black);
    text1 = buildButton(Text2AntiFlick, 0, 120, 10, 150, false, LightGrey, false);
    Hilfe = build<QPlainTextEdit>(this, 4920, 1320, 245745, 3495, false);
    colourWidget(Hilfe, LightGrey, Qt::black);
    Hilfe->setFrameShape(QFrame::NoFrame);
    Hilfe->setReadOnly(true);
    Hilfe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Hilfe->viewport()->setCursor(Qt::ArrowCursor);
    picHideEditorBox = buildButton(this, 3960, 600, 2055, 1455, false, Qt::black, false);
    picLock = buildButton(picHideEditorBox, 840, 480, 1920, 1920, true, Qt::black, true);
    picLock->setPicture(shell::pictures::Padlock());
    Image3->setPicture(shell::pictures::SplashWordmark());

    // File panel.
    File1 = build<platform::FileListBox>(this, 3360, 960, 2895, 1395, false);
    Dir1 = build<platform::DirListBox>(this, 6360, 960, 2895, 1440, false);
    Drive1 = build<platform::DriveListBox>(this, 6360, 2520, 2895, 315, false);
    Endungen = build<QComboBox>(this, 3360, 2520, 2895, 315, false);
    Endungen->setEditable(true);
    Endungen->setInsertPolicy(QComboBox::NoInsert);
    // The table is already in alphabetical order.
    for (const FileTypeFilter& filter : FileTypeFilters())
        Endungen->addItem(QString::fromUtf16(filter.text));
    Label1 = build<platform::Label>(this, 3360, 3015, 855, 255, false, QStringLiteral("Dateiname:"));
    Dateiname = build<QLineEdit>(this, 4320, 3000, 4935, 285, false);
    for (QWidget* w : std::initializer_list<QWidget*>{File1, Dir1, Drive1, Endungen, Label1, Dateiname})
        colourWidget(w, Qt::black, Green);
    PicOkCancel = buildButton(this, 0, 3480, 9255, 495, false, Qt::black, false);
    Command1 = buildButton(PicOkCancel, 4320, 0, 1800, 450, false, Grey, false);
    Command2 = buildButton(PicOkCancel, 7440, 0, 1800, 450, false, Grey, false);
    Command3 = buildButton(PicOkCancel, 4320, 0, 1800, 450, false, Grey, false);
    Command4 = buildButton(PicOkCancel, 7440, 0, 1800, 450, false, Grey, false);

    // Console frame.
    DorviBorder = build<platform::Label>(this, 3360, 4035, 2040, 495, false);
    DorviBorder->setPixmap(elbowPicture());
    DorviBorder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PicHori = build<platform::PictureBox>(this, 5400, 4050, 4815, 225, false, Qt::black);
    DorviBorderHori = buildButton(PicHori, 0, 0, 4815, 225, false, Purple, false);
    Shape4 = build<platform::Shape>(DorviBorderHori, 1800, 120, 2055, 135, false, Qt::black, true, Qt::black);
    Line1 = buildLine(DorviBorderHori, 1800, 0, 1800, 240, Qt::black, 4, false);
    Line2 = buildLine(DorviBorderHori, 3840, 0, 3840, 240, Qt::black, 4, false);
    Line3 = buildLine(DorviBorderHori, 360, 0, 360, 240, Qt::black, 4, false);
    BarPic = build<platform::PictureBox>(this, 3390, 1440, 1360, 3495, false, Qt::black);
    DorviBorderVert = buildButton(BarPic, 0, 0, 1345, 165, false, Purple, false);
    NewDorviBar = build<platform::Label>(this, 3390, 4560, 1350, 165, false);
    colourWidget(NewDorviBar, Purple, Qt::black);

    // Idle drawing.
    DemoForm = build<platform::DrawingPanel>(this, 3120, 960, 7095, 3735, false);
    linLineCtl = buildLine(DemoForm, 240, 2280, 960, 2760, QColor(0, 0, 255), 5, true);

    // Their handlers are connected by the subsystems that own them.
    Timer1 = new platform::Timer(100, true, this);
    Timer2 = new platform::Timer(500, true, this);
    Timer4 = new platform::Timer(300, true, this);
    Timer5 = new platform::Timer(100, true, this);
    Timer6 = new platform::Timer(1000, true, this);
    Timer9 = new platform::Timer(50, true, this);
    Timer10 = new platform::Timer(1, true, this);
    Timer11 = new platform::Timer(1, true, this);
    tmrBlinkEncode = new platform::Timer(1000, false, this);
}

// Within a container the control listed first lies in front; drawn controls
// (labels, shapes, lines, images) lie behind every windowed control.
void MainScreen::stackControls() {
    const std::initializer_list<QWidget*> drawnFrontToBack{Shape3, Shape2,      FInfo,      Label1,
                                                           Shape1, Label2,      NewDorviBar, DorviBorder};
    const std::initializer_list<QWidget*> windowedFrontToBack{
        picHideEditorBox, LabelSearch, LabelSaveNow, LabelEncode, Image1,   PicOkCancel,    PicHori, Hilfe,
        Label12222,       BarPic,      Image3,       Text2,       Label5,   File1,          Drive1,  Dir1,
        Endungen,         Dateiname,   DemoForm,     Text3,       Text2AntiFlick, Picture1};
    for (auto list : {drawnFrontToBack, windowedFrontToBack})
        for (auto it = std::rbegin(list); it != std::rend(list); ++it)
            (*it)->raise();

    // Inside the containers: the column in its listed order, lines on the surface.
    for (QWidget* w : {InfoClose, LabelEnde, LabelSave, Label3, LabelClose, LabelNew, LabelPrint, LabelOpen})
        w->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{Command4, Command3, Command2, Command1})
        w->raise();
    for (QWidget* w : std::initializer_list<QWidget*>{Line5, Line4, Line1, Line2, Line3, Shape4, linLineCtl})
        w->lower();
}

void MainScreen::resetToDesign() {
    for (platform::PictureButton* b : {LabelOpen, LabelPrint, LabelNew, LabelClose, Label3, LabelSave, LabelEnde,
                                       InfoClose, Image1, LabelSearch, LabelSaveNow, LabelEncode, Command1,
                                       Command2, Command3, Command4})
        b->setPicture(nullptr);
    for (const Design& d : design_) {
        twips::Move(d.control, d.place.x(), d.place.y(), d.place.width(), d.place.height());
        d.control->setVisible(d.visible);
    }
    for (const LineDesign& d : lineDesign_) {
        d.line->setEnds(d.x1, d.y1, d.x2, d.y2);
        d.line->setBorderColor(d.line == linLineCtl ? QColor(0, 0, 255) : QColor(Qt::black));
        d.line->setVisible(d.visible);
    }

    Label2->setText(QStringLiteral("DATEI INHALT"));
    FInfo->clear();
    txtClip->clear();
    loadHelpText();
    Dateiname->clear();
    Endungen->setEditText(DefaultFileTypeFilter);
    DemoForm->Cls();
    for (platform::RichEdit* editor : {Text2, Text3}) {
        editor->clear();
        editor->setEnabled(true);
    }

    for (platform::Timer* t : {Timer1, Timer2, Timer4, Timer5, Timer6, Timer9, Timer10, Timer11})
        t->setEnabled(true);
    tmrBlinkEncode->setEnabled(false);

    HiddenInTray = 0;
    DocumentFromFile = 0;
    OpenPanelShown = 0;
    DocumentIsNew = 0;
    SavePanelShown = 0;
    RestoreSoundPending = 0;
    twips::Move(this, twips::Left(this), twips::Top(this), 9480, 5010);
}

double MainScreen::ScaleWidth() const { return twips::Width(this); }
double MainScreen::ScaleHeight() const { return twips::Height(this); }

void MainScreen::resizeEvent(QResizeEvent* event) {
    platform::Form::resizeEvent(event);
    Form_Resize();
}

// Minimising and restoring keep the size, yet the Windows version's handler runs
// on both; the restore sound depends on it.
void MainScreen::changeEvent(QEvent* event) {
    platform::Form::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

bool MainScreen::frameShown() const {
    return !DorviBorder->isHidden() && !NewDorviBar->isHidden() && !DorviBorderHori->isHidden();
}

void MainScreen::Form_Resize() {
    using namespace twips;
    const auto SW = [this] { return ScaleWidth(); };
    const auto SH = [this] { return ScaleHeight(); };

    if (HiddenInTray == 0) {
        runStep([&] { setTop(LabelPrint, SH() - 2950); });
        runStep([&] { setTop(LabelSearch, SH() - 750); });
        runStep([&] { setTop(Shape1, SH() - 760); });
        runStep([&] { setTop(LabelSaveNow, SH() - 760 - Height(LabelSearch)); });
        runStep([&] { Move(Shape2, Left(Shape1), SH() - 750 - Height(Shape1), Width(Shape1), Height(Shape1)); });
        runStep([&] {
            setTop(LabelEncode, SH() - 760 - (Height(LabelSearch) + Height(LabelSaveNow) + 20));
        });
        runStep([&] {
            Move(Shape3, Left(Shape1), SH() - 730 - (Height(Shape1) + Height(Shape2)), Width(Shape1),
                 Height(Shape1));
        });
        runStep([&] { Move(Picture1, 0, 0, Width(Picture1), SH()); });
        runStep([&] { setWidth(PicOkCancel, SW()); });
        if (DocumentFromFile == 0 && OpenPanelShown == 0)
            runStep([&] { setTop(LabelOpen, SH() - 2950); });
        if (DocumentIsNew == 0)
            runStep([&] { setTop(LabelNew, SH() - 2250); });
        runStep([&] { setTop(LabelClose, SH() - 2250); });
        if (text1->isHidden())
            runStep([&] { setTop(Label3, SH() - 1550); });
        if (SavePanelShown == 0)
            runStep([&] { setTop(LabelSave, SH() - 1550); });
        runStep([&] { setTop(LabelEnde, SH() - 785); });
        runStep([&] { setTop(InfoClose, SH() - 830); });
        runStep([&] { setWidth(Label12222, SW() - 3200); });
        runStep([&] { Line5->setX2(Width(this)); });
        if (shown(LabelPrint) && shown(LabelSave) && shown(LabelClose) && shown(Text2))
        {
            runStep([&] { setWidth(Text2, SW() - 5075); });
            runStep([&] { setHeight(Text2, SH() - 1635); });
        }
        if (frameShown()) {
            runStep([&] { setWidth(PicHori, SW() - 4750); });
            runStep([&] { setWidth(DorviBorderHori, SW() - 5575); });
            runStep([&] { setHeight(BarPic, SH() - 1785); });
            runStep([&] { setHeight(DorviBorderVert, SH() - 1785); });
            // The built frame shows its vertical bar as NewDorviBar; left out,
            // a taller window showed a gap between the bar and the buttons.
            runStep([&] { setHeight(NewDorviBar, SH() - 1785); });
            runStep([&] { setHeight(FInfo, SH() - 4650); });
        }
        runStep([&] { setTop(Label5, SH() - 830 + Height(LabelEnde) + 50); });
        if (!frameShown()) {
            runStep([&] { setWidth(PicHori, SW() - 4750); });
            runStep([&] { setWidth(DorviBorderHori, SW() - 5575); });
            runStep([&] { setTop(DorviBorder, 950); });
            runStep([&] { setTop(DorviBorderHori, 0); });
        }
        if (shown(text1))
        {
            runStep([&] { setWidth(text1, SW() - 5080); });
            runStep([&] { setWidth(Hilfe, SW() - 5075); });
            runStep([&] { setHeight(text1, SH() - 1650); });
            runStep([&] { setHeight(Hilfe, SH() - 1650); });
        }
    }

    if (shown(DemoForm)) {
        MoveDemo();
        DemoForm->Cls();
    }
    if (shown(PicHori))
        runStep([&] { centreOrnament(twips::Width(PicHori), 1250); });
    // Taken before the sound: its probe keeps the window painted meanwhile,
    // and a resize handled then must not play it again.
    if (RestoreSoundPending == -1) {
        RestoreSoundPending = 0;
        PlayEventSound(QStringLiteral("Wiederherstellen"));
    }
}

// The ornament of the horizontal bar, centred on a width of whole twips.
void MainScreen::centreOrnament(double width, double line3Inset) {
    const double w = std::nearbyint(width);
    twips::setLeft(Shape4, w / 2 - twips::Width(Shape4) / 2);
    const double x1 = twips::Left(Shape4) - 20;
    Line1->setX1(x1);
    Line1->setX2(x1);
    Line2->setX1(Line1->X1() + 20 + twips::Width(Shape4));
    Line2->setX2(Line1->X2() + 20 + twips::Width(Shape4));
    Line3->setX1(w - line3Inset);
    Line3->setX2(w - line3Inset);
}

void MainScreen::MoveDemo() {
    runStep([&] {
        twips::Move(DemoForm, twips::Left(DemoForm), twips::Top(DemoForm), ScaleWidth() - 3300,
                    ScaleHeight() - 1300);
    });
}
