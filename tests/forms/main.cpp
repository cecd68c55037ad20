// Runs one suite of the window tests:
//   vistrel_forms_tests toolkit|widgets|viewerwidgets|forms|mainwindow|viewers|instance
//                       [Qt Test options]
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

int runToolkitTest(int argc, char** argv);
int runFormsTest(int argc, char** argv);
int runInstanceTest(int argc, char** argv);
int runWidgetsTest(int argc, char** argv);
int runMainWindowTest(int argc, char** argv);
int runViewerWidgetsTest(int argc, char** argv);
int runViewersTest(int argc, char** argv);

int main(int argc, char** argv)
{
    // Lock files and sockets of the guard stay inside the test's own folder
    // (made 0700, as Qt expects of a runtime folder). Set before Qt starts,
    // which looks at it.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(vistrel);

    if (argc < 2) {
        std::fputs("usage: vistrel_forms_tests toolkit|widgets|viewerwidgets|forms|mainwindow|viewers|instance"
                   " [Qt Test options]\n",
                   stderr);
        return 2;
    }
    const char* suite = argv[1];
    std::vector<char*> args(argv, argv + argc);
    args.erase(args.begin() + 1);
    const int n = static_cast<int>(args.size());
    if (std::strcmp(suite, "toolkit") == 0)
        return runToolkitTest(n, args.data());
    if (std::strcmp(suite, "widgets") == 0)
        return runWidgetsTest(n, args.data());
    if (std::strcmp(suite, "forms") == 0)
        return runFormsTest(n, args.data());
    if (std::strcmp(suite, "mainwindow") == 0)
        return runMainWindowTest(n, args.data());
    if (std::strcmp(suite, "instance") == 0)
        return runInstanceTest(n, args.data());
    if (std::strcmp(suite, "viewerwidgets") == 0)
        return runViewerWidgetsTest(n, args.data());
    if (std::strcmp(suite, "viewers") == 0)
        return runViewersTest(n, args.data());
    std::fprintf(stderr, "unknown suite '%s'\n", suite);
    return 2;
}
