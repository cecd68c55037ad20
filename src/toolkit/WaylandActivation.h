// Handing the focus between programs on Wayland. There, a program cannot
// take the focus by itself: the one that has it (a launcher, or a second
// copy of ours whose box the user has just answered) asks the compositor for
// a token and passes it on, and the program that is to come forward shows it
// when it asks to be activated. Elsewhere (X11, no Wayland support built in)
// every call here does nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;

namespace vistrel::ui {

// A token the compositor gives against the last key press or click this
// program received, in window (which must still be on screen); empty when
// there is none or the compositor refuses.
QString requestActivationToken(QWindow* window);

// The token a launcher passed to this program in its environment, if it is
// still there (Qt spends it on the first window it activates, and takes it
// out), taken out of the environment: empty if none.
QString takeLaunchActivationToken();

// Asks the compositor to activate window with token: a window that is there
// already (perhaps on another workspace, or behind others).
void activateWithToken(QWindow* window, const QString& token);
// The same for a window just shown (brought back from the tray): the
// compositor ignores a window it has not put on screen yet, and a token is
// good for one request, so it waits until the window is on screen.
void activateWithTokenWhenShown(QWindow* window, const QString& token);

// Whether text can travel as a token between two copies: printable ASCII
// without blanks, of a sane length. Tokens are opaque, but a line of ours
// carries one.
bool isPlausibleActivationToken(const QString& text);

// While it lives, keeps a token for the last key press or click in any of
// the program's windows, asked for while the window that received it is
// still on screen: a box answered by Return or a click closes at once, and
// the token must name it.
class ActivationTokenWatch : public QObject {
    Q_OBJECT
public:
    ActivationTokenWatch();
    ~ActivationTokenWatch() override;

    QString token() const { return token_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString token_;
};

} // namespace vistrel::ui
