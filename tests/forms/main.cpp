// Runs one suite of the window tests:
//   vistrel_forms_tests SUITE [Qt Test options]
// CTest runs each suite as a test of its own (see the top-level CMakeLists.txt).
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

int runToolkitTest(int argc, char** argv);
int runWidgetsTest(int argc, char** argv);
int runViewerWidgetsTest(int argc, char** argv);
int runControlsTest(int argc, char** argv);
int runFormsTest(int argc, char** argv);
int runMainWindowTest(int argc, char** argv);
int runDialogsTest(int argc, char** argv);
int runAutoExportTest(int argc, char** argv);
int runViewersTest(int argc, char** argv);
int runInstanceTest(int argc, char** argv);
int runCommandLineTest(int argc, char** argv);
int runFaceProbe(int argc, char** argv);
int runAccessibilityTest(int argc, char** argv);
int runAtspiTest(int argc, char** argv);

namespace {

struct Suite {
    const char* name;
    int (*run)(int, char**);
};

const Suite kSuites[] = {
    {"toolkit", runToolkitTest},       {"widgets", runWidgetsTest},
    {"viewerwidgets", runViewerWidgetsTest}, {"controls", runControlsTest},
    {"forms", runFormsTest},           {"mainwindow", runMainWindowTest},
    {"dialogs", runDialogsTest},       {"autoexport", runAutoExportTest},
    {"viewers", runViewersTest},       {"instance", runInstanceTest},
    {"commandline", runCommandLineTest},
    {"accessibility", runAccessibilityTest},
    {"atspi", runAtspiTest},
    // Not a suite: what a scaled screen shows, for ViewerWidgetsTest.
    {"face", runFaceProbe},
};

} // namespace

int main(int argc, char** argv)
{
    // Lock files and sockets of the guard stay inside the test's own folder
    // (made 0700, as Qt expects of a runtime folder). Set before Qt starts,
    // which looks at it.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Screenshots the windows delete go into the trash of this folder, never
    // into the trash of whoever runs the tests.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(vistrel);

    if (argc >= 2) {
        std::vector<char*> args(argv, argv + argc);
        args.erase(args.begin() + 1);
        for (const Suite& suite : kSuites) {
            if (std::strcmp(argv[1], suite.name) == 0)
                return suite.run(static_cast<int>(args.size()), args.data());
        }
        std::fprintf(stderr, "unknown suite '%s'\n", argv[1]);
    }
    std::fputs("usage: vistrel_forms_tests SUITE [Qt Test options]; suites:", stderr);
    for (const Suite& suite : kSuites)
        std::fprintf(stderr, " %s", suite.name);
    std::fputs("\n", stderr);
    return 2;
}
