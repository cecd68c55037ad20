// The signals that end a program on this platform without asking it first:
// SIGTERM (log-out and shut-down under systemd-logind and Wayland sessions,
// `kill`), SIGHUP (the terminal closed) and SIGINT (Ctrl+C). A signal handler
// may do almost nothing, so it only writes a byte into a pipe, and the event
// loop reports the signal from there, between events like any other.
//
// A second signal that arrives while the first is still being handled (a
// close that hangs, a box nobody answers) ends the program at once, as the
// signal would have without a handler.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vistrel::ui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. Without a pipe the
    // signals keep their default action.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    // From the event loop, once.
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vistrel::ui
