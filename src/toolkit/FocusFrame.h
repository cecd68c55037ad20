// The focus of the widgets that paint themselves: the style's dotted frame,
// and the keys that press a focused label as a click would.
#pragma once

class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

namespace vistrel::ui {

// Draws the focus frame around `rect` of `widget`, however the focus came.
void drawFocusFrame(QPainter& painter, const QWidget* widget, const QRect& rect);

// Space, Return or Enter, without Ctrl, Alt or Meta.
bool isActivationKey(const QKeyEvent* event);

} // namespace vistrel::ui
