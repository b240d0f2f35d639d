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
bool animateWhile(const std::function<bool()>& holds, const std::function<bool()>& step,
                  std::initializer_list<QWidget*> repaint);

// Moves one edge of a control by step() while holds(its current value).
bool slideEdge(QWidget* control, Edge edge, const std::function<bool(double)>& holds,
               const std::function<double()>& step, QWidget* repaint);

// The snap after a loop: the end value when the loop did not land on it.
void snapEdge(QWidget* control, Edge edge, double end, QWidget* repaint);

// 1 to n with equal chance, drawn afresh from the clock.
int drawVariant(int n);

}  // namespace shell::animation
