// The export of the main window for a terminal, cron or a systemd timer: the
// same list, export and deletion routines, with the results as lines on
// stdout and the failures on stderr.
#include "core/BackgroundPriority.h"
#include "core/DateLocale.h"
#include "core/Errors.h"
#include "core/Export.h"
#include "core/ExportMessage.h"
#include "core/ExportReportMemory.h"
#include "core/FileList.h"
#include "core/ProgramInfo.h"
#include "core/ScreenshotWatcher.h"
#include "core/TimeSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// These are the exit statuses the help text promises: 0 when everything was exported, 1 for a
// skipped screenshot or a failed export, and 2 for wrong arguments.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: vistrel-export [--delete] [--every MINUTES | --watch] [--background] [--no-game-folders]\n"
    "                      SCREENSHOT_DIR OUTPUT_DIR\n";

// Printed after kUsage for --help, so the synopsis comes first; kUsage alone follows every usage
// error.
constexpr const char* kHelp =
    "\n"
    "Converts every BMP screenshot in SCREENSHOT_DIR into a JPEG file in OUTPUT_DIR,\n"
    "named after the screenshot and the time it was taken, for example\n"
    "crossfire0003(7-March-2001_09-05-02).jpg; month names follow LC_TIME. A file\n"
    "of that name holding another picture is kept, and the new one is named\n"
    "\"...(2).jpg\" instead. The path of each JPEG file is printed once the file\n"
    "is safely on disk. A screenshot that cannot be read\n"
    "(cut short, not a BMP picture, ...) is skipped with a line on stderr saying\n"
    "why, and the others are exported all the same.\n"
    "\n"
    "The screenshots of the game folders are taken too: the folders directly in\n"
    "SCREENSHOT_DIR that hold a liblist.gam, such as valve and cstrike in a Steam\n"
    "installation of Half-Life, where the game writes its screenshots. A game\n"
    "folder that cannot be read is left out.\n"
    "\n"
    "  --delete           delete the exported screenshots; skipped and\n"
    "                     write-protected ones are kept, and so is one that\n"
    "                     changed after its export (the game may still be\n"
    "                     writing it); when the output side fails (folder\n"
    "                     missing or read-only, disk full) nothing is deleted\n"
    "  --every MINUTES    export again every 1 to 60 minutes until interrupted;\n"
    "                     Ctrl+C or SIGTERM end it between two exports, and a\n"
    "                     failed export is reported and tried again the next time.\n"
    "                     A screenshot found cut short is taken to be still\n"
    "                     written and only reported when it is the same at the\n"
    "                     next export; any other skipped screenshot is reported\n"
    "                     once\n"
    "  --watch            export at once, then each screenshot as soon as the game\n"
    "                     has finished writing it, until interrupted as with\n"
    "                     --every; where the folders cannot be watched (inotify\n"
    "                     limits, a network file system) it says so and checks\n"
    "                     every minute\n"
    "  --background       run at idle CPU and I/O priority, so that a game keeps\n"
    "                     its frames; --every and --watch always do\n"
    "  --no-game-folders  take only the screenshots of SCREENSHOT_DIR itself\n"
    "  -h, --help         show this text\n"
    "  --version          show the name and version\n"
    "  --                 end of the options: the directories follow\n"
    "\n"
    "A screenshot gone before its turn (deleted by hand or by another export) is\n"
    "no error and is not reported.\n"
    "\n"
    "Exit status: 0 when every screenshot was exported or gone (with --every or\n"
    "--watch: in the last export), 1 when one was skipped or an export failed, 2\n"
    "for wrong arguments.\n";

// watch and a non-zero everyMinutes exclude each other, which parseArguments checks once all
// arguments are read.
struct Options {
    bool deleteExported = false;
    bool gameFolders = true;
    int everyMinutes = 0; // 0: once
    bool watch = false;
    bool background = false;
    std::string screenshotDirectory;
    std::string outputDirectory;
};

// A file name may hold any byte but "/" and NUL: a newline in one must not
// pass for the end of a line, nor a control character reach the terminal.
std::string printable(std::string_view text)
{
    // Bytes from 0x80 up pass through, so UTF-8 names stay readable. The backslash is escaped too,
    // so an escape is never ambiguous: "a\nb" becomes a\x0ab, and a real backslash becomes \x5c.
    // The 8-byte buffer holds the 4 characters and the NUL.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Every line on stderr starts with the program's name.
void complain(std::string_view text)
{
    std::fprintf(stderr, "vistrel-export: %s\n", printable(text).c_str());
}

int usageError(const std::string& problem)
{
    // The problem is printed first, then the synopsis, and the caller returns the status as its
    // own exit status.
    std::fprintf(stderr, "vistrel-export: %s\n%s", printable(problem).c_str(), kUsage);
    return kExitUsage;
}

bool parseMinutes(std::string_view text, int& minutes)
{
    // At most two digits and nothing else, so std::stoi cannot overflow or accept a sign or
    // spaces. "05" gives 5, while "0", "00" and "61" fail the range check.
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    minutes = std::stoi(std::string(text));
    return minutes >= 1 && minutes <= 60;
}

// Returns -1 when the program should run, else the exit status.
int parseArguments(int argc, char** argv, Options& options)
{
    // Arguments are handled in order, so --help returns 0 only when no error was met before it.
    // "-" alone and every argument after "--" count as directories.
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (arg == "--delete") {
            options.deleteExported = true;
        } else if (arg == "--no-game-folders") {
            options.gameFolders = false;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--background") {
            options.background = true;
        } else if (arg == "--every" || arg.starts_with("--every=")) {
            std::string_view value;
            if (arg == "--every") {
                if (i + 1 == argc)
                    return usageError("--every needs a number of minutes");
                value = argv[++i];
            } else {
                // "--every=" is 8 characters, so "--every=15" leaves "15".
                value = arg.substr(8);
            }
            if (!parseMinutes(value, options.everyMinutes))
                return usageError("--every takes a whole number of minutes from 1 to 60, not \"" +
                                  std::string(value) + "\"");
        } else {
            return usageError("unknown option " + std::string(arg));
        }
    }
    // This is checked after the loop, so the order of the two options does not matter.
    if (options.watch && options.everyMinutes != 0)
        return usageError("--every and --watch do not go together");
    if (positional.size() != 2)
        return usageError(positional.size() < 2 ? "SCREENSHOT_DIR and OUTPUT_DIR are needed"
                                                : "too many arguments");
    if (positional[0].empty() || positional[1].empty())
        return usageError("a directory must not be empty");
    options.screenshotDirectory = positional[0];
    options.outputDirectory = positional[1];
    return -1;
}

// The exported files on stdout, one per line as each is done, and a progress
// bar on stderr when a person is watching it.
class TerminalReport : public vistrel::ProgressSink, public vistrel::StatusSink {
public:
    explicit TerminalReport(bool showBar) : showBar_(showBar) {}

    void setProgressMaximum(int maximum) override
    {
        maximum_ = std::max(maximum, 0);
        progress_ = std::min(progress_, maximum_);
        draw();
    }
    void addProgress(int delta) override
    {
        // Clamping keeps progress within 0..maximum_ whatever deltas the export sends.
        progress_ = std::clamp(progress_ + delta, 0, maximum_);
        draw();
    }
    // The terminal report shows only paths and the bar, so status texts are dropped.
    void setStatusText(const std::string&) override {}
    void fileExported(const std::string&, const std::string& jpegPath) override
    {
        // The bar shares the terminal line when stdout and stderr both go there. It is erased
        // before the path is printed and redrawn after it, and stdout is flushed so that a pipe
        // gets each path at once.
        clearBar();
        std::printf("%s\n", printable(jpegPath).c_str());
        std::fflush(stdout);
        draw();
    }
    void clearBar()
    {
        if (drawn_) {
            // A carriage return goes back to the start of the line, and ESC [K erases to its end.
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            drawn_ = false;
        }
    }

private:
    void draw()
    {
        if (!showBar_)
            return;
        // With nothing to count there is no bar, and a bar drawn earlier is erased.
        if (maximum_ == 0) {
            clearBar();
            return;
        }
        constexpr int kWidth = 30;
        // 64-bit products keep large counts from overflowing. For example, 7 of 20 gives percent
        // 35 and filled 30*7/20 = 10, so 10 '#' and 20 spaces.
        const int percent = static_cast<int>(100LL * progress_ / maximum_);
        const int filled = static_cast<int>(static_cast<long long>(kWidth) * progress_ / maximum_);
        std::fprintf(stderr, "\r[%s%s] %3d%% %d/%d", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), percent, progress_,
                     maximum_);
        std::fflush(stderr);
        drawn_ = true;
    }

    bool showBar_;
    bool drawn_ = false;
    int maximum_ = 0;
    int progress_ = 0;
};

// One export: list the folder afresh, mark everything, convert, and delete
// what the export left marked. `repeated` is the memory of the runs of
// --every, which keeps a screenshot the game is writing from being reported.
int exportOnce(const Options& options, TerminalReport& report, vistrel::ExportReportMemory* repeated)
{
    // A new FileList on each call is what lists the folder afresh on every run of --every or
    // --watch.
    vistrel::FileList list(vistrel::FileList::kScreenshotMask);
    list.setGameFolders(options.gameFolders);
    // A folder that cannot be read ends only this export with status 1; a repeating run tries
    // again next time.
    try {
        list.setDirectory(options.screenshotDirectory);
        list.reread();
    } catch (const std::exception& e) {
        complain(e.what());
        return kExitFailed;
    }
    list.markAll(true);
    vistrel::ExportResult result;
    try {
        result = vistrel::ConvertSelected(list, options.outputDirectory, report, report,
                                          vistrel::DateLocale::fromEnvironment(), vistrel::systemTimeSource());
    } catch (const std::exception& e) {
        report.clearBar();
        complain(e.what());
        return kExitFailed;
    }
    // The bar is erased before the lines about skipped files, so they start on a clean line.
    report.clearBar();
    const std::vector<vistrel::SkippedScreenshot> toReport =
        repeated != nullptr ? repeated->reportRepeated(result) : result.skipped;
    for (const vistrel::SkippedScreenshot& skipped : toReport)
        complain("skipped " + vistrel::skipLine(skipped));
    // A stopped export returns before the deletion, so nothing is deleted when the output side
    // failed.
    if (result.stopped()) {
        // The files skipped were listed above.
        complain(vistrel::exportStoppedLine(result));
        return kExitFailed;
    }
    if (options.deleteExported) {
        try {
            vistrel::DeleteExportedScreenshots(list, result);
        } catch (const std::exception& e) {
            complain(e.what());
            return kExitFailed;
        }
    }
    // The status depends on all skipped files, including those the memory held back from the
    // report.
    return result.skipped.empty() ? kExitOk : kExitFailed;
}

// Waits until the next export is due. Returns false when SIGINT or SIGTERM
// came (also one that came during the export just done: it stayed pending).
bool waitForNextRun(const sigset_t& stopSignals, int minutes)
{
    // The due time is taken when the wait starts, so an interval is counted from the end of an
    // export, not from its start.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::time_t due = now.tv_sec + static_cast<std::time_t>(minutes) * 60;
    for (;;) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Only whole seconds are waited, and the loop checks the clock again after each wake.
        timespec left {due - now.tv_sec, 0};
        if (left.tv_sec <= 0)
            return true;
        // The stop signals are blocked, so one that came during the export is still pending and is
        // taken at once here. sigtimedwait returns the signal's number, which is positive.
        if (::sigtimedwait(&stopSignals, nullptr, &left) > 0)
            return false;
        // EAGAIN means the time ran out and EINTR an unrelated interruption; both loop back to
        // check the clock. Any other error ends the program instead of looping.
        if (errno != EAGAIN && errno != EINTR)
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // --version is answered before parseArguments, which has no branch for it and would reject it
    // as an unknown option.
    if (vistrel::findInfoRequest(argc, argv) == vistrel::InfoRequest::Version) {
        std::fputs(vistrel::versionText("vistrel-export").c_str(), stdout);
        return kExitOk;
    }
    Options options;
    // parseArguments returns -1 to run and an exit status otherwise.
    if (const int status = parseArguments(argc, argv, options); status >= 0)
        return status;

    // Nobody waits for an export that repeats or watches: the game beside
    // it comes first.
    if (options.background || options.everyMinutes != 0 || options.watch)
        vistrel::BackgroundPriority::lowerProcessForGood();

    // The bar is drawn only when stderr is a terminal, so the logs of cron or a systemd timer get
    // no control sequences.
    TerminalReport report(::isatty(STDERR_FILENO) == 1);
    if (options.everyMinutes == 0 && !options.watch)
        return exportOnce(options, report, nullptr);

    // Held back during an export and taken by the wait, so that a stop never
    // cuts an export short.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Once blocked, SIGINT and SIGTERM can no longer end the process by their default action. They
    // wait as pending until sigtimedwait in one of the waits takes them.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // This memory lives across all runs, so a screenshot still being written is reported only when
    // it is the same at the next export.
    vistrel::ExportReportMemory reports;
    // Watching before the first export, so that nothing written meanwhile is missed.
    std::optional<vistrel::ScreenshotWatcher> watcher;
    if (options.watch)
        watcher.emplace(options.screenshotDirectory, options.gameFolders, [&report](const std::string& problem) {
            report.clearBar();
            complain(problem);
        });
    for (;;) {
        const int status = exportOnce(options, report, &reports);
        // The program returns the status of the last export, as the help text says. The watcher
        // waits for new screenshots; without it the program waits the fixed interval.
        if (watcher ? !watcher->waitForScreenshots(stopSignals) : !waitForNextRun(stopSignals, options.everyMinutes))
            return status;
    }
}
