// The focus of the widgets that paint themselves: a dotted frame, and the
// keys that press a focused label as a click would.
#pragma once

class QColor;
class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

namespace vistrel::ui {

// Draws the focus frame around `rect` of `widget`, however the focus came,
// in the widget's text colour or in `colour`.
void drawFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect);
void drawFocusFrame(QPainter& painter, const QRect& rect, const QColor& colour);

// Space, Return or Enter, without Ctrl, Alt or Meta.
bool isActivationKey(const QKeyEvent* event);

} // namespace vistrel::ui
