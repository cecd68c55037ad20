// Hands a web address to the desktop, which opens it in the user's browser.
// Behind a service so that tests see what would have been opened.
#pragma once

#include <QString>
#include <QUrl>

namespace vistrel::ui {

class ShellOpenService {
public:
    virtual ~ShellOpenService() = default;
    // Returns whether the desktop took the address; nothing is reported.
    virtual bool open(const QString& address) = 0;
};

// An address without a scheme is a bare host name ("www.example.org"); the
// desktop opens only full URLs, so it becomes an http address.
QUrl shellOpenUrl(const QString& address);

// The service in use: the one set last, else the desktop's.
ShellOpenService& shellOpenService();
// Pass nullptr to go back to the desktop's. The service is not owned.
void setShellOpenService(ShellOpenService* service);

} // namespace vistrel::ui
