#include "forms/Unit1.h"

#include "forms/Unit2.h"
#include "forms/Unit8.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"

TForm1* Form1 = nullptr;

std::function<std::string()> TForm1::settingsFile = [] {
    return vistrel::settingsFilePath(vistrel::executablePath());
};

TForm1::TForm1()
{
    setupUi(this);
    setBorder(Border::Single, SystemMenu | Minimize);
    setPosition(Position::ScreenCenter);
    if (auto* app = vistrel::ui::Application::instance())
        app->setWorkingForm(this);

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

void TForm1::BitBtn2Click()
{
    vistrel::ui::guarded([&] {
        Memo2.save(settingsFile());
        closeForm();
        Form2->closeForm();
        Form8->closeForm();
    });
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
