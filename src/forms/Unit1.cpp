#include "forms/Unit1.h"

#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "forms/Unit5.h"
#include "forms/Unit6.h"
#include "forms/Unit8.h"
#include "forms/Unit9.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Fonts.h"

#include <QDir>
#include <QKeyEvent>

TForm1* Form1 = nullptr;

std::function<std::string()> TForm1::settingsFile = [] {
    return vistrel::settingsFilePath(vistrel::executablePath());
};

namespace {

using vistrel::ui::guarded;

} // namespace

TForm1::TForm1()
{
    setupUi(this);
    // The controls sit in a client area below the menu bar, so their
    // coordinates are client coordinates whatever the menu bar's height.
    const int menuHeight = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, ClientArea->width(), menuHeight);
    ClientArea->move(0, menuHeight);
    resize(ClientArea->width(), menuHeight + ClientArea->height());
    setBorder(Border::Single, SystemMenu | Minimize);
    setPosition(Position::ScreenCenter);
    if (auto* app = vistrel::ui::Application::instance())
        app->setWorkingForm(this);

    // Group captions sit over their frame's top edge on a face of their own;
    // the Half-Life directory's caption keeps the window's colours.
    const QColor captionFace = palette().color(QPalette::Button).darker(112);
    for (QLabel* caption : {Label5, Label6, Label7, Label8, Label9, Label10}) {
        QPalette pal = caption->palette();
        pal.setColor(QPalette::Window, captionFace);
        pal.setColor(QPalette::WindowText, Qt::black);
        caption->setPalette(pal);
    }
    for (QLabel* caption : {Label2, Label5, Label6, Label7, Label8, Label9, Label10})
        caption->setAutoFillBackground(true);
    for (QLabel* text : {Label2, Label5, Label6, Label7, Label8, Label9, Label10, Label11, Label12, Label13, Label14,
                         Label15, Label16, Label3, Label4, Label18})
        text->adjustSize();
    Label1->setFont(vistrel::ui::dialogFont(13, true));

    BitBtn3->setDefault(true);

    StatusBar1->addPanel(145, Qt::AlignLeft, QStringLiteral(" Vistrel 1.0 (First Release)"));
    StatusBar1->addPanel(0, Qt::AlignLeft);
    StatusBar1->addPanel(230, Qt::AlignHCenter, QStringLiteral("  0 Screenshots have been exported"));
    StatusBar1->addPanel(50, Qt::AlignHCenter, QStringLiteral("http://www.vistrel.org"));

    // Where Windows showed "C:", an unset output directory shows the home folder.
    Memo3->setText(QDir::homePath());

    Timer2.setInterval(10);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer2.start();

    abfOneInstance1.message = QStringLiteral("Vistrel 1.0 is already running");
    abfOneInstance1.showMessage = true;
    abfOneInstance1.activatePrevInstance = true;
    // With every part in place and before the creation step: a second copy
    // still runs that step (and so creates a missing settings file), then ends.
    abfOneInstance1.check();
}

void TForm1::FormCreate()
{
    try {
        vistrel::loadOrCreateSettings(Memo2, settingsFile());
    } catch (const std::exception& error) {
        // Start-up goes on with the initial settings text.
        vistrel::ui::showErrorBox(error);
    }
    BitBtn8->setEnabled(false);
}

void TForm1::FormActivate()
{
}

void TForm1::Timer2Timer()
{
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    Form::keyPressEvent(event);
}

void TForm1::FileListBox1Click()
{
}

void TForm1::FileListBox1DblClick()
{
    guarded([&] { Button2Click(); });
}

void TForm1::Button2Click()
{
    guarded([&] { Form3->OpenFullView(Image1->picture(), windowTitle()); });
}

void TForm1::Button3Click()
{
}

void TForm1::Button6Click()
{
}

void TForm1::Button7Click()
{
}

void TForm1::BitBtn3Click()
{
}

void TForm1::BitBtn4Click()
{
}

void TForm1::BitBtn7Click()
{
}

void TForm1::BitBtn1Click()
{
    guarded([&] { Form5->showModal(); });
}

void TForm1::BitBtn2Click()
{
    guarded([&] {
        Memo2.save(settingsFile());
        closeForm();
        Form2->closeForm();
        Form8->closeForm();
    });
}

void TForm1::BitBtn5Click()
{
    guarded([&] { Form6->showModal(); });
}

void TForm1::BitBtn6Click()
{
    guarded([&] { Form9->showModal(); });
}

void TForm1::BitBtn10Click()
{
    guarded([&] { Form4->showModal(); });
}

void TForm1::File1Click()
{
    guarded([&] { BitBtn2Click(); });
}

void TForm1::AutomaticExport1Click()
{
    guarded([&] { BitBtn1Click(); });
}

void TForm1::ChancheHalfLifeDirectory1Click()
{
    guarded([&] { Form2->showForm(); });
}

void TForm1::RefreshScreenshotlist1Click()
{
    guarded([&] { Button3Click(); });
}

void TForm1::Help1Click()
{
    guarded([&] { BitBtn6Click(); });
}

void TForm1::About1Click()
{
    guarded([&] { BitBtn5Click(); });
}

void TForm1::FormCloseQuery(bool& canClose)
{
    // A failed save throws: the window stays open and the error is shown by
    // whoever asked for the close.
    Memo2.save(settingsFile());
    canClose = true;
}

void TForm1::FormClose()
{
    // The splash is the application's main window: closing it ends the program.
    Form8->closeForm();
    Form2->closeForm();
}

// Automatic export: the tray and the lock on the delete box.

void TForm1::BitBtn8Click()
{
    guarded([&] {});
}

void TForm1::BitBtn9Click()
{
    guarded([&] {});
}

void TForm1::abfTrayIcon1DblClick()
{
    guarded([&] {});
}

void TForm1::CheckBox2Click()
{
    guarded([&] {});
}
