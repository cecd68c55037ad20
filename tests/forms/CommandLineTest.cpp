// The program asked for its version or usage, as a real process: it answers
// on stdout and ends, with no window, no single-instance lock and no settings
// file. A copy sits in a folder of its own, where it would keep its settings,
// with the configuration and runtime folders beside it; on the offscreen
// platform a copy that started instead would create its settings file there.
#include "core/Version.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 15000;

// Every file and folder below `root`, relative to it.
QStringList contentsOf(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answersAndLeavesNoTrace_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        const QString version = QStringLiteral("Vistrel " VISTREL_VERSION "\n");
        const QString usage = QStringLiteral("usage: Vistrel [--tray | --help | --version]\n"
                                             "  --tray     start in the notification area with the automatic export\n"
                                             "             running at the interval used last\n"
                                             "To export from a terminal, see vistrel-export --help.\n");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
        QTest::newRow("the first one asked wins")
            << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << version;
        QTest::newRow("after Qt's own options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")}
            << usage;
    }
    void answersAndLeavesNoTrace()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);

        QTemporaryDir root;
        QDir dir(root.path());
        for (const char* sub : {"bin", "config", "home", "runtime"})
            QVERIFY(dir.mkdir(QString::fromLatin1(sub)));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString exe = dir.filePath(QStringLiteral("bin/Vistrel"));
        QVERIFY(QFile::copy(QStringLiteral(VISTREL_BIN), exe));
        const QStringList before = contentsOf(root.path());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.filePath(QStringLiteral("home")));
        process.start(exe, args);
        if (!process.waitForFinished(kTimeoutMs)) {
            process.kill();
            process.waitForFinished(kTimeoutMs);
            QFAIL("the program started instead of answering");
        }

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), out);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(contentsOf(root.path()), before);
    }
};

int runCommandLineTest(int argc, char** argv)
{
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommandLineTest.moc"
