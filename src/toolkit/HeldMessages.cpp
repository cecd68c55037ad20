/*
 * Records message boxes instead of showing them, and swaps the message service in use around a
 * scope.
 */
#include "toolkit/HeldMessages.h"

namespace vistrel::ui {

MessageAnswer HeldMessages::show(const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    boxes_.push_back({title, text, icon});
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

// Reads the service in use before replacing it, so the destructor can put it back.
HoldMessages::HoldMessages(HeldMessages& held)
    : before_(&messageService())
{
    setMessageService(&held);
}

HoldMessages::~HoldMessages()
{
    setMessageService(before_);
}

} // namespace vistrel::ui
