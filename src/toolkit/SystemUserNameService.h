// The name of the real user id in the password database; a user id without
// an entry (a container started with a bare number) has no name.
#pragma once

#include "toolkit/UserNameService.h"

namespace vistrel::ui {

class SystemUserNameService : public UserNameService {
public:
    QString userName() override;
};

} // namespace vistrel::ui
