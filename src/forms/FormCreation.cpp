#include "forms/FormCreation.h"

#include "forms/AboutWindow.h"
#include "forms/AutomaticExportDialog.h"
#include "forms/CreditsWindow.h"
#include "forms/FullView.h"
#include "forms/HalfLifeFolderDialog.h"
#include "forms/HelpViewer.h"
#include "forms/MainWindow.h"
#include "forms/NewFolderDialog.h"
#include "forms/OutputFolderDialog.h"
#include "forms/SplashWindow.h"
#include "toolkit/Application.h"

void createAllForms(vistrel::ui::Application& app)
{
    app.createForm(Form8);
    app.createForm(Form1);
    app.createForm(Form2);
    app.createForm(Form3);
    app.createForm(Form4);
    app.createForm(Form5);
    // The windows never reach into each other: what a dialog's OK decides
    // goes to the main window by these.
    if (Form1 != nullptr && Form2 != nullptr) {
        Form2->folderChosen = [](const std::string& path) { Form1->changeHalfLifeFolder(path); };
        Form2->leaving = [] { Form1->showForm(); };
    }
    if (Form1 != nullptr && Form3 != nullptr)
        QObject::connect(Form3, &FullView::closedByClick, Form1, &MainWindow::fullViewClosed);
    if (Form1 != nullptr && Form4 != nullptr)
        Form4->folderChosen = [](const std::string& path) { Form1->changeOutputFolder(path); };
    if (Form1 != nullptr && Form5 != nullptr) {
        Form5->setAutomaticExport(Form1->automaticExport);
        Form1->tray->attachAutomaticExport(Form5, Form1->automaticExport);
        QObject::connect(Form5, &AutomaticExportDialog::activated, Form1, [] { Form1->goToTray(); });
    }
    // A second start comes back from the tray the way a click on the icon
    // does; from the taskbar, restoring the minimised window is the way
    // back, which the application does itself.
    if (Form1 != nullptr) {
        app.setRestoreFromTray([] {
            if (!Form1->tray->iconShown())
                return false;
            Form1->onTrayRestore();
            return true;
        });
    }
    app.createForm(Form6);
    app.createForm(Form7);
    app.createForm(Form9);
    app.createForm(Form10);
}

void startInTray(vistrel::ui::Application& app)
{
    // A second copy has ended already: it only asked the first to come forward.
    if (app.terminated() || Form1 == nullptr || Form5 == nullptr || Form8 == nullptr)
        return;
    app.setShowMainForm(false);
    // The splash never shows, so it has nothing to hand over.
    Form8->handOverTimer->stop();
    Form1->showSettingsHidden();
    Form1->automaticExport->start(Form1->automaticExport->minutes());
    Form1->goToTray();
}
