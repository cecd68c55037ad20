#include "forms/FullView.h"

#include "toolkit/ErrorBox.h"
#include "toolkit/platform/WindowSystem.h"

#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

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
    // A picture larger than the screen needs its bar at every size the window
    // can take; the fitted window keeps such bars beside the screen.
    const QSize screenSize = screen() != nullptr ? screen()->size() : QSize();
    scrollArea->setHorizontalScrollBarPolicy(extent.width() > screenSize.width() ? Qt::ScrollBarAlwaysOn
                                                                                  : Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(extent.height() > screenSize.height() ? Qt::ScrollBarAlwaysOn
                                                                                  : Qt::ScrollBarAsNeeded);
}

void FullView::FormActivate()
{
    limitSizeToScreen();
    fit_ = !fit_;
    if (!fit_)
        return;
    // The part of the window that shows the picture goes onto the screen's
    // top-left corner at the screen's size. Qt places the frame around the
    // client area, so frame and title bar lie off the screen, and the scroll
    // bars of a larger picture are put beside it, off the screen too.
    if (const QScreen* s = screen()) {
        const QRect area = s->geometry();
        setGeometry(QRect(area.topLeft(), area.size() + scrollBarSpace()));
    }
}

QSize FullView::scrollBarSpace() const
{
    // As the scroll area lays out its bars: each takes its width, plus the
    // style's spacing where the style draws the frame around the content only.
    int spacing = 0;
    if (scrollArea->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, scrollArea))
        spacing = scrollArea->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, scrollArea);
    const int right = scrollArea->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          ? scrollArea->verticalScrollBar()->sizeHint().width() + spacing
                          : 0;
    const int bottom = scrollArea->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                           ? scrollArea->horizontalScrollBar()->sizeHint().height() + spacing
                           : 0;
    return {right, bottom};
}

QSize FullView::maximumClientSize() const
{
    const QScreen* s = screen();
    return s != nullptr ? s->size() + scrollBarSpace() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void FullView::limitSizeToScreen()
{
    // By hand the window grows until its client area covers the screen, the
    // picture's bars beside it and the frame outside, as the fitting does,
    // and no further. Renewed at every activation, as the screen may change.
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
