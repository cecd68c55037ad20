#include "toolkit/OneInstance.h"

#include "toolkit/Application.h"
#include "toolkit/MessageService.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vistrel::ui {

namespace {

const QByteArray comeForward = "raise\n";
constexpr int peerTimeoutMs = 2000;
constexpr qint64 maxRequest = 64;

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
    if (showMessage)
        messageService().show(title, message, MessageIcon::Warning, MessageButtons::Ok);
    if (activatePrevInstance)
        askToComeForward(serverName(title));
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
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [peer] {
                // Anyone on the machine can connect; a peer that sends more
                // than a request is dropped rather than buffered.
                if (!peer->canReadLine() && peer->bytesAvailable() > maxRequest) {
                    peer->abort();
                    return;
                }
                while (peer->canReadLine()) {
                    if (peer->readLine() != comeForward)
                        continue;
                    if (Application* app = Application::instance())
                        app->bringToFront();
                }
            });
        }
    });
}

void OneInstance::askToComeForward(const QString& name)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(peerTimeoutMs))
        return; // no running copy's window to bring forward
    socket.write(comeForward);
    socket.waitForBytesWritten(peerTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(peerTimeoutMs);
}

} // namespace vistrel::ui
