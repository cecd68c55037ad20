/*
 * Parses a line edit's text as a signed decimal int, filters keys so that only digits and a
 * leading sign get in, and keeps the last good value for when the text is bad.
 */
#include "toolkit/IntEdit.h"

#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QKeyEvent>

#include <optional>

namespace vistrel::ui {

namespace {

bool isSign(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// An optional sign and at least one digit, within the range of int: no
// blanks, no other bases.
std::optional<int> parseInteger(const QString& text)
{
    // A leading sign is skipped before the digit check; a lone "-" gives start 1, equal to size 1,
    // so it has no digits and no value.
    const qsizetype start = !text.isEmpty() && isSign(text.front()) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    // toInt still rejects overflow: "2147483648" passes the digit loop but fails here.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

IntEdit::IntEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Every text change, from keys or from setValue, updates lastValid_ only when the text parses,
    // so emptying the field keeps the old number.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const auto v = parseInteger(text))
            lastValid_ = *v;
    });
}

QString IntEdit::invalidText(const QString& text)
{
    return QStringLiteral("\"%1\" stellt keine gültige Integerzahl dar.").arg(text);
}

int IntEdit::value()
{
    if (const auto v = parseInteger(text()))
        return *v;
    // The error box comes first, then the focus goes back to the field, then the remembered value
    // is returned.
    showErrorBox(invalidText(text()));
    setFocus();
    return lastValid_;
}

void IntEdit::setValue(int value)
{
    setText(QString::number(value));
}

void IntEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() == 1 && isDigit(typed.front())) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A sign is placed by typeSign rather than typed, and only while the cursor is at position 0.
    if (typed.size() == 1 && isSign(typed.front()) && cursorPosition() == 0) {
        typeSign(typed.front());
        event->accept();
        return;
    }
    // Control characters count as typed too, so Ctrl+V cannot paste
    // letters in.
    QApplication::beep();
    event->accept();
}

void IntEdit::typeSign(QChar sign)
{
    if (isReadOnly())
        return;
    QString t = text();
    // A sign already there is replaced: "-" typed over "+5" gives "-5".
    if (!t.isEmpty() && isSign(t.front()))
        t[0] = sign;
    else
        t.prepend(sign);
    setText(t);
    setCursorPosition(1);
}

} // namespace vistrel::ui
