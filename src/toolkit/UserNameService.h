// The login name of the user running the program, behind a service so that
// tests can name a user of their own.
#pragma once

#include <QString>

namespace vistrel::ui {

class UserNameService {
public:
    virtual ~UserNameService() = default;
    // Empty when the system knows no name for the user.
    virtual QString userName() = 0;
};

// The service in use: the one set last, else the system's.
UserNameService& userNameService();
// Pass nullptr to go back to the system's. The service is not owned.
void setUserNameService(UserNameService* service);

} // namespace vistrel::ui
