// Full view: the previewed screenshot at its natural size, one picture pixel
// to one screen pixel, in a window that fills the desktop's work area (the
// screen less its panels), frame included. A picture larger than the window
// gets scroll bars inside it, so that every row and column can be reached.
#pragma once

#include "toolkit/Form.h"
#include "ui_FullView.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class FullView : public vistrel::ui::Form {
    Q_OBJECT

    // The controls as the form description lays them out. Each keeps its
    // designer name as its object name; the names below say what it is for.
    Ui::TForm3 ui_;

public:
    QScrollArea*& scrollArea = ui_.ScrollArea;
    vistrel::ui::ClickLabel*& pictureLabel = ui_.Image1;

    FullView();

    // Shows its own copy of the picture, the caption being the main window's.
    void OpenFullView(const QImage& picture, const QString& caption);

    const QImage& picture() const { return picture_; }
    // The scrollable extent in device pixels, as set by the last opening.
    QSize scrollRange() const { return scrollRange_; }
    // Flipped at every activation; the odd ones fit the window to the work area.
    bool fitFlag() const { return fit_; }
    // How large the user may make the client area: the work area less the frame.
    QSize maximumClientSize() const;

    void FormActivate() override;

signals:
    // A click or Esc closed the view, which was opened from the preview.
    void closedByClick();

public slots:
    void onPictureClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setScrollRange(QSize range);
    void limitSizeToWorkArea();
    // The screen less the desktop's panels; empty without a screen.
    QRect workArea() const;

    QImage picture_;
    QSize scrollRange_;
    bool fit_ = false;
};

extern FullView* Form3;
