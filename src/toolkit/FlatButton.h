// A flat push button: a plain face with an optional one-pixel border, and a
// second face colour while the mouse is over it. No bevel; a dotted frame
// inside the face while it has the focus.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace vistrel::ui {

class FlatButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor hoverColor READ hoverColor WRITE setHoverColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
public:
    explicit FlatButton(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor hoverColor() const { return hoverColor_; }
    void setHoverColor(const QColor& color);
    // An invalid colour draws no border.
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

    // The colour the face is drawn in now.
    QColor faceColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor color_;
    QColor hoverColor_;
    QColor borderColor_;
    bool hovered_ = false;
};

} // namespace vistrel::ui
