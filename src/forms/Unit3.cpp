#include "forms/Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3()
{
    // The form description holds the client area of a 622 x 362 window with
    // a normal caption and sizing frame.
    setupUi(this);
    setBorder(Border::Sizeable);
    // Design bounds, frame included; the first activation moves and sizes it.
    move(314, 361);
}

void TForm3::OpenFullView(const QImage&, const QString&)
{
    showForm();
}
