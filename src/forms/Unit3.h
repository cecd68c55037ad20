// Full view: the previewed screenshot at its natural size, the client area covering the screen.
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit3.h"

#include <QImage>
#include <QString>

class TForm3 : public vistrel::ui::Form, public Ui::TForm3 {
    Q_OBJECT
public:
    TForm3();

    // Shows the picture in the full view, the caption being the main window's.
    void OpenFullView(const QImage& picture, const QString& caption);
};

extern TForm3* Form3;
