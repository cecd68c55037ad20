// Message boxes held back: while work the player did not start runs behind
// hidden windows, a box would open over the game, take its keyboard and stop
// every later tick until someone answers it. This service records each box
// instead, answers it as a box left alone would be, and lets the owner show
// them later, once the player is looking.
#pragma once

#include "toolkit/MessageService.h"

#include <vector>

namespace vistrel::ui {

class HeldMessages : public MessageService {
public:
    struct Box {
        QString title;
        QString text;
        MessageIcon icon;
    };

    // Records the box; a question is answered No, so that nothing is done
    // that nobody agreed to.
    MessageAnswer show(const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons) override;

    const std::vector<Box>& boxes() const { return boxes_; }

private:
    std::vector<Box> boxes_;
};

// While it lives, every box goes to `held`; the service before it comes back
// afterwards.
class HoldMessages {
public:
    explicit HoldMessages(HeldMessages& held);
    ~HoldMessages();
    HoldMessages(const HoldMessages&) = delete;
    HoldMessages& operator=(const HoldMessages&) = delete;

private:
    MessageService* before_;
};

} // namespace vistrel::ui
