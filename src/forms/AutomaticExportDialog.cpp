#include "forms/AutomaticExportDialog.h"

#include "core/Autostart.h"
#include "forms/HelpViewer.h"
#include "toolkit/ErrorBox.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopeGuard>

AutomaticExportDialog* Form5 = nullptr;

namespace {

const QColor linkColour(0x00, 0x00, 0xff);
const QColor linkPressedColour(0x00, 0x00, 0x80);

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// The program's desktop entry id, which names its icon and its autostart
// entry alike.
std::string desktopId()
{
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? std::string("org.vistrel.Vistrel") : id.toStdString();
}

std::string autostartEntry()
{
    return vistrel::autostartEntryPath(desktopId());
}

} // namespace

AutomaticExportDialog::AutomaticExportDialog()
{
    // The form description holds the client area of a 273 x 291 window with
    // a small caption and sizing frame.
    ui_.setupUi(this);
    // The unit stands after the field on the screen; spoken, it belongs to
    // it. The caption before the field is its label already, which a screen
    // reader says first, so the name is the unit alone: "Export the
    // screenshots all", "minutes", the value.
    minutesField->setAccessibleName(QStringLiteral("minutes"));
    setBorder(Border::SizeToolWin, SystemMenu);
    move(364, 208);

    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    setTextColour(helpFileLink, linkColour);
    minutesUpDown->setAssociate(minutesField);
    setButtonModalResult(activateButton, vistrel::ui::mrOk);
    setButtonModalResult(backButton, vistrel::ui::mrCancel);
    setCancelButton(backButton);
    // The dialog opens in the interval field, where Enter presses "Activate".
    minutesField->setFocus();
    // Moves over the free area reach the form only while it tracks the mouse.
    setMouseTracking(true);

    connect(startWithSessionBox, &QCheckBox::clicked, this, &AutomaticExportDialog::onStartWithSessionToggled);
}

void AutomaticExportDialog::FormCreate()
{
    startWithSessionBox->setChecked(vistrel::autostartEnabled(autostartEntry()));
}

void AutomaticExportDialog::setAutomaticExport(AutomaticExport* automaticExport)
{
    automaticExport_ = automaticExport;
    // The field shows the interval the export runs at, or ran at last.
    minutesUpDown->setPosition(automaticExport->minutes());
    connect(automaticExport, &AutomaticExport::started, this,
            [this] { minutesUpDown->setPosition(automaticExport_->minutes()); });
}

void AutomaticExportDialog::showEvent(QShowEvent* event)
{
    // A settings panel of the desktop may have changed it meanwhile.
    startWithSessionBox->setChecked(vistrel::autostartEnabled(autostartEntry()));
    Form::showEvent(event);
}

void AutomaticExportDialog::onActivate()
{
    vistrel::ui::guarded([&] {
        automaticExport_->start(minutesField->value());
        emit activated();
    });
}

void AutomaticExportDialog::onStartWithSessionToggled()
{
    vistrel::ui::guarded([&] {
        const std::string entry = autostartEntry();
        // The box shows what is on disk, also when writing it failed.
        const auto shown = qScopeGuard([&] { startWithSessionBox->setChecked(vistrel::autostartEnabled(entry)); });
        if (startWithSessionBox->isChecked())
            vistrel::writeAutostartEntry(entry,
                                         vistrel::autostartEntryText(vistrel::executablePath(), "--tray", desktopId()));
        else
            vistrel::removeAutostartEntry(entry);
    });
}

void AutomaticExportDialog::onBack()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void AutomaticExportDialog::onHelpFileLink()
{
    vistrel::ui::guarded([&] { Form9->showModal(); });
}

void AutomaticExportDialog::onHelpFileLinkDown()
{
    vistrel::ui::guarded([&] { setTextColour(helpFileLink, linkPressedColour); });
}

void AutomaticExportDialog::onHelpFileLinkUp()
{
    vistrel::ui::guarded([&] { setTextColour(helpFileLink, linkColour); });
}

void AutomaticExportDialog::onMouseMove()
{
    vistrel::ui::guarded([&] { setTextColour(helpFileLink, linkColour); });
}

void AutomaticExportDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control that does not take them arrive here too.
    if (childAt(event->position().toPoint()) == nullptr)
        onMouseMove();
    Form::mouseMoveEvent(event);
}
