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

} // namespace vistrel::ui
