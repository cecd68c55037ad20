// A label, or a picture box, that reports the mouse: a button pressed on it,
// released, and the click (the left button pressed and released over it, or
// Space or Enter while it has the focus). It takes the focus, so that the
// keyboard reaches what the mouse can. As a link it is blue and underlined
// under a hand cursor.
//
// The click is reported before the release, so a click that opens a modal
// window finds the label still in its pressed look. The mouse over the label
// stays with it rather than reaching the window behind, whose own mouse moves
// would undo that look.
#pragma once

#include <QLabel>

namespace vistrel::ui {

class ClickLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool link READ isLink WRITE setLink)
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    bool isLink() const { return link_; }
    void setLink(bool link);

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
    bool link_ = false;
    bool leftPressed_ = false;
};

} // namespace vistrel::ui
