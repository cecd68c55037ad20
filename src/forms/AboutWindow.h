// About window: the artwork, name, version and build date, the user's login
// name, the notices, two web links, and the way to the credits.
#pragma once

#include "toolkit/Form.h"
#include "ui_AboutWindow.h"

class AboutWindow : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm6 ui_;

public:
    vistrel::ui::ImageBox*& picture = ui_.Image1;
    vistrel::ui::ClickLabel*& creditsLink = ui_.Label3;
    QLabel*& trademarkSign = ui_.Label16;
    QLabel*& userValue = ui_.Label22;
    // Set off from their captions by spaces in the form description, the
    // values stand in labels of their own, in the user name's column.
    QLabel* versionValue = nullptr;
    QLabel* compilingDateValue = nullptr;
    QPushButton*& closeButton = ui_.BitBtn1;
    vistrel::ui::ClickLabel*& productSiteLink = ui_.Label4;
    vistrel::ui::ClickLabel*& makerSiteLink = ui_.Label28;

    AboutWindow();

    void FormActivate() override;

public slots:
    void onCredits();
    void onProductSite();
    void onMakerSite();
    void onClose();
};

extern AboutWindow* Form6;
