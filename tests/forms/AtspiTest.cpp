// What a screen reader hears of the real program: the program runs on a
// virtual screen with Qt's bridge to AT-SPI, on an accessibility bus of its
// own, and this test listens on that bus as a screen reader does. It
// registers for the events, reads the tree and the states over D-Bus and
// asks for a value the moment its event arrives, as a screen reader asks
// before it speaks.
#include <QBitArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

namespace {

// Upper bound for each wait on a process, a line of output or a polled condition; it is larger
// than kCallMs so that a wait can outlast one slow D-Bus call.
constexpr int kTimeoutMs = 60000;
// Timeout of each blocking D-Bus call and of each wait for a process to end in cleanupTestCase.
constexpr int kCallMs = 25000;
// AT-SPI's state bits (atspi-constants.h).
constexpr int kStateFocused = 12;
constexpr int kStateIsDefault = 39;

// Interface name used by name(), roleName(), states() and children().
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// One accessible object, addressed by the bus name of its owner and its object path; name and role
// are filled by children() and left empty where only the address is needed.
struct Node {
    QString bus;
    QString path;
    QString name;
    QString role;
};

// One event received from the accessibility bus, with whatever heard() asked of its source at the
// moment it arrived.
struct Heard {
    QString member; // PropertyChange, StateChanged, Announcement, ...
    QString kind;   // accessible-value, showing, is-default, ...
    int detail1 = 0;
    QString path;
    QString text;   // the event's own text, for an announcement
    int value = -1; // the value asked for when a value event came
    QString name;   // the name and role of the source, asked for then
    QString role;
};

// Looks in PATH first and only then in the extra directories, so a tool on PATH wins over one
// under a libexec directory.
QString findTool(const QString& name, const QStringList& more = {})
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, more);
    return found;
}

} // namespace

// Starts a private session bus, a virtual X screen and the accessibility bus launcher, runs the
// program against them, and drives it only through AT-SPI calls while recording every event in
// events_.
class AtspiTest : public QObject {
    Q_OBJECT

public slots:
    void heard(const QDBusMessage& message)
    {
        // Events from every sender reach this slot, so only those from the program's own
        // connection are kept; until startProgram sets app_, nothing is recorded.
        if (message.service() != app_ || app_.isEmpty())
            return;
        // The AT-SPI event arguments are, in order: the kind, detail1, detail2 and a variant
        // payload.
        const QVariantList args = message.arguments();
        Heard h;
        h.member = message.member();
        h.path = message.path();
        h.kind = args.value(0).toString();
        h.detail1 = args.value(1).toInt();
        // The fourth argument is unwrapped from its QDBusVariant; for an announcement it holds the
        // spoken text.
        const QVariant any = args.value(3).value<QDBusVariant>().variant();
        h.text = any.toString();
        if (h.member == QLatin1String("PropertyChange") && h.kind == QLatin1String("accessible-value"))
            h.value = currentValue(h.path);
        // Name and role are read only when something becomes showing (detail1 == 1);
        // announcements() uses them to spot a notification that appeared.
        if (h.member == QLatin1String("StateChanged") && h.kind == QLatin1String("showing") && h.detail1 == 1) {
            h.name = name({app_, h.path, {}, {}});
            h.role = roleName({app_, h.path, {}, {}});
        }
        events_.push_back(h);
    }

private slots:
    void initTestCase()
    {
        const QStringList libexec{QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core"),
                                  QStringLiteral("/usr/lib/x86_64-linux-gnu/at-spi2-core")};
        const QString xvfb = findTool(QStringLiteral("Xvfb"));
        const QString daemon = findTool(QStringLiteral("dbus-daemon"));
        const QString launcher = findTool(QStringLiteral("at-spi-bus-launcher"), libexec);
        // Without any one of the three tools, the whole test is skipped rather than failed.
        if (xvfb.isEmpty() || daemon.isEmpty() || launcher.isEmpty())
            QSKIP("needs Xvfb (xvfb), dbus-daemon (dbus-daemon) and at-spi-bus-launcher (at-spi2-core)");
        QVERIFY(dir_.isValid());

        // A session bus of our own, so that nothing reaches the user's.
        bus_ = start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        // With --print-address=1, the daemon writes its address on stdout, and the first line is
        // that address.
        const QString sessionAddress = readLine(*bus_);
        QVERIFY2(!sessionAddress.isEmpty(), "the session bus gave no address");
        // A screen of our own.
        screen_ = start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        // With -displayfd 1, Xvfb writes the number of the display it picked on stdout.
        const QString display = readLine(*screen_);
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display");
        // env_ is filled only after the bus and the screen are started, so those two run with the
        // system environment, while the launcher and the program get this one.
        env_ = QProcessEnvironment::systemEnvironment();
        // Removed so that no inherited value points the children at another accessibility bus,
        // display or platform plugin, or turns warnings into crashes.
        for (const char* name : {"QT_FATAL_WARNINGS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env_.remove(QLatin1String(name));
        env_.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
        // The accessibility bus and its registry, as a desktop starts them.
        bridge_ = start(launcher, {QStringLiteral("--launch-immediately")});

        // The connection is named so that cleanupTestCase can disconnect it by the same name.
        session_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(sessionAddress, QStringLiteral("atspi-test-session")));
        QVERIFY(session_->isConnected());
        // The launcher needs some time to claim org.a11y.Bus; the address cannot be asked for
        // before it has done so.
        QTRY_VERIFY_WITH_TIMEOUT(session_->interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")),
                                 kTimeoutMs);
        const QDBusMessage address = session_->call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, kCallMs);
        QCOMPARE(address.type(), QDBusMessage::ReplyMessage);
        // GetAddress returns the accessibility bus's address as its first argument, and every
        // later accessibility call goes over this second connection.
        a11y_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            address.arguments().value(0).toString(), QStringLiteral("atspi-test-a11y")));
        QVERIFY(a11y_->isConnected());

        // An empty service and path match signals from any sender on any object; heard() does the
        // filtering.
        for (const char* member : {"PropertyChange", "StateChanged", "Announcement", "TextChanged"}) {
            QVERIFY(a11y_->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                   QLatin1String(member), this, SLOT(heard(QDBusMessage))));
        }
        // What a screen reader registers for; the program's bridge sends
        // only the kinds somebody listens to.
        for (const char* event : {"object:", "window:"}) {
            // Each registration passes the event prefix, an empty property list and an empty
            // string, and both calls must succeed before any test runs.
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            call << QString::fromLatin1(event) << QStringList() << QString();
            const QDBusMessage reply = a11y_->call(call, QDBus::Block, kCallMs);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }
    }

    void cleanupTestCase()
    {
        // Newest first: the program, the accessibility bus, the screen, the
        // session bus.
        for (QProcess* p : {program_.get(), bridge_.get(), screen_.get(), bus_.get()}) {
            if (p == nullptr || p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(kCallMs)) {
                p->kill();
                p->waitForFinished(kCallMs);
            }
        }
        // Connections are dropped by the names given in initTestCase.
        if (a11y_)
            QDBusConnection::disconnectFromBus(QStringLiteral("atspi-test-a11y"));
        if (session_)
            QDBusConnection::disconnectFromBus(QStringLiteral("atspi-test-session"));
    }

    // One run of the program, in the order a user goes: the window, an
    // export of many screenshots, a deletion.
    void aScreenReaderHearsWhatTheCommandsDid()
    {
        // Thirty screenshots are created here, and the export and trash checks below expect that
        // same count.
        startProgram(30);

        // The main window is a frame (where a screen reader looks for the
        // status bar), not a dialog.
        const Node window = mainWindow();
        QCOMPARE(window.role, QStringLiteral("frame"));
        // Every control is listed once, with its name and role, and all lookups below search this
        // snapshot.
        const std::vector<Node> controls = descendants(window);
        const Node exportSelected = find(controls, QStringLiteral("Export the selected screenshots"));
        const Node exportAll = find(controls, QStringLiteral("Export all screenshots"));
        const Node lookUp = find(controls, QStringLiteral("look up..."));
        const Node list = findRole(controls, QStringLiteral("list"));
        const Node gauge = findRole(controls, QStringLiteral("progress bar"));
        QVERIFY(!exportSelected.path.isEmpty() && !exportAll.path.isEmpty() && !lookUp.path.isEmpty());
        QVERIFY(!list.path.isEmpty() && !gauge.path.isEmpty());

        // The default button a screen reader knows of is the one Enter
        // presses outside a button, "Export the selected screenshots",
        // wherever the focus has been (Enter on a button presses that
        // button). What it knows is what it read once and the state changes
        // it heard since, and it must agree with what the program says now.
        std::vector<Node> buttons;
        for (const Node& n : controls) {
            if (n.role == QLatin1String("push button"))
                buttons.push_back(n);
        }
        // Snapshot of the is-default state of each push button as read at this point.
        std::map<QString, bool> known;
        for (const Node& b : buttons)
            known[b.path] = states(b).testBit(kStateIsDefault);
        // Events before this index were heard before the snapshot, so knownDefaults replays only
        // the ones after it.
        const std::size_t seen = events_.size();
        // Starts from the snapshot and applies each later is-default StateChanged for a known
        // button in the order received; for example, a detail1 of 0 for "Export the selected
        // screenshots" would drop it from the list.
        auto knownDefaults = [&] {
            std::map<QString, bool> now = known;
            for (std::size_t i = seen; i < events_.size(); ++i) {
                if (events_[i].member == QLatin1String("StateChanged") && events_[i].kind == QLatin1String("is-default")
                    && now.count(events_[i].path) != 0)
                    now[events_[i].path] = events_[i].detail1 != 0;
            }
            QStringList names;
            for (const Node& b : buttons) {
                if (now[b.path])
                    names << b.name;
            }
            return names;
        };
        // Asks the program for each button's state now, without relying on events.
        auto liveDefaults = [&] {
            QStringList names;
            for (const Node& b : buttons) {
                if (states(b).testBit(kStateIsDefault))
                    names << b.name;
            }
            return names;
        };
        const QStringList expected{exportSelected.name};
        QCOMPARE(knownDefaults(), expected);
        for (const Node& focus : {lookUp, list}) {
            // Retried until the grab reports success and the control's focused bit is set, since
            // focus may land a little after the call returns.
            QTRY_VERIFY_WITH_TIMEOUT(grabFocus(focus) && states(focus).testBit(kStateFocused), kTimeoutMs);
            QCOMPARE(liveDefaults(), expected);
            QCOMPARE(knownDefaults(), expected);
        }

        // Export all: the progress bar's value is heard while the batch
        // runs, and the result once, after it.
        events_.clear();
        QVERIFY(doAction(exportAll, QStringLiteral("Press")));
        const QString exported = QStringLiteral("30 Screenshots have been exported");
        // Waits for the first announcement, then the exact comparison below fails if a second one
        // also arrived by then.
        QTRY_VERIFY2_WITH_TIMEOUT(announcements().size() >= 1, qPrintable(dump()), kTimeoutMs);
        QCOMPARE(QDir(out_).entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 30);
        QCOMPARE(announcements(), QStringList{exported});
        QList<int> during;
        for (const Heard& h : events_) {
            // Only values strictly between 0 and 100 show progress during the batch; -1 marks
            // events that carry no value, and the ends are excluded.
            if (h.path == gauge.path && h.value > 0 && h.value < 100)
                during << h.value;
        }
        QVERIFY2(!during.isEmpty(), qPrintable(dump()));

        // Delete the selected screenshots: what went where is said.
        events_.clear();
        // Looked up from the same snapshot as the export buttons.
        const Node selectAll = find(controls, QStringLiteral("Select all"));
        const Node remove = find(controls, QStringLiteral("Delete the selected screenshots"));
        QVERIFY(!selectAll.path.isEmpty() && !remove.path.isEmpty());
        QVERIFY(doAction(selectAll, QStringLiteral("Press")));
        // Waits until bit 8 of the delete button's state is set after selecting all, before
        // pressing it.
        QTRY_VERIFY_WITH_TIMEOUT(states(remove).testBit(8), kTimeoutMs);
        QVERIFY(doAction(remove, QStringLiteral("Press")));
        QTRY_VERIFY2_WITH_TIMEOUT(announcements().size() >= 1, qPrintable(dump()), kTimeoutMs);
        QCOMPARE(announcements(), QStringList{QStringLiteral("30 screenshots moved to the trash")});
        // Every source bitmap must be gone from the game directory.
        QCOMPARE(QDir(hl_ + QStringLiteral("/valve")).entryList({QStringLiteral("*.bmp")}, QDir::Files).size(), 0);
    }

private:
    // Stdout stays a pipe for readLine, and stderr goes to a log in the temporary directory named
    // after the program's file name.
    std::unique_ptr<QProcess> start(const QString& program, const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        // An empty env_ means initTestCase has not built it yet, so the system environment is
        // used.
        p->setProcessEnvironment(env_.isEmpty() ? QProcessEnvironment::systemEnvironment() : env_);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->setStandardErrorFile(dir_.filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
        p->start(program, args);
        return p;
    }

    // Polls in 100 ms steps until a whole line is buffered, the deadline passes or the process has
    // exited; it returns an empty string if no line came, which the callers check.
    static QString readLine(QProcess& p)
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!p.canReadLine() && !deadline.hasExpired() && p.state() != QProcess::NotRunning)
            p.waitForReadyRead(100);
        return QString::fromLocal8Bit(p.readLine()).trimmed();
    }

    // Builds a fake home and game library in the temporary directory, fills it with bitmaps, then
    // starts the program and waits until its main window can be found over AT-SPI.
    void startProgram(int screenshots)
    {
        const QString home = dir_.filePath(QStringLiteral("home"));
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        const QString library = dir_.filePath(QStringLiteral("library"));
        const QString app = dir_.filePath(QStringLiteral("app"));
        hl_ = library + QStringLiteral("/steamapps/common/Half-Life");
        out_ = dir_.filePath(QStringLiteral("out"));
        for (const QString& d : {home + QStringLiteral("/.local/share/Steam/steamapps"), runtime, app, out_,
                                 hl_ + QStringLiteral("/valve")})
            QVERIFY(QDir().mkpath(d));
        // The runtime directory is made owner-only, as the XDG base directory rules require of
        // XDG_RUNTIME_DIR.
        QFile(runtime).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        // The library folder list under the fake home names one library, the one created here, so
        // the program can find the game directory inside it.
        QVERIFY(write(home + QStringLiteral("/.local/share/Steam/steamapps/libraryfolders.vdf"),
                      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + QFile::encodeName(library)
                          + "\"\n\t}\n}\n"));
        QVERIFY(write(hl_ + QStringLiteral("/hl_linux"), "#!/bin/sh\n"));
        // The stub game executable is made readable and executable by its owner.
        QFile(hl_ + QStringLiteral("/hl_linux")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(write(hl_ + QStringLiteral("/valve/liblist.gam"), "game \"Half-Life\"\n"));
        // Noise takes the encoder long enough for the batch to run a while.
        QImage noise(640, 480, QImage::Format_RGB32);
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < screenshots; ++i) {
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    line[x] = 0xff000000u | (random->generate() & 0xffffffu);
            }
            // Files are named shot0.bmp to shot29.bmp when there are thirty screenshots.
            QVERIFY(noise.save(hl_ + QStringLiteral("/valve/shot%1.bmp").arg(i), "BMP"));
        }
        // VISTREL_BIN is a path supplied at build time; the copy runs from its own directory next
        // to its configuration file.
        QVERIFY(QFile::copy(QStringLiteral(VISTREL_BIN), app + QStringLiteral("/Vistrel")));
        // The configuration holds the output directory, then CRLF, then the game directory.
        QVERIFY(write(app + QStringLiteral("/Vistrel.ini"), QFile::encodeName(out_) + "\r\n" + QFile::encodeName(hl_)));

        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Makes Qt turn its AT-SPI bridge on, whatever the accessibility bus says about being
        // enabled.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // A fixed locale for the run, so the host's locale settings do not reach the program.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        program_ = std::make_unique<QProcess>();
        program_->setProcessEnvironment(env);
        program_->setWorkingDirectory(app);
        // Stdout and stderr share one log; stderr is opened in append mode so it does not truncate
        // what stdout writes there.
        program_->setStandardOutputFile(dir_.filePath(QStringLiteral("vistrel.log")));
        program_->setStandardErrorFile(dir_.filePath(QStringLiteral("vistrel.log")), QIODevice::Append);
        program_->start(app + QStringLiteral("/Vistrel"), {});
        QVERIFY(program_->waitForStarted(kTimeoutMs));

        // The program's connection to the accessibility bus is its process's.
        QTRY_VERIFY_WITH_TIMEOUT(!(app_ = programBus()).isEmpty(), kTimeoutMs);
        // The window must be showing and must contain the export commands before the test goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow().path.isEmpty(), kTimeoutMs);
    }

    // Finds the program's unique bus name (one starting with ':') by comparing the process ID of
    // each name's owner with the program's; it returns an empty string until the program has
    // connected.
    QString programBus() const
    {
        const QStringList names = a11y_->interface()->registeredServiceNames().value();
        for (const QString& name : names) {
            if (!name.startsWith(QLatin1Char(':')))
                continue;
            if (a11y_->interface()->servicePid(name).value() == static_cast<uint>(program_->processId()))
                return name;
        }
        return {};
    }

    // Blocking call on the accessibility bus to the object n names; on an error or timeout the
    // reply is an error message with no usable arguments.
    QDBusMessage call(const Node& n, const QString& interface, const QString& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(n.bus, n.path, interface, method);
        m.setArguments(args);
        return a11y_->call(m, QDBus::Block, kCallMs);
    }

    // Properties.Get wraps the value in a QDBusVariant; a failed call yields an invalid QVariant.
    QVariant property(const Node& n, const QString& interface, const QString& name)
    {
        const QDBusMessage reply = call(n, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QString name(const Node& n) { return property(n, kAccessible, QStringLiteral("Name")).toString(); }
    QString roleName(const Node& n)
    {
        return call(n, kAccessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
    }
    // The double value is rounded to the nearest integer, for example 42.6 becomes 43; -1, the
    // same as Heard's default, means no value could be read.
    int currentValue(const QString& path)
    {
        const QVariant v = property({app_, path, {}, {}}, QStringLiteral("org.a11y.atspi.Value"),
                                    QStringLiteral("CurrentValue"));
        return v.isValid() ? qRound(v.toDouble()) : -1;
    }
    // GetState returns the state set as 32-bit words, and word w bit b becomes bit w*32+b; for
    // example, kStateIsDefault 39 is word 1 bit 7, and kStateFocused 12 is word 0 bit 12.
    QBitArray states(const Node& n)
    {
        QBitArray bits(64);
        const QDBusMessage reply = call(n, kAccessible, QStringLiteral("GetState"));
        QList<uint> words;
        reply.arguments().value(0).value<QDBusArgument>() >> words;
        // Only the first two words are read, which fills all 64 bits.
        for (int w = 0; w < words.size() && w < 2; ++w) {
            for (int b = 0; b < 32; ++b)
                bits.setBit(w * 32 + b, (words[w] >> b) & 1u);
        }
        return bits;
    }

    // GetChildren returns an array of (bus name, object path) pairs; each child costs two more
    // calls for its name and role, and a failed call gives an empty list.
    std::vector<Node> children(const Node& n)
    {
        std::vector<Node> result;
        const QDBusMessage reply = call(n, kAccessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return result;
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            Node child;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> child.bus >> path;
            arg.endStructure();
            child.path = path.path();
            child.name = name(child);
            child.role = roleName(child);
            result.push_back(child);
        }
        arg.endArray();
        return result;
    }

    // Depth-first, each child before its own subtree, at most depth levels below n; a depth of 0
    // returns nothing.
    std::vector<Node> descendants(const Node& n, int depth = 8)
    {
        std::vector<Node> result;
        if (depth == 0)
            return result;
        for (const Node& child : children(n)) {
            result.push_back(child);
            const std::vector<Node> below = descendants(child, depth - 1);
            result.insert(result.end(), below.begin(), below.end());
        }
        return result;
    }

    // Fixed path of an application's root accessible on its own connection.
    Node root() const { return {app_, QStringLiteral("/org/a11y/atspi/accessible/root"), {}, {}}; }

    // The top-level window on screen that holds the export commands.
    Node mainWindow()
    {
        // Before app_ is known there is nothing to ask, so an empty Node comes back and callers
        // waiting on it keep polling.
        if (app_.isEmpty())
            return {};
        // Returns the first showing top-level child whose subtree has a control named "Export all
        // screenshots".
        for (const Node& top : children(root())) {
            if (!states(top).testBit(25)) // showing
                continue;
            if (!find(descendants(top), QStringLiteral("Export all screenshots")).path.isEmpty())
                return top;
        }
        return {};
    }


    // Returns the first match or an empty Node, whose empty path the callers test.
    static Node find(const std::vector<Node>& nodes, const QString& name)
    {
        for (const Node& n : nodes) {
            if (n.name == name)
                return n;
        }
        return {};
    }
    static Node findRole(const std::vector<Node>& nodes, const QString& role)
    {
        for (const Node& n : nodes) {
            if (n.role == role)
                return n;
        }
        return {};
    }

    // A failed call has no first argument, so it reads as false.
    bool grabFocus(const Node& n)
    {
        return call(n, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"))
            .arguments()
            .value(0)
            .toBool();
    }

    // Finds the index of the first action with the given name in GetActions' list of (name,
    // description, key binding), then calls DoAction with that index; it returns false if no
    // action has that name.
    bool doAction(const Node& n, const QString& action)
    {
        const QDBusMessage reply = call(n, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
        const QDBusArgument arg = reply.arguments().value(0).value<QDBusArgument>();
        int index = -1;
        int i = 0;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString actionName, description, keys;
            arg.beginStructure();
            arg >> actionName >> description >> keys;
            arg.endStructure();
            if (actionName == action && index < 0)
                index = i;
            ++i;
        }
        arg.endArray();
        if (index < 0)
            return false;
        // The index is sent as a D-Bus int32, and the reply's boolean says whether the action was
        // done.
        return call(n, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index})
            .arguments()
            .value(0)
            .toBool();
    }

    // What was announced: an announcement, or a notification that showed.
    QStringList announcements() const
    {
        // Only events recorded on becoming showing have a role, so the second branch counts
        // notifications that appeared, using their accessible name as the text.
        QStringList texts;
        for (const Heard& h : events_) {
            if (h.member == QLatin1String("Announcement"))
                texts << h.text;
            else if (h.role == QLatin1String("notification"))
                texts << h.name;
        }
        return texts;
    }

    // Lists every recorded event, one per line, for the failure messages of the waits.
    QString dump() const
    {
        QString s = QStringLiteral("heard:\n");
        for (const Heard& h : events_)
            s += QStringLiteral("  %1 %2 %3 %4 value=%5 text=%6 name=%7 role=%8\n")
                     .arg(h.member, h.kind)
                     .arg(h.detail1)
                     .arg(h.path)
                     .arg(h.value)
                     .arg(h.text, h.name, h.role);
        return s;
    }

    // Holds the logs, the fake home and the output, and is removed when the test object is
    // destroyed.
    QTemporaryDir dir_;
    // Empty until initTestCase fills it; start() and startProgram() build on it.
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> screen_;
    std::unique_ptr<QProcess> bridge_;
    std::unique_ptr<QProcess> program_;
    std::unique_ptr<QDBusConnection> session_;
    std::unique_ptr<QDBusConnection> a11y_;
    // The program's unique name on the accessibility bus; heard() drops every event until it is
    // set.
    QString app_;
    // The game directory inside the fake library, which holds the source bitmaps.
    QString hl_;
    // Directory the export writes its JPEG files into.
    QString out_;
    // Every event recorded by heard(), in the order received; the test clears it before each step
    // it checks.
    std::vector<Heard> events_;
};

// Runs every test slot of one AtspiTest and returns QTest's result, which is nonzero when any test
// failed.
int runAtspiTest(int argc, char** argv)
{
    AtspiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AtspiTest.moc"
