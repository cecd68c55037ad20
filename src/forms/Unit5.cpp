#include "forms/Unit5.h"

#include "forms/Unit1.h"
#include "forms/Unit9.h"
#include "core/Autostart.h"
#include "core/SettingsText.h"
#include "toolkit/ErrorBox.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopeGuard>

TForm5* Form5 = nullptr;

namespace {

const QColor linkColour(0x00, 0x00, 0xff);
const QColor linkPressedColour(0x00, 0x00, 0x80);

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// A new interval restarts the countdown; the same one lets it go on. A
// running QTimer restarts on start(), so it must not be called for nothing.
void setInterval(QTimer& timer, int msec)
{
    if (timer.interval() == msec)
        return;
    timer.setInterval(msec);
    if (timer.isActive())
        timer.start();
}

// Kept after the two folder lines of the settings file.
constexpr const char* kIntervalKey = "AutomaticExportMinutes";
constexpr const char* kActiveKey = "AutomaticExport";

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

TForm5::TForm5()
    : Timer1(new QTimer(this))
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

    Timer1->setInterval(UpDown1->position() * 60000);
    connect(Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm5::CheckBox1Click);
}

void TForm5::FormCreate()
{
    Form1->abfTrayIcon1->attachAutomaticExport(this, Timer1);
    // The interval used last; a value that is no whole number from 1 to 60
    // (an edited file) leaves the start value.
    const std::optional<std::string> minutes = Form1->Memo2.value(kIntervalKey);
    bool ok = false;
    const int value = minutes ? QString::fromStdString(*minutes).toInt(&ok) : 0;
    if (ok && value >= 1 && value <= 60) {
        UpDown1->setPosition(value);
        Timer1->setInterval(value * 60000);
    }
    // Left running when the program ended: it runs on, in view.
    if (Form1->Memo2.value(kActiveKey) == "on") {
        startAutomaticExport();
        Form1->BitBtn8->setEnabled(true);
        Form1->BitBtn9->setEnabled(true);
    }
    CheckBox1->setChecked(vistrel::autostartEnabled(autostartEntry()));
}

void TForm5::showEvent(QShowEvent* event)
{
    // A settings panel of the desktop may have changed it meanwhile.
    CheckBox1->setChecked(vistrel::autostartEnabled(autostartEntry()));
    Form::showEvent(event);
}

void TForm5::startAutomaticExport()
{
    Form1->CheckBox2->setChecked(true);
    if (!Timer1->isActive())
        Timer1->start();
    Form1->BitBtn1->setEnabled(false);
    setInterval(*Timer1, IntEdit1->value() * 60000);
    Form1->Memo2.setValue(kIntervalKey, std::to_string(IntEdit1->value()));
    Form1->Memo2.setValue(kActiveKey, "on");
}

void TForm5::automaticExportStopped()
{
    Form1->Memo2.setValue(kActiveKey, "off");
}

void TForm5::startInTray()
{
    startAutomaticExport();
    Form1->goToTray();
}

void TForm5::BitBtn1Click()
{
    vistrel::ui::guarded([&] {
        startAutomaticExport();
        Form1->goToTray();
    });
}

void TForm5::CheckBox1Click()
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

void TForm5::BitBtn2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}

void TForm5::Label14Click()
{
    vistrel::ui::guarded([&] { Form9->showModal(); });
}

void TForm5::Label14MouseDown()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkPressedColour); });
}

void TForm5::Label14MouseUp()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkColour); });
}

void TForm5::FormMouseMove()
{
    vistrel::ui::guarded([&] { setTextColour(Label14, linkColour); });
}

void TForm5::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control that does not take them arrive here too.
    if (childAt(event->position().toPoint()) == nullptr)
        FormMouseMove();
    Form::mouseMoveEvent(event);
}

void TForm5::Timer1Timer()
{
    vistrel::ui::guarded([&] {
        // A failed export leaves its message box open, and the box's event
        // loop delivers the following ticks. Exporting from in there would
        // stack one more box and one more loop per interval, with nobody at
        // the desk, until the stack runs out.
        if (exportRunning_)
            return;
        exportRunning_ = true;
        const auto done = qScopeGuard([&] { exportRunning_ = false; });
        Form1->automaticExportTick();
    });
}
