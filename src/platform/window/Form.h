#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// A window of the system: one instance, created on first use, loaded when it
// is first touched and unloaded when it closes. Unloading never destroys the
// object (an animation of it may still be running in a nested event loop): it
// hides the window and puts its controls back to their design values, and the
// next use runs its Load again.
class Form : public QWidget {
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Form() override;

    bool isLoaded() const { return loaded_; }
    // How often the window has been loaded: what a control read during one
    // loading is no view of the next.
    int loads() const { return loads_; }

    // Runs Form_Load when the window is not loaded.
    void ensureLoaded();

    // The Windows Unload: asks Form_Unload, which may cancel; returns
    // whether the window was unloaded.
    bool Unload();

    // Shows the window without waiting, loading it first; a window already
    // up only comes forward. Either way it takes the keyboard focus.
    void Show();

    // The window's focus call: activates it and gives the keys back to its
    // focus control, or to the window itself when no control has them (then
    // only the key table acts).
    void SetFocus();

    // A focus call on a control, kept by its window even when the control
    // cannot take the keys yet: disabled, the control takes them once it is
    // enabled again, unless another control has taken them meanwhile.
    static void keysBelongTo(QWidget* control);

    // The window this one blocks while it is shown (disabled behind it, or
    // held by its modal loop). The desktop owns this window by it: it
    // hides, shows, minimises and restores the two together: an ownerless
    // dialog would stay minimised behind a window that comes back
    // disabled. Applies from the next showing.
    void setOwner(QWidget* owner);

    // The window the keys go back to when this one closes with them: the
    // window it was opened from, else its owner.
    QWidget* keysGoBackTo() const { return opener_ ? opener_.data() : owner_.data(); }

    // Unloads every loaded window without asking (tests start afresh).
    static void unloadAll();

protected:
    virtual void Form_Load() {}
    // Set cancel to a non-zero value to keep the window loaded.
    virtual void Form_Unload(int& cancel) {}
    // Puts controls and per-window fields back to their design values.
    virtual void resetToDesign() {}

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void finishUnload();

    bool loaded_ = false;
    bool loading_ = false;
    int loads_ = 0;
    QPointer<QWidget> opener_;  // the active window when this one was shown
    QPointer<QWidget> keysHome_;  // the control that last had or was given the keys
    QPointer<QWidget> owner_;  // the window this one blocks, its owner on the desktop

    friend class KeyboardHome;
};

// The single instance of a window class, created on first use (not loaded).
template <typename T>
T& instanceOf() {
    static T* form = new T;  // lives to the end of the program, like the Windows forms
    return *form;
}

// The single instance, loaded: touching a window's controls loads it.
template <typename T>
T& loaded() {
    T& form = instanceOf<T>();
    form.ensureLoaded();
    return form;
}

}  // namespace platform
