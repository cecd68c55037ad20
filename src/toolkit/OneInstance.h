// Lets one copy of the program run per user and title. The running copy holds
// a lock file named after the title in $XDG_RUNTIME_DIR (else the temporary
// folder); a copy that died leaves a lock that counts as free. It also listens
// on a local socket named after the title and the user, over which a second
// copy asks it to come to the front; it answers only a peer of the same
// user, and only a few at a time. Two copies under different file names
// have different titles and do not exclude each other.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace vistrel::ui {

class OneInstance : public QObject {
    Q_OBJECT
public:
    explicit OneInstance(QObject* parent = nullptr);
    ~OneInstance() override;

    QString message;
    bool showMessage = true;
    bool activatePrevInstance = true;

    // Takes the lock for this copy and returns true. When another copy holds
    // it: tells the event loop not to show the main window, shows the message
    // (warning icon, caption the title), asks the running copy to come
    // forward, requests the end of the program and returns false.
    bool check();

    // What a second copy sends, with the token that lets the running copy
    // take the focus where the compositor asks for one (may be empty); and
    // its reading, a line at a time: true for the request itself, with the
    // token of the lines before it kept in activationToken. The running copy
    // answers each request with a line once it has asked for the focus, or
    // has put the request off until a long export's end.
    static QByteArray comeForwardRequest(const QString& activationToken);
    static bool readComeForward(const QByteArray& line, QString& activationToken);

    // Where the lock and the socket of a title live.
    static QString lockFilePath(const QString& title);
    static QString serverName(const QString& title);

private:
    void listen(const QString& name);
    // With awaitAnswer, returns once the running copy has acted on the
    // request (or after a while, from a copy that does not say).
    static void askToComeForward(const QString& name, const QString& activationToken, bool awaitAnswer);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    int peers_ = 0;
};

} // namespace vistrel::ui
