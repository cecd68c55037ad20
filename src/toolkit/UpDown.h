// A pair of arrows that step a whole number between a minimum and a maximum,
// stopping at both ends. Attached to a field, the arrows stand at the field's
// right edge, the field shows the position, and the Up and Down keys in the
// field press the arrows.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vistrel::ui {

class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int position READ position WRITE setPosition)
public:
    explicit UpDown(QWidget* parent = nullptr);

    int minimum() const { return min_; }
    void setMinimum(int minimum);
    int maximum() const { return max_; }
    void setMaximum(int maximum);
    int position() const { return position_; }
    // Kept within minimum and maximum.
    void setPosition(int position);

    QLineEdit* associate() const { return associate_; }
    void setAssociate(QLineEdit* field);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(int position);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* associate_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace vistrel::ui
