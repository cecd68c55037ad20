// A picture button that can stay down, as a language or tool switch: a raised
// edge while up, a sunken edge and the picture moved by a pixel while down.
// Put several in an exclusive QButtonGroup to have one of them down at most;
// pressing the one that is down leaves it down and still reports the click.
// The Tab key reaches it and Space presses it; a click with the mouse leaves
// the focus where it was.
#pragma once

#include <QAbstractButton>

namespace vistrel::ui {

class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vistrel::ui
