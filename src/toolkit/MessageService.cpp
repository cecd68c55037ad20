#include "toolkit/MessageService.h"

#include "toolkit/QtMessageService.h"

namespace vistrel::ui {

namespace {
MessageService* current = nullptr;
}

MessageService& messageService()
{
    if (current != nullptr)
        return *current;
    static QtMessageService qtBoxes;
    return qtBoxes;
}

void setMessageService(MessageService* service)
{
    current = service;
}

} // namespace vistrel::ui
