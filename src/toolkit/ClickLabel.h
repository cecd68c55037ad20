// A label, or a picture box, that reports a click: the left button pressed
// and released over it, or Space or Enter while it has the focus. As a link
// it is blue and underlined under a hand cursor. It takes the focus, so that
// the keyboard reaches what the mouse can.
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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool link_ = false;
    bool pressed_ = false;
};

} // namespace vistrel::ui
