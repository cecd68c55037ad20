#include "toolkit/UserNameService.h"

#include "toolkit/SystemUserNameService.h"

namespace vistrel::ui {

namespace {
UserNameService* current = nullptr;
}

UserNameService& userNameService()
{
    if (current != nullptr)
        return *current;
    static SystemUserNameService system;
    return system;
}

void setUserNameService(UserNameService* service)
{
    current = service;
}

} // namespace vistrel::ui
