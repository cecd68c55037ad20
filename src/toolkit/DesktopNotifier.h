// A line for the player from work the player did not start (an automatic
// export while the windows are in the tray): a desktop notification, which
// takes neither the keyboard nor the game's place on the screen, where a
// message box would do both.
#pragma once

#include <QString>

namespace vistrel::ui {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows `text` under the program's name, replacing the notification
    // shown last, so that a long absence leaves one, not a pile. Returns at
    // once; where no notification service runs, nothing happens.
    virtual void notify(const QString& text) = 0;
};

// The notifier in use: the one set last, else org.freedesktop.Notifications
// on the session bus.
DesktopNotifier& desktopNotifier();
// Pass nullptr to go back to the session bus. Not owned.
void setDesktopNotifier(DesktopNotifier* notifier);

} // namespace vistrel::ui
