// A one-line field for a whole number. It keeps the last valid value of its
// text, so that reading a field whose text went wrong still gives a number.
//
// Typing lets through digits and Backspace, and a sign only at the very start
// of the text, where it takes the place of a sign already there. Any other
// character is refused with a beep. Keys that type nothing (the arrows, Home,
// Delete) and the dialog keys (Enter, Esc, Tab) work as in any field.
#pragma once

#include <QLineEdit>

namespace vistrel::ui {

class IntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit IntEdit(QWidget* parent = nullptr);

    // The text as a decimal integer. Text that is no integer gives the last
    // valid value, after an error box that quotes the text, and puts the
    // focus into the field.
    int value();
    void setValue(int value);

    // The error box's text for a field holding `text`.
    static QString invalidText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void typeSign(QChar sign);

    int lastValid_ = 0;
};

} // namespace vistrel::ui
