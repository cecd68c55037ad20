// Screenshots read and encoded ahead, one per core, while the caller writes
// the ones before them. The workers only read screenshots and encode them
// into memory; they create, write and report nothing. Results come back
// strictly in the order asked for, so whatever a caller does with them
// happens in the order one thread would do it.
//
// At most a few screenshots are in flight at any moment (being encoded or
// encoded and waiting), so memory does not grow with the batch. A worker
// that fails gives no result but the failure: the caller then does that
// screenshot itself, the way it would without workers, so every failure
// happens at the caller's moment and in its order.
#pragma once

#include "core/ContentDigest.h"
#include "core/FileStamp.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vistrel {

// EncodeWorkers's default: one worker per core this process may run on.
inline constexpr int kOneWorkerPerCore = -1;

// How many screenshots an export encodes at once: kOneWorkerPerCore, or a
// count that tests and benchmarks set. 0 runs the export without workers,
// every screenshot read and encoded by the caller in its turn.
extern int EncodeWorkers;

// The cores this process may run on (its CPU affinity), at least 1.
int usableCores();

// The workers an export starts, 0 for none: EncodeWorkers when it is a
// count, else one per usable core; none under an address-space limit (see
// the source).
int exportWorkers();

class EncodePipeline {
public:
    struct Encoded {
        // False when the worker failed, or when there are no workers.
        bool done = false;
        // The screenshot as the worker found it when it opened the file.
        FileStamp shot;
        // What the worker read of it.
        ContentDigest content;
        // The complete JPEG stream; empty for a picture without pixels.
        std::vector<std::uint8_t> jpeg;
    };

    // Finished results that may wait for the caller, beside the one each
    // worker is encoding: enough that the workers go on while the caller
    // syncs a group of files, and only JPEG streams (about half a megabyte
    // each at 1920x1080), far less than one whole picture.
    static constexpr std::size_t kWaitingResults = 6;

    // Starts encoding `paths` in their order, with `workers` threads (fewer
    // when the system will not start more; none at all leaves every
    // screenshot to the caller). They run at idle priority when the calling
    // thread works in the background (BackgroundPriority).
    EncodePipeline(std::vector<std::string> paths, int workers);
    // Stops the workers; a screenshot they are in the middle of is finished
    // first and thrown away.
    ~EncodePipeline();
    EncodePipeline(const EncodePipeline&) = delete;
    EncodePipeline& operator=(const EncodePipeline&) = delete;

    // The result for paths[index]; each index once, in increasing order.
    // While it waits, calls `waiting` at least every 50 ms.
    Encoded take(std::size_t index, const std::function<void()>& waiting);

    int workers() const { return static_cast<int>(threads_.size()); }
    // Screenshots that may be in flight at once.
    std::size_t inFlight() const { return inFlight_; }

private:
    struct Slot {
        bool ready = false;
        Encoded result;
    };

    void work();

    const std::vector<std::string> paths_;
    const bool background_;
    std::size_t inFlight_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    std::size_t nextJob_ = 0;  // the next path a worker takes up
    std::size_t consumed_ = 0; // results taken so far
    bool stopping_ = false;
    std::vector<Slot> slots_; // result of path i in slot i % inFlight_
    std::vector<std::thread> threads_;
};

} // namespace vistrel
