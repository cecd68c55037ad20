// Message boxes on screen: QMessageBox, application-modal, with no owner
// window (the application owns them, as the error box and the single-instance
// message require).
#pragma once

#include "toolkit/MessageService.h"

namespace vistrel::ui {

class QtMessageService : public MessageService {
public:
    MessageAnswer show(const QString& title, const QString& text, MessageIcon icon,
                       MessageButtons buttons) override;
};

} // namespace vistrel::ui
