#include "services/ButtonLooks.h"

#include <algorithm>

using platform::PictureButton;

ButtonLooks::ResetList ButtonLooks::unmarked(std::initializer_list<PictureButton*> buttons) {
    ResetList list;
    for (PictureButton* b : buttons)
        list.push_back({b});
    return list;
}

void ButtonLooks::add(PictureButton* button, const platform::ImageList& list, std::function<bool()> offline) {
    // The caption is painted, so a screen reader learns it only from the name.
    if (!list.Caption().isEmpty())
        button->setAccessibleName(list.Caption());
    entries_.push_back({button, &list, std::move(offline), {}});
}

void ButtonLooks::setBlink(PictureButton* button, std::function<bool()> blinking) {
    for (Entry& e : entries_)
        if (e.button == button)
            e.blinking = std::move(blinking);
}

const ButtonLooks::Entry* ButtonLooks::entryOf(const PictureButton* button) const {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [button](const Entry& e) { return e.button == button; });
    return it == entries_.end() ? nullptr : &*it;
}

std::vector<PictureButton*> ButtonLooks::buttons() const {
    std::vector<PictureButton*> out;
    for (const Entry& e : entries_)
        out.push_back(e.button);
    return out;
}

const platform::ImageList* ButtonLooks::listOf(const PictureButton* button) const {
    const Entry* e = entryOf(button);
    return e ? e->list : nullptr;
}

bool ButtonLooks::isOffline(const PictureButton* button) const {
    const Entry* e = entryOf(button);
    return e && e->offline && e->offline();
}

// PictureButton repaints only for a picture that differs from the one shown.
void ButtonLooks::show(PictureButton* button, int k) const {
    if (const Entry* e = entryOf(button))
        button->setPicture(e->list->ListImages(k));
}

bool ButtonLooks::litByBlink(const Entry& e) const {
    return e.blinking && e.blinking() && e.button->shows(*e.list, 3);
}

void ButtonLooks::hover(PictureButton* button) const {
    const Entry* e = entryOf(button);
    if (!e)
        return;
    if (e->offline && e->offline()) {
        if (!button->shows(*e->list, 1) && !litByBlink(*e))
            show(button, 1);
    } else if (!button->shows(*e->list, 2) && !button->shows(*e->list, 3)) {
        show(button, 2);
    }
}

void ButtonLooks::press(PictureButton* button) const {
    if (!isOffline(button))
        show(button, 3);
}

void ButtonLooks::release(PictureButton* button) const { show(button, 1); }

void ButtonLooks::reset(const ResetList& entries, bool respectBlink) const {
    for (const Reset& r : entries) {
        const Entry* e = entryOf(r.button);
        if (!e)
            continue;
        if (respectBlink && litByBlink(*e))
            continue;
        if (r.ifChanged && r.button->shows(*e->list, 1))
            continue;
        r.button->setPicture(e->list->ListImages(1));
    }
}

void ButtonLooks::resetAll() const {
    for (const Entry& e : entries_)
        e.button->setPicture(e.list->ListImages(1));
}

void ButtonLooks::wire(QObject* context, PictureButton* button, ResetList hoverResets, ResetList pressResets) const {
    wireHoverAndRelease(context, button, std::move(hoverResets));
    QObject::connect(button, &PictureButton::MouseDown, context, [this, button, pressResets](int, int, double, double) {
        press(button);
        reset(pressResets);
    });
}

void ButtonLooks::wireHoverAndRelease(QObject* context, PictureButton* button, ResetList hoverResets) const {
    QObject::connect(button, &PictureButton::MouseMove, context, [this, button, hoverResets](int, int, double, double) {
        hover(button);
        reset(hoverResets);
    });
    QObject::connect(button, &PictureButton::MouseUp, context,
                     [this, button](int, int, double, double) { release(button); });
}
