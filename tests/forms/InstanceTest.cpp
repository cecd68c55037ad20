// The single-instance guard between real processes: copies of the start-up
// probe (the program's own start-up with scripted message boxes), each in a
// folder of its own and sharing one runtime folder.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "../core/ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <csignal>
#include <cstddef>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef VISTREL_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace {

constexpr int kTimeoutMs = 15000;

// One copy of the program, started from `dir` under the file name `name`.
class Copy {
public:
    Copy(const QString& dir, const QString& name, const QString& runtimeDir, const QStringList& env = {})
        : dir_(dir)
    {
        const QString exe = QDir(dir).filePath(name);
        if (!QFile::exists(exe))
            QFile::copy(QStringLiteral(VISTREL_STARTUP_PROBE), exe);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        environment.insert(QStringLiteral("VISTREL_PROBE_SPLASH_MS"), QStringLiteral("50"));
        for (const QString& pair : env)
            environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(dir);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(exe, {});
    }
    ~Copy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kTimeoutMs);
        }
    }

    QProcess& process() { return process_; }

    // Waits until the copy has written a line that starts with `prefix`.
    bool waitFor(const QString& prefix)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!hasLine(prefix)) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return hasLine(prefix);
            process_.waitForReadyRead(100);
        }
        return true;
    }
    bool hasLine(const QString& prefix)
    {
        return !linesStartingWith(prefix).isEmpty();
    }
    QStringList linesStartingWith(const QString& prefix)
    {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        QStringList found;
        for (const QString& line : output_.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }
    QString output()
    {
        linesStartingWith(QString());
        return output_;
    }

private:
    QString dir_;
    QProcess process_;
    QString output_;
};

// Connects to the socket in the abstract namespace of a copy running as
// `uid`, as a second copy would; -1 when it cannot.
int connectTo(const QString& runtimeDir, uid_t uid)
{
    // The name the copy listens on (OneInstance::serverName).
    const QByteArray name = QFile::encodeName(QDir(runtimeDir).filePath(QStringLiteral("Vistrel-%1.socket").arg(uid)));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > qsizetype(sizeof address.sun_path))
        return -1;
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                  socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()))
        != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the copy has closed its end: a read sees the end of the stream.
bool closedByTheCopy(int fd, int waitMs)
{
    pollfd p = {fd, POLLIN, 0};
    char byte;
    return ::poll(&p, 1, waitMs) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}


#ifdef VISTREL_HAS_XCB

// An X server of the test's own (Xvfb) with the least of window managers on
// it: it maps what asks to be mapped, gives it the focus, and logs, in the
// order the server reports them, the windows mapped and unmapped and the
// requests to activate one (_NET_ACTIVE_WINDOW) with their source and time,
// each with the process that owns the window.
class TestDisplay {
public:
    ~TestDisplay()
    {
        if (thread_.joinable()) {
            // Any event wakes the manager's loop; this one tells it to end.
            xcb_client_message_event_t event = {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = wakeWindow_;
            event.type = XCB_ATOM_STRING;
            stopping_ = true;
            xcb_send_event(control_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(control_);
            thread_.join();
        }
        if (manager_ != nullptr)
            xcb_disconnect(manager_);
        if (control_ != nullptr)
            xcb_disconnect(control_);
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(kTimeoutMs);
        }
    }

    // Starts the server and the manager; an empty string when it cannot.
    QString start()
    {
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("800x600x24")});
        if (!server_.waitForStarted(kTimeoutMs))
            return {};
        QDeadlineTimer deadline(kTimeoutMs);
        while (!server_.canReadLine() && server_.state() == QProcess::Running && !deadline.hasExpired())
            server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        if (number.isEmpty())
            return {};
        display_ = ":" + number;
        manager_ = xcb_connect(display_.constData(), nullptr);
        control_ = xcb_connect(display_.constData(), nullptr);
        if (xcb_connection_has_error(manager_) || xcb_connection_has_error(control_))
            return {};
        root_ = xcb_setup_roots_iterator(xcb_get_setup(manager_)).data->root;
        activeWindow_ = atom("_NET_ACTIVE_WINDOW");
        pidAtom_ = atom("_NET_WM_PID");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        if (xcb_generic_error_t* error = xcb_request_check(
                manager_, xcb_change_window_attributes_checked(manager_, root_, XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            return {};
        }
        // Qt asks for activation with _NET_ACTIVE_WINDOW only where the
        // window manager says it supports it.
        xcb_change_property(manager_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                            &activeWindow_);
        wakeWindow_ = makeWindow(manager_);
        timeWindow_ = makeWindow(control_);
        const uint32_t propertyMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(control_, timeWindow_, XCB_CW_EVENT_MASK, &propertyMask);
        xcb_flush(manager_);
        xcb_flush(control_);
        thread_ = std::thread([this] { manage(); });
        return QString::fromLatin1(display_);
    }

    // The X server's time now: that of a property change of our own.
    uint32_t serverTime()
    {
        xcb_change_property(control_, XCB_PROP_MODE_REPLACE, timeWindow_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, "t");
        xcb_flush(control_);
        while (xcb_generic_event_t* event = xcb_wait_for_event(control_)) {
            const bool notify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const uint32_t time = notify ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (notify)
                return time;
        }
        return 0;
    }

    QStringList log() const
    {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const auto cookie = xcb_intern_atom(manager_, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(manager_, cookie, nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }
    xcb_window_t makeWindow(xcb_connection_t* connection)
    {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    }
    qint64 pidOf(xcb_window_t window)
    {
        const auto cookie = xcb_get_property(manager_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(manager_, cookie, nullptr);
        qint64 pid = -1;
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return pid;
    }
    void note(const QString& line)
    {
        std::lock_guard lock(mutex_);
        log_ << line;
    }

    void manage()
    {
        while (xcb_generic_event_t* event = xcb_wait_for_event(manager_)) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                xcb_map_window(manager_, window);
                xcb_set_input_focus(manager_, XCB_INPUT_FOCUS_NONE, window, XCB_CURRENT_TIME);
                const qint64 pid = pidOf(window);
                pids_[window] = pid;
                note(QStringLiteral("map %1").arg(pid));
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                if (const auto it = pids_.find(unmap->window); it != pids_.end())
                    note(QStringLiteral("unmap %1").arg(it->second));
                break;
            }
            case XCB_CONFIGURE_REQUEST: {
                const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
                std::vector<uint32_t> values;
                const uint16_t mask = request->value_mask;
                const uint32_t all[] = {uint32_t(request->x),     uint32_t(request->y),
                                        request->width,           request->height,
                                        request->border_width,    request->sibling,
                                        request->stack_mode};
                for (int bit = 0; bit < 7; ++bit) {
                    if (mask & (1u << bit))
                        values.push_back(all[bit]);
                }
                xcb_configure_window(manager_, request->window, mask, values.data());
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == activeWindow_) {
                    const auto it = pids_.find(message->window);
                    const qint64 pid = it != pids_.end() ? it->second : -1;
                    note(QStringLiteral("activate %1 source=%2 time=%3")
                             .arg(pid)
                             .arg(message->data.data32[0])
                             .arg(message->data.data32[1]));
                }
                break;
            }
            default:
                break;
            }
            std::free(event);
            xcb_flush(manager_);
            if (stopping_)
                return;
        }
    }

    QProcess server_;
    QByteArray display_;
    xcb_connection_t* manager_ = nullptr;
    xcb_connection_t* control_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t wakeWindow_ = 0;
    xcb_window_t timeWindow_ = 0;
    xcb_atom_t activeWindow_ = 0;
    xcb_atom_t pidAtom_ = 0;
    std::map<xcb_window_t, qint64> pids_;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex mutex_;
    QStringList log_;
};

#endif
} // namespace

class InstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        runtime_ = std::make_unique<QTemporaryDir>();
        first_ = std::make_unique<QTemporaryDir>();
        second_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        runtime_.reset();
        first_.reset();
        second_.reset();
    }

    void startUpCreatesTheWindowsInOrder()
    {
        Copy copy(first_->path(), QStringLiteral("Vistrel"), runtime_->path());
        QVERIFY2(copy.waitFor(QStringLiteral("forms\t")), qPrintable(copy.output()));
        QCOMPARE(copy.linesStartingWith(QStringLiteral("forms\t")).front(),
                 QStringLiteral("forms\tTForm8 TForm1 TForm2 TForm3 TForm4 TForm5 TForm6 TForm7 TForm9 "
                                "TForm10\tmain=TForm8"));
        // The loop shows the splash; its timer then shows the main window.
        // With no Half-Life folder set, the main window's activation asks for
        // one next, and on a slow machine that line may already be read too.
        QVERIFY2(copy.waitFor(QStringLiteral("shown\tTForm1")), qPrintable(copy.output()));
        QCOMPARE(copy.linesStartingWith(QStringLiteral("shown\t")).mid(0, 2),
                 (QStringList{QStringLiteral("shown\tTForm8"), QStringLiteral("shown\tTForm1")}));
    }

    void aSecondCopyBringsTheFirstForwardAndEnds_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("oldLockFile");
        QTest::newRow("first copy on screen") << false << false;
        QTest::newRow("first copy minimised") << true << false;
        // A lock file's age says nothing about its owner, who is alive.
        QTest::newRow("lock file an hour old") << false << true;
    }
    void aSecondCopyBringsTheFirstForwardAndEnds()
    {
        QFETCH(bool, minimised);
        QFETCH(bool, oldLockFile);
        Copy first(first_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                   minimised ? QStringList{QStringLiteral("VISTREL_PROBE_MINIMISE=1")} : QStringList{});
        QVERIFY2(first.waitFor(minimised ? QStringLiteral("minimised") : QStringLiteral("shown\tTForm1")),
                 qPrintable(first.output()));
        if (oldLockFile) {
            QFile lock(QDir(runtime_->path()).filePath(QStringLiteral("Vistrel-%1.lock").arg(::getuid())));
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }

        // The box stays open past the splash's time; still no window of the
        // second copy appears.
        Copy second(second_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                    {QStringLiteral("VISTREL_PROBE_ANSWER_MS=400")});
        QVERIFY(second.process().waitForFinished(kTimeoutMs));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(second.linesStartingWith(QStringLiteral("message\t")),
                 QStringList{QStringLiteral("message\tVistrel\tVistrel 1.0 is already running\twarning")});
        QCOMPARE(second.linesStartingWith(QStringLiteral("shown\t")), QStringList{});
        QVERIFY2(!second.hasLine(QStringLiteral("forms\t")), qPrintable(second.output()));
        // The rest of its start-up ran: the settings file beside it exists.
        QVERIFY(QFile::exists(QDir(second_->path()).filePath(QStringLiteral("Vistrel.ini"))));

        QVERIFY2(first.waitFor(QStringLiteral("front\t")), qPrintable(first.output()));
        QCOMPARE(first.linesStartingWith(QStringLiteral("front\t")).front(),
                 QStringLiteral("front\tvisible=1\tminimised=0"));
        QCOMPARE(first.process().state(), QProcess::Running);
    }

    // Any user can reach a socket in the abstract namespace. A request from
    // another user is not answered, and a user cannot hold more than a few
    // connections open; the copy's own user is still heard.
    void onlyTheSameUserIsHeardAndOnlyAFewAtATime()
    {
        const passwd* nobody = ::getpwnam("nobody");
        if (::getuid() != 0 || nobody == nullptr)
            QSKIP("needs root and a user nobody to connect as another user");
        const uid_t otherUid = nobody->pw_uid;
        const gid_t otherGid = nobody->pw_gid;
        Copy first(first_->path(), QStringLiteral("Vistrel"), runtime_->path());
        QVERIFY2(first.waitFor(QStringLiteral("shown\tTForm1")), qPrintable(first.output()));

        const QString runtime = runtime_->path();
        const uid_t ours = ::getuid();
        const std::string name = QFile::encodeName(runtime).toStdString();
        const vistrel::test::ChildRun other = vistrel::test::runInChild(
            [&]() -> std::string {
                if (::setgid(otherGid) != 0 || ::setuid(otherUid) != 0)
                    return "cannot become nobody";
                const int fd = connectTo(QString::fromStdString(name), ours);
                if (fd < 0)
                    return "cannot connect";
                const bool sent = ::send(fd, "raise\n", 6, MSG_NOSIGNAL) == 6;
                // Sooner than a silent peer of the same user is let go.
                const bool closed = closedByTheCopy(fd, 1000);
                ::close(fd);
                return !sent || closed ? "closed" : "left open";
            },
            std::chrono::seconds(10));
        QVERIFY(other.finished);
        QCOMPARE(QString::fromStdString(other.report), QStringLiteral("closed"));
        QTest::qWait(500);
        QVERIFY2(!first.hasLine(QStringLiteral("front\t")), qPrintable(first.output()));

        // Connections that say nothing: a few are held, the rest closed at
        // once, and the held ones go after a while.
        std::vector<int> idle;
        for (int i = 0; i < 40; ++i)
            idle.push_back(connectTo(runtime, ours));
        int closedAtOnce = 0;
        for (int fd : idle)
            closedAtOnce += fd < 0 || closedByTheCopy(fd, 300);
        QVERIFY2(closedAtOnce >= 30, qPrintable(QString::number(closedAtOnce)));
        int closedLater = 0;
        for (int fd : idle)
            closedLater += fd < 0 || closedByTheCopy(fd, 5000);
        QCOMPARE(closedLater, 40);
        for (int fd : idle) {
            if (fd >= 0)
                ::close(fd);
        }

        const int fd = connectTo(runtime, ours);
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, "raise\n", 6, MSG_NOSIGNAL), ssize_t(6));
        ::close(fd);
        QVERIFY2(first.waitFor(QStringLiteral("front\t")), qPrintable(first.output()));
    }

    // On Wayland a launcher hands the program a token in XDG_ACTIVATION_TOKEN
    // that lets its window take the focus; a second copy has no window to
    // use it for and passes it to the running copy with its request. The
    // running copy here is the test: it holds the lock and listens.
    void aSecondCopyPassesTheLaunchersTokenOn_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("no token") << QStringList{} << QByteArray("raise\n");
        QTest::newRow("a token") << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=sway-4f2a_9e.1")}
                                 << QByteArray("token sway-4f2a_9e.1\nraise\n");
        // What could break the line or is no token is not passed on; the
        // request still is.
        QTest::newRow("a blank in it") << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=a b")}
                                       << QByteArray("raise\n");
        QTest::newRow("a line break in it") << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=a\nraise b")}
                                            << QByteArray("raise\n");
        QTest::newRow("too long") << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=") + QString(300, QLatin1Char('x'))}
                                  << QByteArray("raise\n");
        QTest::newRow("empty") << QStringList{QStringLiteral("XDG_ACTIVATION_TOKEN=")} << QByteArray("raise\n");
    }
    void aSecondCopyPassesTheLaunchersTokenOn()
    {
        QFETCH(QStringList, environment);
        QFETCH(QByteArray, request);
        const QString base = QDir(runtime_->path()).filePath(QStringLiteral("Vistrel-%1").arg(::getuid()));
        QLockFile lock(base + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        QLocalServer server;
        server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(server.listen(base + QStringLiteral(".socket")));

        Copy second(second_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                    environment + QStringList{QStringLiteral("VISTREL_PROBE_ANSWER_MS=50")});
        QVERIFY(server.waitForNewConnection(kTimeoutMs));
        QLocalSocket* peer = server.nextPendingConnection();
        QVERIFY(peer != nullptr);
        QByteArray received;
        QDeadlineTimer deadline(kTimeoutMs);
        while (!received.endsWith("raise\n") && peer->state() == QLocalSocket::ConnectedState
               && !deadline.hasExpired()) {
            peer->waitForReadyRead(100);
            received += peer->readAll();
        }
        received += peer->readAll();
        QCOMPARE(received, request);
        QVERIFY(second.process().waitForFinished(kTimeoutMs));
        QCOMPARE(second.process().exitCode(), 0);
    }

    // The running copy comes forward for a request with a token as for one
    // without, and for nothing else. The token comes on a line of its own,
    // which a copy of an older version passes over.
    void theRunningCopyHearsRequestsWithAndWithoutAToken_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("comesForward");
        QTest::newRow("plain") << QByteArray("raise\n") << true;
        QTest::newRow("with a token") << QByteArray("token 8c1f0e2d93ab47d1a6f0b2e4c9d87a15\nraise\n") << true;
        QTest::newRow("with a bad token") << QByteArray("token a\x01" "b\nraise\n") << true;
        QTest::newRow("a token alone") << QByteArray("token 8c1f0e2d93ab47d1a6f0b2e4c9d87a15\n") << false;
        QTest::newRow("another word") << QByteArray("raised\n") << false;
        QTest::newRow("something after it") << QByteArray("raise now\n") << false;
        QTest::newRow("no line end") << QByteArray("raise") << false;
    }
    void theRunningCopyHearsRequestsWithAndWithoutAToken()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, comesForward);
        Copy first(first_->path(), QStringLiteral("Vistrel"), runtime_->path());
        QVERIFY2(first.waitFor(QStringLiteral("shown\tTForm1")), qPrintable(first.output()));
        const int fd = connectTo(runtime_->path(), ::getuid());
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
        if (comesForward) {
            QVERIFY2(first.waitFor(QStringLiteral("front\t")), qPrintable(first.output()));
        } else {
            QTest::qWait(700);
            QVERIFY2(!first.hasLine(QStringLiteral("front\t")), qPrintable(first.output()));
        }
        ::close(fd);
    }

    // On X11 a window manager that prevents focus stealing lets a window
    // take the focus for a request made as of a time no older than the
    // user's last input. That input is the key press that answered the
    // second copy's box, so the second copy hands its time on, and hands it
    // on while the box is still there. (The first copy's own last event is
    // older: a request with its time is refused.)
    void aSecondCopyOnX11HandsItsInputTimeOn()
    {
#ifndef VISTREL_HAS_XCB
        QSKIP("built without xcb");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs Xvfb and xdotool");
        TestDisplay display;
        const QString name = display.start();
        QVERIFY2(!name.isEmpty(), "no X server of our own");
        const QStringList onX11{QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + name};

        Copy first(first_->path(), QStringLiteral("Vistrel"), runtime_->path(), onX11);
        QVERIFY2(first.waitFor(QStringLiteral("shown\tTForm1")), qPrintable(first.output()));
        const qint64 firstPid = first.process().processId();

        Copy second(second_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                    onX11 + QStringList{QStringLiteral("VISTREL_PROBE_REAL_BOXES=1")});
        const qint64 secondPid = second.process().processId();
        const QString boxMapped = QStringLiteral("map %1").arg(secondPid);
        QVERIFY2(QTest::qWaitFor([&] { return display.log().contains(boxMapped); }, kTimeoutMs),
                 qPrintable(display.log().join(QLatin1Char('\n'))));

        const uint32_t before = display.serverTime();
        QProcess key;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        key.setProcessEnvironment(environment);
        key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(key.waitForFinished(kTimeoutMs));
        QCOMPARE(key.exitCode(), 0);
        const uint32_t after = display.serverTime();

        QVERIFY(second.process().waitForFinished(kTimeoutMs));
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(first.waitFor(QStringLiteral("front\t")), qPrintable(first.output()));

        // What the first copy asked once the box was there: to be activated
        // as an application, as of the key press (which lies between the two
        // times taken around it), and before the box went.
        const QString requests = QStringLiteral("activate %1 ").arg(firstPid);
        const QString expected = QStringLiteral("source=1 time=in %1..%2").arg(before).arg(after);
        const auto requestsSeen = [&] {
            QStringList seen;
            const QStringList log = display.log();
            bool boxGone = false;
            for (qsizetype i = log.indexOf(boxMapped) + 1; i < log.size(); ++i) {
                boxGone = boxGone || log[i] == QStringLiteral("unmap %1").arg(secondPid);
                if (!log[i].startsWith(requests))
                    continue;
                const QStringList parts = log[i].mid(requests.size()).split(QLatin1Char(' '));
                const uint32_t time = parts.value(1).section(QLatin1Char('='), 1).toUInt();
                seen << (parts.value(0) + QStringLiteral(" time=")
                         + (time >= before && time <= after ? QStringLiteral("in %1..%2").arg(before).arg(after)
                                                            : QString::number(time))
                         + (boxGone ? QStringLiteral(" after the box went") : QString()));
            }
            return seen;
        };
        QVERIFY2(QTest::qWaitFor([&] { return !requestsSeen().isEmpty(); }, kTimeoutMs),
                 qPrintable(display.log().join(QLatin1Char('\n'))));
        const QStringList seen = requestsSeen();
        QCOMPARE(seen, QStringList{expected});
#endif
    }

    void aKilledCopyLeavesNoLockBehind()
    {
        const QString lockFile = QDir(runtime_->path()).filePath(QStringLiteral("Vistrel-%1.lock").arg(::getuid()));
        {
            Copy crashed(first_->path(), QStringLiteral("Vistrel"), runtime_->path());
            QVERIFY2(crashed.waitFor(QStringLiteral("forms\t")), qPrintable(crashed.output()));
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(kTimeoutMs));
        }
        QVERIFY(QFile::exists(lockFile));

        Copy next(second_->path(), QStringLiteral("Vistrel"), runtime_->path());
        QVERIFY2(next.waitFor(QStringLiteral("forms\t")), qPrintable(next.output()));
        QVERIFY(!next.hasLine(QStringLiteral("message\t")));
    }

    void copiesUnderAnotherNameDoNotExcludeEachOther()
    {
        Copy first(first_->path(), QStringLiteral("Vistrel"), runtime_->path());
        QVERIFY2(first.waitFor(QStringLiteral("forms\t")), qPrintable(first.output()));
        Copy other(second_->path(), QStringLiteral("Screens"), runtime_->path());
        QVERIFY2(other.waitFor(QStringLiteral("forms\t")), qPrintable(other.output()));
        QVERIFY(!other.hasLine(QStringLiteral("message\t")));
        QVERIFY(!first.hasLine(QStringLiteral("front\t")));
    }

    // Log-out, shut-down, `kill` and a closed terminal end the program with
    // a signal; it leaves as through its close button, saving the settings.
    void aSignalSavesTheSettingsAndEnds_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void aSignalSavesTheSettingsAndEnds()
    {
        QFETCH(int, signal);
        const QByteArray halfLife = writeSettings();
        const QByteArray output = QFile::encodeName(first_->filePath(QStringLiteral("new")));
        Copy copy(first_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                  {QStringLiteral("VISTREL_PROBE_OUTPUT=") + QFile::decodeName(output)});
        QVERIFY2(copy.waitFor(QStringLiteral("output")), qPrintable(copy.output()));

        QCOMPARE(::kill(copy.process().processId(), signal), 0);
        QVERIFY(copy.process().waitForFinished(kTimeoutMs));
        QCOMPARE(copy.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.process().exitCode(), 0);
        QCOMPARE(settingsBytes(), output + "\r\n" + halfLife);
        QVERIFY2(!copy.hasLine(QStringLiteral("message\t")), qPrintable(copy.output()));
    }

    // The first signal's close hangs on a box nobody answers (the settings
    // cannot be saved); a second signal ends the program all the same.
    void aSecondSignalEndsAtOnce()
    {
        writeSettings();
        Copy copy(first_->path(), QStringLiteral("Vistrel"), runtime_->path(),
                  {QStringLiteral("VISTREL_PROBE_OUTPUT=") + first_->filePath(QStringLiteral("new")),
                   QStringLiteral("VISTREL_PROBE_ANSWER_MS=600000")});
        QVERIFY2(copy.waitFor(QStringLiteral("output")), qPrintable(copy.output()));
        const QString settings = first_->filePath(QStringLiteral("Vistrel.ini"));
        QVERIFY(QFile::remove(settings));
        QVERIFY(QDir().mkdir(settings));

        QCOMPARE(::kill(copy.process().processId(), SIGTERM), 0);
        QVERIFY2(copy.waitFor(QStringLiteral("message\t")), qPrintable(copy.output()));
        QCOMPARE(copy.process().state(), QProcess::Running);
        QCOMPARE(::kill(copy.process().processId(), SIGTERM), 0);
        QVERIFY(copy.process().waitForFinished(5000));
        QCOMPARE(copy.process().exitStatus(), QProcess::CrashExit);
    }

private:
    // Settings beside the first copy naming folders that exist, so that no
    // dialog opens at start; returns the Half-Life directory's line.
    QByteArray writeSettings()
    {
        QDir dir(first_->path());
        for (const char* sub : {"old", "new", "hl"})
            dir.mkdir(QString::fromLatin1(sub));
        const QByteArray halfLife = QFile::encodeName(dir.filePath(QStringLiteral("hl")));
        QFile file(dir.filePath(QStringLiteral("Vistrel.ini")));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QFile::encodeName(dir.filePath(QStringLiteral("old"))) + "\r\n" + halfLife);
        return halfLife;
    }
    QByteArray settingsBytes() const
    {
        QFile file(QDir(first_->path()).filePath(QStringLiteral("Vistrel.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<QTemporaryDir> first_;
    std::unique_ptr<QTemporaryDir> second_;
};

int runInstanceTest(int argc, char** argv)
{
    InstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InstanceTest.moc"
