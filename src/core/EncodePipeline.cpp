#include "core/EncodePipeline.h"

#include "core/BackgroundPriority.h"
#include "core/BmpReader.h"
#include "core/JpegEncoder.h"
#include "core/RowSource.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace vistrel {

int EncodeWorkers = kOneWorkerPerCore;

int usableCores()
{
#ifdef CPU_COUNT
    // Not the machine's cores: a process pinned to one core (taskset,
    // a container's quota) gains nothing from more threads than it may use.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

int exportWorkers()
{
    if (EncodeWorkers != kOneWorkerPerCore)
        return std::max(EncodeWorkers, 0);
    // Every thread reserves address space of its own, a stack and a malloc
    // arena of up to 64 MB, so under an address-space limit (ulimit -v)
    // workers could make allocations fail that one thread would not make,
    // or succeed in space the batch's own thread could never use.
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return 0;
    return usableCores();
}

namespace {


constexpr auto kWaitingHookInterval = std::chrono::milliseconds(40);

} // namespace

EncodePipeline::EncodePipeline(std::vector<std::string> paths, int workers)
    : paths_(std::move(paths))
    , background_(BackgroundPriority::active())
{
    if (workers <= 0 || paths_.empty())
        return;
    const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(workers), paths_.size());
    inFlight_ = wanted + kWaitingResults;
    slots_.resize(inFlight_);
    threads_.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (...) {
            // Out of threads, or of memory for a stack or the thread's own
            // state: fewer workers, or none, and the caller does the rest
            // itself. (Letting it escape would destroy running threads.)
            break;
        }
    }
}

EncodePipeline::~EncodePipeline()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

EncodePipeline::Encoded EncodePipeline::take(std::size_t index, const std::function<void()>& waiting)
{
    std::unique_lock lock(mutex_);
    if (threads_.empty() || index != consumed_ || index >= paths_.size())
        return {};
    Slot& slot = slots_[index % inFlight_];
    while (!slot.ready) {
        if (changed_.wait_for(lock, kWaitingHookInterval, [&] { return slot.ready; }))
            break;
        if (waiting) {
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    Encoded result = std::move(slot.result);
    slot = Slot{};
    ++consumed_;
    lock.unlock();
    // A worker may take up the next screenshot now.
    changed_.notify_all();
    return result;
}

void EncodePipeline::work()
{
    if (background_)
        BackgroundPriority::lowerForGood();
#ifdef __linux__
    // Named once its priority is set, for top -H and for whoever checks it.
    (void)::pthread_setname_np(::pthread_self(), "vistrel-encode");
#endif

    // Made here rather than before the threads start, so that the reader's
    // and encoder's memory is this thread's; one that cannot be made leaves
    // this worker's screenshots to the caller.
    std::optional<BmpReader> reader;
    std::optional<JpegEncoder> encoder;
    try {
        reader.emplace();
        encoder.emplace();
    } catch (...) {
        encoder.reset();
    }

    for (;;) {
        std::size_t job = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return stopping_ || nextJob_ >= paths_.size() || nextJob_ < consumed_ + inFlight_;
            });
            if (stopping_ || nextJob_ >= paths_.size())
                return;
            job = nextJob_++;
        }

        Encoded result;
        if (encoder) {
            try {
                RowSource& rows = reader->open(paths_[job]);
                result.shot = reader->opened();
                const std::vector<std::uint8_t>& bytes = encoder->encode(rows);
                result.jpeg.assign(bytes.begin(), bytes.end());
                result.content = reader->content();
                result.done = true;
            } catch (...) {
                result = Encoded{};
            }
            reader->close();
        }

        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[job % inFlight_];
            slot.result = std::move(result);
            slot.ready = true;
        }
        changed_.notify_all();
    }
}

} // namespace vistrel
