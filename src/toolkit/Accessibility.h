// What the program's own widgets tell assistive technology (screen readers,
// over AT-SPI on Linux): Qt describes its standard widgets by itself, but a
// widget that paints its own content is an unnamed, empty panel to a screen
// reader until it says what it is.
//
// The interfaces here answer for the widgets' state; the widgets themselves
// send the events (focus and selection in the lists, values, texts) as they
// change, since only they know when.
#pragma once

#include <functional>

class QAccessibleEvent;
class QString;
class QWidget;

namespace vistrel::ui {

// Registers the interfaces of the toolkit's widgets with Qt. Every form
// calls it; more calls do nothing.
void installAccessibility();

// Whether anybody hears the widgets' events: assistive technology through
// Qt's bridge, or the spy. The widgets build events only then.
bool accessibilityListening();
// Passes an event of one of the toolkit's widgets on to assistive
// technology, and to the spy.
void announce(QAccessibleEvent& event);
// Hears every event announce() passes on, also where Qt has no bridge to
// pass it to (tests, on the offscreen platform); an empty function removes it.
void setAccessibilitySpy(std::function<void(QAccessibleEvent*)> spy);

// Says once what a command came to ("3 Screenshots have been exported"), as
// a screen reader speaks it whatever has the focus; nothing while the window
// is hidden or minimised, where the player is not listening to it.
void announceResult(QWidget* window, const QString& text);

// Shows the window to assistive technology as the program's main window (a
// frame, where a screen reader looks for the status bar), not as a dialog.
// Call before the window is shown.
void exposeAsMainWindow(QWidget* window);

// Keeps the window's default push button where the window put it: a button
// with the focus no longer takes that role. Enter on a push button still
// presses it, and elsewhere presses the default. A screen reader reads a
// button's states once and learns only of the changes it is told of, and Qt
// tells of no change of the default, so a default that followed the focus
// would stay named on a button Enter no longer presses.
void keepDefaultButton(QWidget* window);
// Presses the focused push button of a window kept that way on Enter;
// returns whether it did.
bool pressFocusedButton(QWidget* window, int key);

} // namespace vistrel::ui
