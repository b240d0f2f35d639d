#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/PictureButton.h"
#include "platform/RichEdit.h"

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace shell {

// A line drawn on its container's surface: it takes no mouse events and lies
// behind the container's windowed controls. Ends are in twips, the width in
// pixels.
class Line : public QWidget {
    Q_OBJECT
public:
    Line(double x1, double y1, double x2, double y2, const QColor& colour, int widthPixels,
         QWidget* parent = nullptr);

    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    void setEnds(double x1, double y1, double x2, double y2);

    QColor BorderColor() const { return colour_; }
    void setBorderColor(const QColor& colour);
    int BorderWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    double x1_, y1_, x2_, y2_;
    QColor colour_;
    int width_;
};

// A rectangle drawn on its container's surface: an outline, filled or not.
class Shape : public QWidget {
    Q_OBJECT
public:
    Shape(const QColor& border, bool filled, const QColor& fill = Qt::black, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
    bool filled_;
    QColor fill_;
};

// A label whose clicks and mouse moves reach the window as the original's
// events (button 1 left, 2 right, 4 middle; x and y in twips).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
signals:
    void Click();
    void MouseMove(int button, int shift, double x, double y);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A picture box that keeps what is drawn on it until it is cleared. Drawing
// goes to `canvas()` (pixels from the top left corner), then `update()`.
class DrawingPanel : public QWidget {
    Q_OBJECT
public:
    explicit DrawingPanel(QWidget* parent = nullptr);

    QImage& canvas();
    // Erases the drawing.
    void Cls();

signals:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ensureCanvas();

    QImage canvas_;
};

}  // namespace shell

// The main window: borderless and black, framed by coloured bars, with
// picture buttons in place of a menu. Its controls are the members below;
// the handlers of the other subsystems are defined in their own folders.
class MainScreen : public platform::Form {
    Q_OBJECT

public:
    MainScreen();

    // Left column.
    platform::PictureButton* Picture1;
    platform::PictureButton* LabelOpen;
    platform::PictureButton* LabelPrint;
    platform::PictureButton* LabelNew;
    platform::PictureButton* LabelClose;
    platform::PictureButton* Label3;
    platform::PictureButton* LabelSave;
    platform::PictureButton* LabelEnde;
    platform::PictureButton* InfoClose;

    // Title row and bottom strip.
    platform::PictureButton* Image1;
    platform::PictureButton* Image3;
    platform::PictureButton* Label12222;
    shell::Line* Line5;
    shell::Line* Line4;
    QPlainTextEdit* txtClip;
    platform::PictureButton* Label5;

    // Information group beside the editor.
    shell::Label* Label2;
    shell::Label* FInfo;
    platform::PictureButton* LabelSearch;
    platform::PictureButton* LabelSaveNow;
    platform::PictureButton* LabelEncode;
    shell::Shape* Shape1;
    shell::Shape* Shape2;
    shell::Shape* Shape3;

    // The editor and its hidden partners.
    platform::RichEdit* Text2;
    platform::RichEdit* Text3;
    platform::PictureBox* Text2AntiFlick;
    platform::PictureButton* text1;
    QPlainTextEdit* Hilfe;
    platform::PictureButton* picHideEditorBox;
    platform::PictureButton* picLock;

    // File panel.
    QListWidget* File1;
    QListWidget* Dir1;
    QComboBox* Drive1;
    QComboBox* Endungen;
    shell::Label* Label1;
    QLineEdit* Dateiname;
    platform::PictureButton* PicOkCancel;
    platform::PictureButton* Command1;
    platform::PictureButton* Command2;
    platform::PictureButton* Command3;
    platform::PictureButton* Command4;

    // Console frame.
    shell::Label* DorviBorder;
    platform::PictureBox* PicHori;
    platform::PictureButton* DorviBorderHori;
    shell::Shape* Shape4;
    shell::Line* Line1;
    shell::Line* Line2;
    shell::Line* Line3;
    platform::PictureBox* BarPic;
    platform::PictureButton* DorviBorderVert;
    shell::Label* NewDorviBar;

    // Idle drawing.
    shell::DrawingPanel* DemoForm;
    shell::Line* linLineCtl;

    platform::Timer* Timer1;
    platform::Timer* Timer2;
    platform::Timer* Timer4;
    platform::Timer* Timer5;
    platform::Timer* Timer6;
    platform::Timer* Timer9;
    platform::Timer* Timer10;
    platform::Timer* Timer11;
    platform::Timer* tmrBlinkEncode;

    // Window fields the layout reads (0 = no).
    short HiddenInTray = 0;
    short DocumentFromFile = 0;
    short OpenPanelShown = 0;
    short DocumentIsNew = 0;
    short SavePanelShown = 0;
    short RestoreSoundPending = 0;

    // The client area in twips (the window has no border).
    double ScaleWidth() const;
    double ScaleHeight() const;

    // Snaps every control to its end position for the current view; called
    // by the toolkit on every change of size or state, and directly after a
    // view change. Each step that fails is passed over.
    void Form_Resize();
    // Gives the idle-drawing panel its end size, visible or not.
    void MoveDemo();

protected:
    void resetToDesign() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Design {
        QWidget* control;
        QRectF place;
        bool visible;
    };
    struct LineDesign {
        shell::Line* line;
        double x1, y1, x2, y2;
        bool visible;
    };

    template <typename W, typename... Args>
    W* build(QWidget* parent, double left, double top, double width, double height, bool visible, Args&&... args);
    shell::Line* buildLine(QWidget* parent, double x1, double y1, double x2, double y2, const QColor& colour,
                           int widthPixels, bool visible);
    platform::PictureButton* buildButton(QWidget* parent, double left, double top, double width, double height,
                                         bool visible, const QColor& back, bool autoSize);

    void buildControls();
    void stackControls();
    bool frameShown() const;
    void centreOrnament();

    std::vector<Design> design_;
    std::vector<LineDesign> lineDesign_;
};
