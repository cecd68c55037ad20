/*
 * Shows a MessageService request as a QMessageBox. The icon is mapped to Qt's, and YesNo gets Yes
 * and No buttons with Yes as the default, while any other choice gets a lone Ok. The box is run
 * through Application::execBox, and its result is mapped back to a MessageAnswer.
 */
#include "toolkit/QtMessageService.h"

#include "toolkit/Application.h"

#include <QMessageBox>

namespace vistrel::ui {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // MessageIcon::None, and any value outside the enumeration, give a box without an icon.
    return QMessageBox::NoIcon;
}

} // namespace

MessageAnswer QtMessageService::show(const QString& title, const QString& text, MessageIcon icon,
                                     MessageButtons buttons)
{
    QMessageBox box(qtIcon(icon), title, text,
                    buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // Texts carry file names; none of them may be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(buttons == MessageButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok);
    switch (Application::execBox(box)) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    // Any other result from execBox counts as No for a Yes/No question and as Ok for a plain box.
    default:
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

} // namespace vistrel::ui
