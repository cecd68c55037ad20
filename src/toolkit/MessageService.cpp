/*
 * Keeps the message service in use in one file-scope slot, with the Qt boxes as its default.
 */
#include "toolkit/MessageService.h"

#include "toolkit/QtMessageService.h"
#include "toolkit/ServiceSlot.h"

namespace vistrel::ui {

namespace {
ServiceSlot<MessageService, QtMessageService> slot;
}

MessageService& messageService()
{
    return slot.get();
}

void setMessageService(MessageService* service)
{
    slot.set(service);
}

} // namespace vistrel::ui
