#include "forms/FullView.h"

#include "forms/ProgramServices.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/platform/WindowSystem.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

FullView* Form3 = nullptr;

FullView::FullView()
{
    // The form description holds the client area of a 622 x 362 window with
    // a normal caption and sizing frame.
    ui_.setupUi(this);
    setBorder(Border::Sizeable);
    // Design bounds, frame included; the first activation moves and sizes it.
    move(314, 361);
}

void FullView::OpenFullView(const QImage& picture, const QString& caption)
{
    // A deep copy: whatever the preview does to its picture later stays there.
    picture_ = picture.copy();
    // The pixmap carries the screen's pixel ratio, so that a high-density
    // screen shows it pixel for pixel instead of enlarged.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(picture_);
    pixmap.setDevicePixelRatio(ratio);
    pictureLabel->setPixmap(pixmap);
    setScrollRange(picture_.size());
    // A larger picture shows its top-left part first.
    scrollArea->horizontalScrollBar()->setValue(0);
    scrollArea->verticalScrollBar()->setValue(0);

    setWindowTitle(caption);
    showForm();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void FullView::setScrollRange(QSize range)
{
    scrollRange_ = range;
    // The picture box fills the client area and grows to the range, so the
    // scroll bars pan over it; the range is kept in device pixels.
    const qreal ratio = devicePixelRatioF();
    const QSize extent(static_cast<int>(std::ceil(range.width() / ratio)),
                       static_cast<int>(std::ceil(range.height() / ratio)));
    pictureLabel->setMinimumSize(extent);
    // A lower minimum alone leaves the box at the size of a larger picture
    // shown before; the scroll area grows it back to its viewport.
    pictureLabel->resize(extent);
}

void FullView::FormActivate()
{
    limitSizeToWorkArea();
    fit_ = !fit_;
    if (!fit_)
        return;
    // The whole window, frame and title bar included, goes onto the work
    // area. A window reaching past it, under a panel or off the screen,
    // would hide the picture's last rows and its own scroll bars, with
    // nothing that could bring them into sight.
    const QRect area = workArea();
    if (!area.isEmpty())
        setGeometry(area.marginsRemoved(windowFrame()));
}

QRect FullView::workArea() const
{
    const QScreen* s = screen();
    return s != nullptr ? programServices().workArea(*s) : QRect();
}

QSize FullView::maximumClientSize() const
{
    const QRect area = workArea();
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return area.marginsRemoved(windowFrame()).size();
}

void FullView::limitSizeToWorkArea()
{
    // By hand the window grows no further than the fitting makes it.
    // Renewed at every activation, as the screen or its panels may change.
    if (vistrel::ui::windowSystem().keepsSizeLimits())
        setMaximumSize(maximumClientSize());
}

void FullView::keyPressEvent(QKeyEvent* event)
{
    // Esc leaves the view as a click on the picture does.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        onPictureClicked();
        return;
    }
    Form::keyPressEvent(event);
}

void FullView::onPictureClicked()
{
    vistrel::ui::guarded([&] {
        closeForm();
        // Closing hands the focus back to the main window, whose activation
        // step hides its preview; the full view was opened from that preview.
        emit closedByClick();
    });
}
