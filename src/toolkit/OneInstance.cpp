#include "toolkit/OneInstance.h"

#include "toolkit/Application.h"
#include "toolkit/MessageService.h"
#include "toolkit/ActivationToken.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vistrel::ui {

namespace {

// A request is the line "raise". The token that lets the compositor hand
// the focus on (Wayland) comes on a line of its own before it, which a copy
// of an older version, still running over an update, passes over.
const QByteArray comeForward = "raise\n";
const QByteArray tokenLine = "token ";
// The answer to a request once it has been acted on; a second copy that
// keeps its box on screen meanwhile waits for it.
const QByteArray requestDone = "done\n";
constexpr int answerTimeoutMs = 1000;
constexpr int peerTimeoutMs = 2000;
constexpr qint64 maxRequest = 512;
// A second copy sends its request at once and goes; more peers than this
// at a time are not copies of ours.
constexpr int maxPeers = 8;

QString userId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString baseName(const QString& title)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    // The temporary folder is shared by all users; the user id keeps their
    // copies apart.
    return QDir(dir).filePath(title + QLatin1Char('-') + userId());
}

// The socket is in the abstract namespace, where any user on the machine
// can connect: only a peer running as our own user may ask anything of us.
bool sameUser(const QLocalSocket& peer)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(peer);
    return true;
#endif
}

} // namespace

OneInstance::OneInstance(QObject* parent)
    : QObject(parent)
{
}

OneInstance::~OneInstance() = default;

QString OneInstance::lockFilePath(const QString& title)
{
    return baseName(title) + QStringLiteral(".lock");
}

QString OneInstance::serverName(const QString& title)
{
    // In the abstract namespace, so no socket file is left behind; the folder
    // in the name keeps copies with different runtime folders apart.
    return baseName(title) + QStringLiteral(".socket");
}

bool OneInstance::check()
{
    const QString title = Application::title();
    lock_ = std::make_unique<QLockFile>(lockFilePath(title));
    // Only a lock whose owner has died is stale, however old the file is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        listen(serverName(title));
        return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        // The lock cannot be made at all (no runtime folder we may write in):
        // running without the guard beats not starting.
        lock_.reset();
        return true;
    }
    lock_.reset();

    Application* app = Application::instance();
    if (app != nullptr)
        app->setShowMainForm(false);
    // Only the program the user works with may hand the focus on: the token
    // is asked for at the key press or click that answers the box, and the
    // running copy is asked to come forward as the box goes, while it is
    // still on screen with the focus, which some compositors check when the
    // token is used.
    QString token;
    bool handedOver = false;
    if (showMessage) {
        ActivationTokenWatch watch;
        if (activatePrevInstance) {
            watch.setHandOver([&title](const QString& answerToken) {
                askToComeForward(serverName(title), answerToken, true);
            });
        }
        messageService().show(title, message, MessageIcon::Warning, MessageButtons::Ok);
        token = watch.token();
        handedOver = watch.handedOver();
    }
    const QString launchToken = takeLaunchActivationToken();
    if (token.isEmpty())
        token = launchToken;
    if (activatePrevInstance && !handedOver)
        askToComeForward(serverName(title), token, false);
    if (app != nullptr)
        app->terminate();
    return false;
}

void OneInstance::listen(const QString& name)
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            if (!sameUser(*peer) || peers_ >= maxPeers) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            ++peers_;
            connect(peer, &QObject::destroyed, this, [this] { --peers_; });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // A peer that says nothing does not keep its place.
            QTimer::singleShot(peerTimeoutMs, peer, [peer] {
                peer->abort();
                peer->deleteLater();
            });
            connect(peer, &QLocalSocket::readyRead, this, [peer, token = QString()]() mutable {
                // A peer that sends more than a request is dropped rather
                // than buffered.
                if (!peer->canReadLine() && peer->bytesAvailable() > maxRequest) {
                    peer->abort();
                    return;
                }
                while (peer->canReadLine()) {
                    if (!readComeForward(peer->readLine(), token))
                        continue;
                    if (Application* app = Application::instance())
                        app->bringToFront(token);
                    token.clear();
                    peer->write(requestDone);
                }
            });
        }
    });
}

QByteArray OneInstance::comeForwardRequest(const QString& activationToken)
{
    if (!isPlausibleActivationToken(activationToken))
        return comeForward;
    return tokenLine + activationToken.toLatin1() + '\n' + comeForward;
}

bool OneInstance::readComeForward(const QByteArray& line, QString& activationToken)
{
    if (line == comeForward)
        return true;
    if (line.startsWith(tokenLine) && line.endsWith('\n')) {
        // A token that could not be one is dropped; the request still counts.
        const QString token = QString::fromLatin1(line.mid(tokenLine.size()).chopped(1));
        activationToken = isPlausibleActivationToken(token) ? token : QString();
    }
    return false;
}

void OneInstance::askToComeForward(const QString& name, const QString& activationToken, bool awaitAnswer)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(peerTimeoutMs))
        return; // no running copy's window to bring forward
    socket.write(comeForwardRequest(activationToken));
    socket.waitForBytesWritten(peerTimeoutMs);
    if (awaitAnswer) {
        // A copy of an older version never answers: the box does not wait
        // long for it.
        QDeadlineTimer deadline(answerTimeoutMs);
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
            socket.waitForReadyRead(int(deadline.remainingTime()));
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(peerTimeoutMs);
}

} // namespace vistrel::ui
