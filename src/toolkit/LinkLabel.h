// A label that reports the mouse: a button pressed on it, released, and the
// click (the left button pressed and released over it, or Space or Enter
// while it has the focus, which it takes like a link). The click is reported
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

    // Reports a click, as the mouse or the keyboard would.
    void click() { emit clicked(); }

signals:
    void clicked();
    void mouseDown();
    void mouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool leftPressed_ = false;
};

} // namespace vistrel::ui
