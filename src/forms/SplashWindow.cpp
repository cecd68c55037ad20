#include "forms/SplashWindow.h"

#include "forms/MainWindow.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/PictureImage.h"

#include <QPixmap>

SplashWindow* Form8 = nullptr;

SplashWindow::SplashWindow()
    : handOverTimer(new QTimer(this))
{
    ui_.setupUi(this);
    // It has no caption: a screen reader would say "dialog" and nothing else.
    setAccessibleName(QStringLiteral("Vistrel"));
    setBorder(Border::None);
    setPosition(Position::ScreenCenter);
    vistrel::ui::guarded([&] {
        picture->setPixmap(QPixmap::fromImage(vistrel::ui::loadJpeg(QStringLiteral(":/vistrel/splash.jpg"), devicePixelRatioF())));
    });

    handOverTimer->setInterval(3000);
    connect(handOverTimer, &QTimer::timeout, this, &SplashWindow::handOver);
    handOverTimer->start();
}

void SplashWindow::handOver()
{
    vistrel::ui::guarded([&] {
        const auto* app = vistrel::ui::Application::instance();
        if (app != nullptr && app->terminated()) {
            handOverTimer->stop();
            return;
        }
        // A message box during start-up can hold the event loop back past the
        // interval; the splash hands over only once it has been on screen.
        if (!isVisible())
            return;
        handOverTimer->stop();
        // The main window's activation step runs to its end in here, dialogs
        // included, while the splash is still on screen.
        Form1->showForm();
        hideForm();
    });
}
