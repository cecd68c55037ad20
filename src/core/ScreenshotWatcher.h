// Waits for the game to finish a screenshot, for an export that runs as soon
// as there is something to export rather than on a timer.
//
// A screenshot counts once its file is closed after writing, or renamed into
// place: the game writes it in pieces, and an export in between would find
// it cut short. inotify tells both, for the screenshot folder and for every
// folder directly in it, since any of them may be or become a game folder
// (a mod unpacked later: the folder first, its liblist.gam after it).
//
// Where inotify cannot be used (its limits reached, no inotify at all) the
// watcher says so and checks every minute instead; on a network file system,
// where files written by other machines make no event, it checks every
// minute as well. While nothing happens it does not wake.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include <signal.h>

namespace vistrel {

class ScreenshotWatcher {
public:
    using Warning = std::function<void(const std::string&)>;

    static constexpr std::chrono::milliseconds kCheckInterval{60000};

    // Watches `directory` and, with gameFolders, the folders directly in it.
    // A problem that makes it check every `checkInterval` goes to `warn`,
    // once while it lasts.
    ScreenshotWatcher(std::string directory, bool gameFolders, Warning warn,
                      std::chrono::milliseconds checkInterval = kCheckInterval);
    ~ScreenshotWatcher();
    ScreenshotWatcher(const ScreenshotWatcher&) = delete;
    ScreenshotWatcher& operator=(const ScreenshotWatcher&) = delete;

    // Returns true once a screenshot may have come since the watcher was
    // made or since the last return, false as soon as one of `stopSignals`
    // comes. The caller keeps those signals blocked, so one that came
    // during an export ends the next wait at once.
    bool waitForScreenshots(const sigset_t& stopSignals);

private:
    // Watches the folders afresh: at the start, after the screenshot folder
    // itself went or moved, after lost events, and at each check while
    // events are not enough.
    void arm();
    void disarm();
    void watchSubfolder(const std::string& name);
    // Reads what has come; true when a screenshot may be there.
    bool readEvents();
    void problem(const std::string& text);

    const std::string directory_;
    const bool gameFolders_;
    const Warning warn_;
    const std::chrono::milliseconds checkInterval_;
    int inotify_ = -1;
    int top_ = -1;                              // the screenshot folder's watch
    std::map<int, std::string> subfolders_;     // watch -> name
    bool rearm_ = false;
    bool checking_ = false;  // events alone are not enough: check at intervals too
    std::string problem_;    // what made it so, this time
    std::string warned_;     // the last problem told
};

} // namespace vistrel
