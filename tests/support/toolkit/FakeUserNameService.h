// A user name service for tests: answers with the name it was given.
#pragma once

#include "toolkit/UserNameService.h"

namespace vistrel::ui {

class FakeUserNameService : public UserNameService {
public:
    explicit FakeUserNameService(QString name = {}) : name_(std::move(name)) {}

    QString userName() override
    {
        ++asked_;
        return name_;
    }
    void setName(const QString& name) { name_ = name; }
    int asked() const { return asked_; }

private:
    QString name_;
    int asked_ = 0;
};

} // namespace vistrel::ui
