// The tokens that hand the focus from one program to another where a
// program cannot take it by itself (Wayland): what a token may look like,
// the one a launcher passed on, and one asked for at the user's last input.
// Asking for one and using it is the window system's (WindowSystem).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <functional>
#include <vector>

namespace vistrel::ui {

// The token a launcher passed to this program in its environment, if it is
// still there (Qt spends it on the first window it activates, and takes it
// out), taken out of the environment: empty if none.
QString takeLaunchActivationToken();

// Whether text can travel as a token between two copies: printable ASCII
// without blanks, of a sane length. Tokens are opaque, but a line of ours
// carries one.
bool isPlausibleActivationToken(const QString& text);

// While it lives, keeps a token for the last key press or click in any of
// the program's windows, asked for while the window that received it is
// still on screen: a box answered by Return or a click closes at once, and
// the token must name it. Watches nothing where the window system uses no
// tokens.
class ActivationTokenWatch : public QObject {
    Q_OBJECT
public:
    ActivationTokenWatch();
    ~ActivationTokenWatch() override;

    QString token() const { return token_; }

    // Once a window that was given a token is about to leave the screen
    // (the box is answered), calls handOver with the token, once, while the
    // window is still there and has the focus: some compositors (mutter)
    // check a token when it is used rather than when it is given, and
    // refuse it once the window that asked for it has gone.
    void setHandOver(std::function<void(const QString& token)> handOver) { handOver_ = std::move(handOver); }
    bool handedOver() const { return handedOver_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QWindow* window);

    QString token_;
    std::function<void(const QString&)> handOver_;
    std::vector<QPointer<QWindow>> windows_;
    bool handedOver_ = false;
};

} // namespace vistrel::ui
