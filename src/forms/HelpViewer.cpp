#include "forms/HelpViewer.h"

#include "forms/ProgramServices.h"

#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

HelpViewer* Form9 = nullptr;

namespace {

// The file's lines as the memo's text: the help files are UTF-8 and may have
// been saved with Windows line ends.
QString textOfHelpFile(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.remove(QLatin1Char('\r'));
    // The last line's end starts no empty line of its own.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

HelpViewer::HelpViewer()
    : flagGroup(new QButtonGroup(this))
{
    // The form description holds the client area of a 428 x 406 window with
    // a small caption and sizing frame.
    ui_.setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    setPosition(Position::ScreenCenter);

    // Exclusive: the flag that is down stays down when pressed again.
    flagGroup->addButton(englishButton);
    flagGroup->addButton(germanButton);
    setCancelButton(closeButton);
    helpText->setFont(vistrel::ui::fixedFont());
    // A caret the arrows move, so that a screen reader reads line by line.
    helpText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    helpText->setPlainText(QStringLiteral("\n"));
}

void HelpViewer::FormActivate()
{
    loadHelpFile(QStringLiteral("ReadMe.txt"));
    englishButton->setChecked(true);
}

void HelpViewer::onEnglish()
{
    vistrel::ui::guarded([&] { loadHelpFile(QStringLiteral("ReadMe.txt")); });
}

void HelpViewer::onGerman()
{
    vistrel::ui::guarded([&] { loadHelpFile(QStringLiteral("LiesMich.txt")); });
}

void HelpViewer::onClose()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void HelpViewer::loadHelpFile(const QString& name)
{
    for (const QString& folder : programServices().helpFolders()) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        helpText->setPlainText(textOfHelpFile(bytes));
        return;
    }
    vistrel::ui::messageService().show(vistrel::ui::Application::title(),
                                       name + QStringLiteral(" not found in program-directory!"),
                                       vistrel::ui::MessageIcon::None, vistrel::ui::MessageButtons::Ok);
}
