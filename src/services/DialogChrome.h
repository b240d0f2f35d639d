#pragma once

#include "services/ButtonLooks.h"
#include "services/WindowDrag.h"
#include "platform/window/ImageList.h"
#include "platform/window/PictureButton.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <vector>

namespace platform {
class Form;
class Timer;
}  // namespace platform

// The look and behaviour that every themed dialog shares: a borderless black
// window dragged by its surfaces, picture buttons with hover, pressed and
// released looks (offline ones keep image 1), Esc, Alt+K and Alt+A, the
// slides of the buttons, the 500 ms "Close Wave" timer and staying on top.
// A dialog owns one and names its buttons, surfaces and keys; each handler of
// the dialog is one of the steps below or a sequence of them. The looks and
// the drag are those of the main window's picture buttons.
class DialogChrome : public QObject, public WindowDrag {
    Q_OBJECT

public:
    // The window flags of a themed dialog: no border, no title bar, not in
    // the taskbar.
    static Qt::WindowFlags windowFlags();

    // Makes `dialog` black with the given fixed size in twips; `strip` is the
    // button panel PicBut (redrawn after every slide pass), or null.
    DialogChrome(platform::Form* dialog, QWidget* strip);

    // A picture button of the dialog and its list; `offline` tells when its
    // command is unavailable (empty: never).
    void addButton(platform::PictureButton* button, const platform::ImageList& list,
                   std::function<bool()> offline = {});

    // Steps.
    // Every button: black background, image 1.
    void loadStep();
    // Image 2 unless the button shows 2 or 3 (offline: image 1); then each of
    // `others` to image 1 without comparing.
    void hoverStep(platform::PictureButton* button, std::initializer_list<platform::PictureButton*> others);
    // Image 3 unless offline (any mouse button); then `others` to image 1.
    void pressStep(platform::PictureButton* button, std::initializer_list<platform::PictureButton*> others);
    // Image 1, offline or not.
    void releaseStep(platform::PictureButton* button);
    // Every button to image 1, each set again.
    void resetStep();
    // grab and drag (WindowDrag): the left button alone keeps the point
    // pressed and moves the window by the pointer's offset from it.

    bool isOffline(const platform::PictureButton* button) const;
    const platform::ImageList* listOf(const platform::PictureButton* button) const;

    // Wiring of surfaces.
    // The standard handlers of a button: hover, press and release, resetting
    // the buttons the dialog names for each.
    void wireButton(platform::PictureButton* button, std::initializer_list<platform::PictureButton*> hoverResets,
                    std::initializer_list<platform::PictureButton*> pressResets);
    // A drag surface: a press grabs, a move runs the reset step (when asked)
    // and drags. Any widget; the window itself too. Moves and presses over a
    // child control belong to the child and do nothing here.
    void dragSurface(QWidget* surface, bool resets = true);
    // A surface whose mouse moves only reset the buttons.
    void resetSurface(QWidget* surface);

    // Keys.
    // The window's key preview: `keyDown` sees every key pressed in the
    // dialog before the focused control does; the key is not consumed.
    void installKeyPreview(std::function<void(int& keyCode, int& shift)> keyDown);
    // Esc and Alt+A run `cancel`, Alt+K runs `ok` (Alt alone: shift exactly 4).
    // Returns whether one of them ran.
    static bool commonKeys(int keyCode, int shift, const std::function<void()>& ok,
                           const std::function<void()>& cancel);

    // Slides.
    // Animations are on when GeneralAni reads as the number 1 (a text that is
    // no number counts as its default "1").
    static bool animationsOn();
    // ButAni as twips, kept within 5 to 50 so that every slide ends.
    static double buttonStep();
    enum class Axis { Left, Top };
    // Moves the button by `step` per pass (negative: left or up) while its
    // coordinate is short of `end`, on the one animation loop: a failing pass,
    // or one that moves nothing, ends the slide.
    void slideAway(platform::PictureButton* button, Axis axis, double end, double step);
    // Moves the button from where it stands towards `end` by |step| per pass,
    // then puts it exactly there.
    void slideTo(platform::PictureButton* button, Axis axis, double end, double step);
    // The closing slide, when animations are on: one draw picks right (to
    // `rightEnd`, by ButAni) or down (to `downEnd`, by half of it), and the
    // buttons go one after another; a dialog closed meanwhile ends it.
    void slideOut(std::initializer_list<platform::PictureButton*> buttons, double rightEnd, double downEnd);

    // Window.
    // Centres the window on its screen (twips).
    void centre();
    // Shows the dialog modally and returns when it has been hidden (unloaded).
    void showModal();
    // Keeps the dialog above other windows, or not.
    void setTopmost(bool on);
    // Runs a box of the dialog's own in front of it: the dialog steps down
    // and comes back to the same place afterwards.
    int besideTopmost(const std::function<int()>& box);
    // The 500 ms timer that sends "Close Wave" to the sound device.
    platform::Timer* addCloseWaveTimer();

    // Green text on black, as the dialogs' labels and boxes show it.
    static void greenOnBlack(QWidget* widget);
    // Any text colour on any background, for the dialogs' other controls.
    static void colourControl(QWidget* widget, const QColor& text, const QColor& back);
    // Gives the dialog its fixed size in twips and its bold window font;
    // returns the plain font of its controls.
    static QFont sizeAndFonts(QWidget* dialog, double widthTwips, double heightTwips);
    // The title strip: the end cap, the lettering and the bar.
    static void titlePictures(platform::PictureButton* cap, platform::PictureButton* lettering,
                              platform::PictureButton* bar, const QString& text);

    // Title strip pictures.
    static QPixmap titleEndCap();                          // teal half disc, 32 x 32
    static QPixmap titleBar(int widthPixels, int heightPixels);  // teal bar
    static QPixmap titleLettering(const QString& text, int widthPixels, int heightPixels);  // orange capitals

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintStrip();
    // Writes the dialog's type onto its native window.
    void announceAsDialog();

    platform::Form* dialog_;
    QPointer<QWidget> strip_;
    ButtonLooks looks_;
};
