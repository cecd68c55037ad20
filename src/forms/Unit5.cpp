#include "forms/Unit5.h"

#include "forms/Unit1.h"
#include "forms/Unit9.h"
#include "toolkit/ErrorBox.h"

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
}

void TForm5::FormCreate()
{
    Form1->abfTrayIcon1->attachAutomaticExport(this, Timer1);
}

void TForm5::BitBtn1Click()
{
    vistrel::ui::guarded([&] {
        Form1->CheckBox2->setChecked(true);
        if (!Timer1->isActive())
            Timer1->start();
        Form1->BitBtn1->setEnabled(false);
        setInterval(*Timer1, IntEdit1->value() * 60000);
        Form1->goToTray();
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
