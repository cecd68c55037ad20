/*
 * Records each box shown, runs the test's open-box hook, then answers from the queued script in
 * order.
 */
#include "toolkit/FakeMessageService.h"

namespace vistrel::ui {

MessageAnswer FakeMessageService::show(const QString& title, const QString& text, MessageIcon icon,
                                       MessageButtons buttons)
{
    calls_.push_back({title, text, icon, buttons});
    if (whileOpen_)
        whileOpen_(calls_.back());
    if (!answers_.empty()) {
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // Once the script is empty, an OK-only box gets Ok and any other box gets Yes.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
}

} // namespace vistrel::ui
