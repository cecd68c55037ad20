// Entry point. Until the windows exist this only shows the product's name.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Vistrel 1.0"));
    label.resize(350, 217);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return app.exec();
}
