#include "services/Animation.h"

#include "platform/system/Failure.h"
#include "platform/system/RandomSource.h"
#include "platform/window/Twips.h"
#include "services/Funktionen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <optional>
#include <utility>

namespace twips = platform::twips;
using platform::runStep;

namespace shell::animation {

void repaintEach(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        if (w)
            w->repaint();
}

namespace {

// Puts what the step changed on the screen now, as the container's repaint
// did: Qt has marked the places a control left and took, and only those are
// painted, not the whole container again (a window-wide strip or the editor's
// cover at every one of a thousand steps).
void paintChanges(QWidget* window) {
    if (!window || !window->isVisible())
        return;
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &paintNow);
}

// How many animation loops run inside one another (a click in a pause can
// start a second animation, which runs to its end within that pause).
int loopDepth = 0;

// Keeps a window's paint requests back while the steps of one loop change
// nothing visible. Qt keeps collecting the areas the steps touched and
// paints them all, in their last state, at the one request sent on
// release. What runs in a pause besides paints as usual: a loop started
// there, and a box with its own event loop, in which the held request is
// let go at once.
class PaintHold : public QObject {
public:
    PaintHold(QWidget* window, int depth)
        : window_(window), depth_(depth), eventLoops_(QThread::currentThread()->loopLevel()) {
        // Qt posts no further request while it thinks one is on its way, so
        // only a look from outside the steps can tell a box has come up.
        watch_.setSingleShot(true);
        watch_.setInterval(0);
        connect(&watch_, &QTimer::timeout, this, [this] {
            if (inOwnLoop())
                watch_.start();
            else
                release();
        });
        if (window_)
            window_->installEventFilter(this);
    }
    ~PaintHold() override {
        if (window_)
            window_->removeEventFilter(this);
        release();
    }
    void hold(bool on) {
        holding_ = on;
        if (!on)
            release();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::UpdateRequest || !holding_ || !inOwnLoop())
            return false;
        held_ = true;
        watch_.start();
        return true;
    }

private:
    bool inOwnLoop() const {
        return loopDepth == depth_ && QThread::currentThread()->loopLevel() == eventLoops_;
    }

    // A swallowed request must be made good: Qt sends no other until then.
    void release() {
        watch_.stop();
        if (!held_ || !window_)
            return;
        held_ = false;
        const bool was = std::exchange(holding_, false);
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window_, &paintNow);
        holding_ = was;
    }

    QPointer<QWidget> window_;
    int depth_;
    int eventLoops_;
    QTimer watch_;
    bool holding_ = false;
    bool held_ = false;
};

QWidget* windowOf(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        if (w)
            return w->window();
    return nullptr;
}

}  // namespace

double valueOf(const QWidget* w, Edge edge) {
    switch (edge) {
    case Edge::Left: return twips::Left(w);
    case Edge::Top: return twips::Top(w);
    case Edge::Width: return twips::Width(w);
    case Edge::Height: return twips::Height(w);
    }
    return 0;
}

void setValue(QWidget* w, Edge edge, double value) {
    switch (edge) {
    case Edge::Left: twips::setLeft(w, value); break;
    case Edge::Top: twips::setTop(w, value); break;
    case Edge::Width: twips::setWidth(w, value); break;
    case Edge::Height: twips::setHeight(w, value); break;
    }
}

namespace {

// `painted` is the window whose changes each step paints (none: the pause
// paints them), `holder` the one whose painting a quiet step holds back.
bool runLoop(const std::function<bool()>& holds, const std::function<bool()>& step, QWidget* painted,
             QWidget* holder, const std::function<bool()>& showsNothing) {
    ++loopDepth;
    const auto leave = qScopeGuard([] { --loopDepth; });
    std::optional<PaintHold> hold;
    if (showsNothing && holder)
        hold.emplace(holder, loopDepth);
    while (holds()) {
        const bool quiet = hold && showsNothing();
        if (hold)
            hold->hold(quiet);
        bool movedOne = false;
        if (!runStep([&] { movedOne = step(); }) || !movedOne)
            return false;
        // A step that made something show is painted as its own.
        if (quiet && !showsNothing())
            hold->hold(false);
        else if (!quiet)
            paintChanges(painted);
        PauseAnimation(AnimationDelay);
    }
    return true;
}

}  // namespace

bool animateWhile(const std::function<bool()>& holds, const std::function<bool()>& step,
                  std::initializer_list<QWidget*> repaint, const std::function<bool()>& showsNothing) {
    QWidget* const window = windowOf(repaint);
    return runLoop(holds, step, window, window, showsNothing);
}

bool slideEdge(QWidget* control, Edge edge, const std::function<bool(double)>& holds,
               const std::function<double()>& step, QWidget* repaint, const std::function<bool()>& showsNothing) {
    return runLoop([&] { return holds(valueOf(control, edge)); },
                   [&] {
                       const double before = valueOf(control, edge);
                       setValue(control, edge, before + step());
                       return valueOf(control, edge) != before;
                   },
                   repaint ? repaint->window() : nullptr, control->window(), showsNothing);
}

void snapEdge(QWidget* control, Edge edge, double end, QWidget* repaint) {
    if (valueOf(control, edge) == end)
        return;
    runStep([&] { setValue(control, edge, end); });
    repaintEach({repaint});
}

int drawVariant(int n) {
    platform::random::seedFromClock();
    return static_cast<int>(platform::random::next() * n + 1);
}

}  // namespace shell::animation
