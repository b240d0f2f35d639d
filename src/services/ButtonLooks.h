#pragma once

#include "platform/window/ImageList.h"
#include "platform/window/PictureButton.h"

#include <QObject>

#include <functional>
#include <initializer_list>
#include <vector>

// The looks of a window's picture buttons: image 1 normal, 2 hover, 3
// pressed, read back from the picture a button shows. Nothing tells a button
// that the pointer has left it, so every mouse move over the window puts the
// other buttons back to image 1 (`reset`). The main window and the themed
// dialogs build their mouse handlers from these steps.
class ButtonLooks {
public:
    // One entry of a reset list; a marked entry is set only when its button
    // shows another picture than image 1.
    struct Reset {
        platform::PictureButton* button;
        bool ifChanged = false;
    };
    using ResetList = std::vector<Reset>;
    // A list of the buttons in this order, none marked.
    static ResetList unmarked(std::initializer_list<platform::PictureButton*> buttons);

    // A button and its list; `offline` tells when its command is unavailable
    // (empty: never).
    void add(platform::PictureButton* button, const platform::ImageList& list, std::function<bool()> offline = {});
    // A button whose image 3 is the lit phase of a blink while `blinking` holds.
    void setBlink(platform::PictureButton* button, std::function<bool()> blinking);

    std::vector<platform::PictureButton*> buttons() const;
    const platform::ImageList* listOf(const platform::PictureButton* button) const;
    bool isOffline(const platform::PictureButton* button) const;
    void show(platform::PictureButton* button, int k) const;

    // Hover: image 2 unless the button shows 2 or 3; offline: image 1 unless
    // it shows 1 (or the lit phase of its blink).
    void hover(platform::PictureButton* button) const;
    // Press: image 3 unless offline, whatever it shows.
    void press(platform::PictureButton* button) const;
    // Release: image 1, offline or not.
    void release(platform::PictureButton* button) const;
    // Each entry to image 1 in order, but for marked entries that show it
    // and, when `respectBlink`, a blinking button in its lit phase. Hidden
    // buttons too: they show their last picture when shown again.
    void reset(const ResetList& entries, bool respectBlink = true) const;
    // Every button to image 1.
    void resetAll() const;

    // The standard handlers of a button: its hover and then `hoverResets`,
    // its press and then `pressResets`, its release.
    void wire(QObject* context, platform::PictureButton* button, ResetList hoverResets, ResetList pressResets) const;
    // The same without the press, for a button whose press does more.
    void wireHoverAndRelease(QObject* context, platform::PictureButton* button, ResetList hoverResets) const;

private:
    struct Entry {
        platform::PictureButton* button;
        const platform::ImageList* list;
        std::function<bool()> offline;
        std::function<bool()> blinking;
    };
    const Entry* entryOf(const platform::PictureButton* button) const;
    bool litByBlink(const Entry& e) const;

    std::vector<Entry> entries_;
};
