// Where the program finds one of its services (message boxes, the desktop's
// shell, the user's name, notifications): the one a test set last, else the
// real one, made on first use.
#pragma once

namespace vistrel::ui {

template <class Service, class Real>
class ServiceSlot {
public:
    Service& get()
    {
        if (current_ != nullptr)
            return *current_;
        static Real real;
        return real;
    }
    // nullptr goes back to the real one. Not owned.
    void set(Service* service) { current_ = service; }

private:
    Service* current_ = nullptr;
};

} // namespace vistrel::ui
