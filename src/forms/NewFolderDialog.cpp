#include "forms/NewFolderDialog.h"

#include "core/FolderCreation.h"
#include "forms/OutputFolderDialog.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/MessageService.h"
#include "toolkit/ShownText.h"

#include <QFile>
#include <QScreen>

#include <algorithm>

NewFolderDialog* Form7 = nullptr;

namespace {

void showFolderError(const std::string& why)
{
    using namespace vistrel::ui;
    messageService().show(QStringLiteral("Error (Folder creation)"), shownText(why),
                          MessageIcon::Error, MessageButtons::Ok);
}

} // namespace

NewFolderDialog::NewFolderDialog()
{
    // The form description holds the client area of a 273 x 146 window with
    // a small caption and sizing frame.
    ui_.setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    move(423, 315);
    promptText->adjustSize();
    placeText->adjustSize();
    setCancelButton(backButton);

    connect(nameField, &QLineEdit::textChanged, this, &NewFolderDialog::requestRefresh);
    setRefresh([this] { refreshCommands(); });
}

void NewFolderDialog::FormActivate()
{
    nameField->clear();
    // Whatever had the focus when the dialog was left ("Back" does), typing
    // goes into the name, and Enter means "OK" again: Qt leaves a button
    // that was clicked as Enter's button when its window is hidden.
    nameField->setFocus();
    backButton->setDefault(false);
    okButton->setDefault(true);
}

void NewFolderDialog::placeBeside(const QWidget* field)
{
    constexpr int gap = 4;
    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    // Before the first showing the window has no frame yet; the client size
    // is the best guess then.
    const QSize size = frameGeometry().size();
    const QScreen* screen = field->screen();
    if (screen == nullptr) {
        move(fieldRect.left(), fieldRect.bottom() + 1 + gap);
        return;
    }
    const QRect area = screen->availableGeometry();
    const int x = std::clamp(fieldRect.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    int y = fieldRect.bottom() + 1 + gap;
    if (y + size.height() > area.bottom() + 1) {
        const int above = fieldRect.top() - gap - size.height();
        y = above >= area.top() ? above : std::max(area.top(), area.bottom() + 1 - size.height());
    }
    move(x, y);
}

void NewFolderDialog::refreshCommands()
{
    vistrel::ui::guarded([&] { okButton->setEnabled(!nameField->text().isEmpty()); });
}

void NewFolderDialog::onOk()
{
    vistrel::ui::guarded([&] {
        // The dialog closes in every case, also after a failure below.
        struct CloseAtEnd {
            NewFolderDialog* form;
            ~CloseAtEnd()
            {
                vistrel::ui::guarded([this] { form->closeForm(); });
            }
        } closeAtEnd{this};

        // Windows drive roots; never a Linux path, kept so that the
        // field's rules stay the same on every system.
        std::string field = Form4->folderField->path();
        if (field == "C:\\")
            field = "C:";
        if (field == "D:\\")
            field = "D:";
        Form4->folderField->setPath(field);

        const vistrel::FolderCreation made
            = vistrel::createFolder(field, QFile::encodeName(nameField->text()).toStdString());
        // A name that would reach outside the shown folder selects nothing
        // either: the output directory dialog keeps what it showed.
        if (made.refused) {
            showFolderError(made.failure);
            return;
        }
        if (made.isDirectory)
            Form4->folderTree->setDirectory(made.path);
        else
            showFolderError(made.failure);
        Form4->folderField->setPath(made.path);
    });
}

void NewFolderDialog::onBack()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
