// Every fixed message of the program goes through one service, so that tests
// can answer message boxes without a window and without blocking.
#pragma once

#include <QString>

namespace vistrel::ui {

enum class MessageIcon { None, Warning, Error, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a modal box owned by the application and returns the button the
    // user pressed. Event-loop timers keep firing while the box is open.
    virtual MessageAnswer show(const QString& title, const QString& text, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

// The service in use: the one set last, else the Qt message boxes.
MessageService& messageService();
// Pass nullptr to go back to the Qt message boxes. The service is not owned.
void setMessageService(MessageService* service);

} // namespace vistrel::ui
