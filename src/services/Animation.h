#pragma once

#include <QWidget>

#include <functional>
#include <initializer_list>

// The one animation loop of the themed windows, and what it moves.
namespace shell::animation {

enum class Edge { Left, Top, Width, Height };

double valueOf(const QWidget* w, Edge edge);
void setValue(QWidget* w, Edge edge, double value);

// Repaints each widget given (null ones are passed over).
void repaintEach(std::initializer_list<QWidget*> widgets);

// Test, step, repaint, pause, and test again. The pause lets every other
// handler run (a resize, a timer that re-reads the step sizes, a click), so
// the test and the step read everything afresh. A step that fails (a
// refused width) ends the loop, and so does a step that moved nothing,
// which would otherwise never end. Returns whether the loop ended on its test.
//
// `showsNothing`, when given, is asked before each step: while it answers
// yes the step changes no pixel on screen (an empty editor growing over
// what has its colour), so the window neither paints nor sends the step to
// the display; the end state is painted once, when the answer turns or the
// loop ends. Every step still moves the control and lets the events run.
bool animateWhile(const std::function<bool()>& holds, const std::function<bool()>& step,
                  std::initializer_list<QWidget*> repaint, const std::function<bool()>& showsNothing = {});

// Moves one edge of a control by step() while holds(its current value).
bool slideEdge(QWidget* control, Edge edge, const std::function<bool(double)>& holds,
               const std::function<double()>& step, QWidget* repaint,
               const std::function<bool()>& showsNothing = {});

// The snap after a loop: the end value when the loop did not land on it.
void snapEdge(QWidget* control, Edge edge, double end, QWidget* repaint);

// 1 to n with equal chance, drawn afresh from the clock.
int drawVariant(int n);

}  // namespace shell::animation
