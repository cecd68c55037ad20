#include "forms/SplashWindow.h"

#include "forms/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/PictureImage.h"

#include <QPixmap>

SplashWindow* Form8 = nullptr;

SplashWindow::SplashWindow()
    : Timer1(new QTimer(this))
{
    setupUi(this);
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
    vistrel::ui::guarded([&] {
        Image1->setPixmap(QPixmap::fromImage(vistrel::ui::loadJpeg(QStringLiteral(":/vistrel/splash.jpg"))));
    });

    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &SplashWindow::Timer1Timer);
    Timer1->start();
}

void SplashWindow::Timer1Timer()
{
    vistrel::ui::guarded([&] {
        const auto* app = vistrel::ui::Application::instance();
        if (app != nullptr && app->terminated()) {
            Timer1->stop();
            return;
        }
        // A message box during start-up can hold the event loop back past the
        // interval; the splash hands over only once it has been on screen.
        if (!isVisible())
            return;
        Timer1->stop();
        // The main window's activation step runs to its end in here, dialogs
        // included, while the splash is still on screen.
        Form1->showForm();
        hideForm();
    });
}
