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
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    move(364, 208);

    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    setTextColour(Label14, linkColour);
    UpDown1->setAssociate(IntEdit1);
    setButtonModalResult(BitBtn1, vistrel::ui::mrOk);
    setButtonModalResult(BitBtn2, vistrel::ui::mrCancel);
    setCancelButton(BitBtn2);
    // The dialog opens in the interval field, where Enter presses "Activate".
    IntEdit1->setFocus();
    // Moves over the free area reach the form only while it tracks the mouse.
    setMouseTracking(true);

    connect(CheckBox1, &QCheckBox::clicked, this, &AutomaticExportDialog::CheckBox1Click);
}

void AutomaticExportDialog::FormCreate()
{
    CheckBox1->setChecked(vistrel::autostartEnabled(autostartEntry()));
}

void AutomaticExportDialog::setAutomaticExport(AutomaticExport* automaticExport)
{
    automaticExport_ = automaticExport;
    // The field shows the interval the export runs at, or ran at last.
    UpDown1->setPosition(automaticExport->minutes());
    connect(automaticExport, &AutomaticExport::started, this,
            [this] { UpDown1->setPosition(automaticExport_->minutes()); });
}

void AutomaticExportDialog::showEvent(QShowEvent* event)
{
    // A settings panel of the desktop may have changed it meanwhile.
    CheckBox1->setChecked(vistrel::autostartEnabled(autostartEntry()));
    Form::showEvent(event);
}

void AutomaticExportDialog::BitBtn1Click()
{
    vistrel::ui::guarded([&] {
        automaticExport_->start(IntEdit1->value());
        emit activated();
    });
}

void AutomaticExportDialog::CheckBox1Click()
{
    vistrel::ui::guarded([&] {
        const std::string entry = autostartEntry();
        // The box shows what is on disk, also when writing it failed.
        const auto shown = qScopeGuard([&] { CheckBox1->setChecked(vistrel::autostartEnabled(entry)); });
        if (CheckBox1->isChecked())
            vistrel::writeAutostartEntry(entry,
                                         vistrel::autostartEntryText(vistrel::executablePath(), "--tray", desktopId()));
        else
            vistrel::removeAutostartEntry(entry);
    });
}

void AutomaticExportDialog::BitBtn2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void AutomaticExportDialog::Label14Click()
{
    vistrel::ui::guarded([&] { Form9->showModal(); });
}

void AutomaticExportDialog::Label14MouseDown()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkPressedColour); });
}

void AutomaticExportDialog::Label14MouseUp()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkColour); });
}

void AutomaticExportDialog::FormMouseMove()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkColour); });
}

void AutomaticExportDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control that does not take them arrive here too.
    if (childAt(event->position().toPoint()) == nullptr)
        FormMouseMove();
    Form::mouseMoveEvent(event);
}
