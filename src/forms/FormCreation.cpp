#include "forms/FormCreation.h"

#include "forms/Unit1.h"
#include "forms/Unit10.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "forms/Unit5.h"
#include "forms/Unit6.h"
#include "forms/Unit7.h"
#include "forms/Unit8.h"
#include "forms/Unit9.h"
#include "toolkit/Application.h"

void createAllForms(vistrel::ui::Application& app)
{
    app.createForm(Form8);
    app.createForm(Form1);
    app.createForm(Form2);
    app.createForm(Form3);
    app.createForm(Form4);
    app.createForm(Form5);
    if (Form1 != nullptr && Form5 != nullptr) {
        Form5->setAutomaticExport(Form1->automaticExport);
        Form1->abfTrayIcon1->attachAutomaticExport(Form5, Form1->automaticExport);
        QObject::connect(Form5, &TForm5::activated, Form1, [] { Form1->goToTray(); });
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
    Form8->Timer1->stop();
    Form1->showSettingsHidden();
    Form1->automaticExport->start(Form1->automaticExport->minutes());
    Form1->goToTray();
}
