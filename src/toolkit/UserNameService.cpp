/*
 * Forwards the global accessor and setter to one file-local ServiceSlot whose second type is
 * SystemUserNameService.
 */
#include "toolkit/UserNameService.h"

#include "toolkit/ServiceSlot.h"
#include "toolkit/SystemUserNameService.h"

namespace vistrel::ui {

namespace {
ServiceSlot<UserNameService, SystemUserNameService> slot;
}

UserNameService& userNameService()
{
    return slot.get();
}

void setUserNameService(UserNameService* service)
{
    slot.set(service);
}

} // namespace vistrel::ui
