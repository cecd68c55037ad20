// A decorative frame or rule that groups controls; it takes no input.
#pragma once

#include <QWidget>

namespace vistrel::ui {

class Bevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Shape shape READ shape WRITE setShape)
    Q_PROPERTY(Style style READ style WRITE setStyle)
public:
    // Box: one line each side, the whole box cut in or standing out.
    // Frame: the etched groove (or, raised, the ridge) that frames a group.
    enum Shape { Box, Frame, TopLine };
    Q_ENUM(Shape)
    enum Style { Lowered, Raised };
    Q_ENUM(Style)

    explicit Bevel(QWidget* parent = nullptr);

    Shape shape() const { return shape_; }
    void setShape(Shape shape);
    Style style() const { return style_; }
    void setStyle(Style style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_ = Box;
    Style style_ = Lowered;
};

} // namespace vistrel::ui
