// A message service for tests: records every box and answers from a script.
#pragma once

#include "toolkit/MessageService.h"

#include <deque>
#include <functional>
#include <vector>

namespace vistrel::ui {

class FakeMessageService : public MessageService {
public:
    struct Call {
        QString title;
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer show(const QString& title, const QString& text, MessageIcon icon,
                       MessageButtons buttons) override;

    // Answers given in turn; when none is left, a box is answered with its
    // first button (OK or Yes).
    void queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
    // Runs while a box is "open", before it is answered: a test can spin an
    // event loop here to see what happens behind a box left open.
    void setWhileOpen(std::function<void(const Call&)> whileOpen) { whileOpen_ = std::move(whileOpen); }

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
    std::deque<MessageAnswer> answers_;
    std::function<void(const Call&)> whileOpen_;
};

} // namespace vistrel::ui
