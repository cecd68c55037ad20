// A picture stretched to fill its box, proportions not kept.
#pragma once

#include <QImage>
#include <QWidget>

namespace vistrel::ui {

class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace vistrel::ui
