#include "services/Animation.h"

#include "platform/Failure.h"
#include "platform/RandomSource.h"
#include "platform/Twips.h"
#include "services/Funktionen.h"

#include <QCoreApplication>
#include <QEvent>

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
void paintChanges(std::initializer_list<QWidget*> containers) {
    QWidget* window = nullptr;
    for (QWidget* w : containers)
        if (w && !window)
            window = w->window();
    if (!window || !window->isVisible())
        return;
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &paintNow);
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

bool animateWhile(const std::function<bool()>& holds, const std::function<bool()>& step,
                  std::initializer_list<QWidget*> repaint) {
    while (holds()) {
        bool moved = false;
        if (!runStep([&] { moved = step(); }) || !moved)
            return false;
        paintChanges(repaint);
        PauseAnimation(AnimationDelay);
    }
    return true;
}

bool slideEdge(QWidget* control, Edge edge, const std::function<bool(double)>& holds,
               const std::function<double()>& step, QWidget* repaint) {
    return animateWhile([&] { return holds(valueOf(control, edge)); },
                        [&] {
                            const double before = valueOf(control, edge);
                            setValue(control, edge, before + step());
                            return valueOf(control, edge) != before;
                        },
                        {repaint});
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
