// A label, or a picture box, that reports a click: the left button pressed
// and released over it. As a link it is blue and underlined under a hand
// cursor.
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

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool link_ = false;
    bool pressed_ = false;
};

} // namespace vistrel::ui
