// A label that reports the mouse: a button pressed on it, released, and the
// click (the left button pressed and released over it). The click is reported
// before the release, so a click that opens a modal window finds the label
// still in its pressed look.
//
// Mouse moves over the label stay with it rather than reaching the window
// behind.
#pragma once

#include <QLabel>

namespace vistrel::ui {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();
    void mouseDown();
    void mouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool leftPressed_ = false;
};

} // namespace vistrel::ui
