// A flat multi-line text box: no sunken edge, a one-pixel border in a colour
// of its own, the window's face colour behind the text.
#pragma once

#include <QColor>
#include <QPlainTextEdit>

namespace vistrel::ui {

class FlatMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
public:
    explicit FlatMemo(QWidget* parent = nullptr);

    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

protected:
    bool event(QEvent* event) override;

private:
    QColor borderColor_;
};

} // namespace vistrel::ui
