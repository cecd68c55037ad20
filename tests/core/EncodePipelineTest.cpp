#include "core/EncodePipeline.h"

#include "core/BmpReader.h"
#include "core/JpegEncoder.h"
#include "core/RowSource.h"
#include "BmpSamples.h"
#include "BmpWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vistrel;
using vistrel::test::TempDir;

namespace {

std::string noiseBmp(int width, int height, std::uint32_t state)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    for (auto& b : bgr) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return vistrel::test::makeBmp24(width, height, bgr);
}

// What one thread makes of the file: the export's encoder fed from the reader.
std::vector<std::uint8_t> encodedAlone(const std::string& path)
{
    BmpReader reader;
    JpegEncoder encoder;
    return encoder.encode(reader.open(path));
}

const auto kNoWait = [] {};

} // namespace

// Every kind of screenshot, and a few large enough that the workers overlap,
// come back in the order asked for with the bytes one thread makes.
TEST(EncodePipeline, GivesOneThreadsBytesInOrderForEveryKindOfScreenshot)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (const auto& sample : vistrel::test::bmpSamples()) {
        paths.push_back((dir.path() / (sample.name + ".bmp")).string());
        vistrel::test::writeFile(paths.back(), sample.bytes);
    }
    for (std::uint32_t i = 0; i < 6; ++i) {
        paths.push_back((dir.path() / ("noise" + std::to_string(i) + ".bmp")).string());
        vistrel::test::writeFile(paths.back(), noiseBmp(300 + static_cast<int>(i), 200, i));
    }
    paths.push_back((dir.path() / "empty.bmp").string());
    vistrel::test::writeFile(paths.back(), "");

    std::vector<std::vector<std::uint8_t>> expected;
    for (const std::string& path : paths)
        expected.push_back(encodedAlone(path));

    for (int workers : {1, 2, 5}) {
        SCOPED_TRACE(workers);
        EncodePipeline pipeline(paths, workers);
        EXPECT_EQ(pipeline.workers(), workers);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const EncodePipeline::Encoded e = pipeline.take(i, kNoWait);
            ASSERT_TRUE(e.done) << paths[i];
            EXPECT_EQ(e.jpeg, expected[i]) << paths[i];
            EXPECT_EQ(e.shot, FileStamp::ofPath(paths[i]).value()) << paths[i];
        }
    }
}

// A screenshot a worker cannot read or encode comes back as not done, for the
// caller to do itself; the others are not held up by it. Without workers
// nothing is done ahead.
TEST(EncodePipeline, AFailureIsLeftToTheCallerAndTheRestGoOn)
{
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"good1.bmp", noiseBmp(40, 30, 1)},
        {"cut.bmp", noiseBmp(40, 30, 2).substr(0, 500)},
        {"text.bmp", "not a picture"},
        {"missing.bmp", ""},
        {"good2.bmp", noiseBmp(40, 30, 3)},
    };
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        paths.push_back((dir.path() / name).string());
        if (name != "missing.bmp")
            vistrel::test::writeFile(paths.back(), bytes);
    }
    for (int workers : {-1, 0, 1, 3}) {
        SCOPED_TRACE(workers);
        EncodePipeline pipeline(paths, workers);
        std::vector<bool> done;
        for (std::size_t i = 0; i < paths.size(); ++i)
            done.push_back(pipeline.take(i, kNoWait).done);
        if (workers <= 0)
            EXPECT_EQ(done, (std::vector<bool>{false, false, false, false, false}));
        else
            EXPECT_EQ(done, (std::vector<bool>{true, false, false, false, true}));
    }
}

// The workers run only a few screenshots ahead of the caller. Nothing is
// taken while they work; then every file is removed. Exactly the screenshots
// within reach were encoded, the rest find their file gone.
TEST(EncodePipeline, WorksOnlyAFewScreenshotsAhead)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 30; ++i) {
        paths.push_back((dir.path() / ("s" + std::to_string(i) + ".bmp")).string());
        vistrel::test::writeFile(paths.back(), noiseBmp(16, 16, static_cast<std::uint32_t>(i)));
    }
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        EncodePipeline pipeline(paths, workers);
        ASSERT_LT(pipeline.inFlight(), paths.size() / 2);
        // Small pictures: the reachable ones are done in far less than this.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const std::string& path : paths)
            fs::rename(path, path + ".away");
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(pipeline.take(i, kNoWait).done, i < pipeline.inFlight()) << i;
        for (const std::string& path : paths)
            fs::rename(path + ".away", path);
    }
}

// The caller's hook runs on the caller's thread while it waits for a picture
// still being encoded, so that a window can stay alive meanwhile.
TEST(EncodePipeline, CallsTheWaitingHookOnTheCallersThreadWhileItWaits)
{
    TempDir dir;
    const std::string big = (dir.path() / "big.bmp").string();
    // Large enough that encoding it takes several intervals, even on a fast machine.
    vistrel::test::writeFile(big, noiseBmp(4000, 2500, 7));
    EncodePipeline pipeline({big}, 1);
    int calls = 0;
    bool otherThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    auto last = std::chrono::steady_clock::now();
    const auto start = last;
    std::chrono::steady_clock::duration longestGap{};
    const EncodePipeline::Encoded e = pipeline.take(0, [&] {
        ++calls;
        otherThread = otherThread || std::this_thread::get_id() != caller;
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, now - last);
        last = now;
    });
    const auto end = std::chrono::steady_clock::now();
    longestGap = std::max(longestGap, end - last);
    EXPECT_TRUE(e.done);
    EXPECT_FALSE(otherThread);
    if (end - start > std::chrono::milliseconds(150)) {
        EXPECT_GE(calls, 2);
    }
    // The promise is 50 ms; a busy machine may delay a thread a little more.
    EXPECT_LT(longestGap, std::chrono::milliseconds(150))
        << std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count() << " ms";
}

// Given up half way (the batch stopped), the pipeline ends without reading
// or encoding the screenshots it never reached: the files opened, seen by
// inotify, are at most those within reach of the ones taken.
TEST(EncodePipeline, EndsCleanlyWhenTheCallerStopsEarly)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back((dir.path() / ("s" + std::to_string(i) + ".bmp")).string());
        vistrel::test::writeFile(paths.back(), noiseBmp(200, 150, static_cast<std::uint32_t>(i)));
    }
    for (int taken : {0, 1, 7}) {
        SCOPED_TRACE(taken);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.str().c_str(), IN_OPEN), 0);
        std::size_t inFlight = 0;
        {
            EncodePipeline pipeline(paths, 3);
            inFlight = pipeline.inFlight();
            for (int i = 0; i < taken; ++i)
                EXPECT_TRUE(pipeline.take(static_cast<std::size_t>(i), kNoWait).done);
        }
        std::set<std::string> opened;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0)
                    opened.insert(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        EXPECT_LE(opened.size(), static_cast<std::size_t>(taken) + inFlight);
        for (const std::string& name : opened) {
            const int number = std::stoi(name.substr(1));
            EXPECT_LT(static_cast<std::size_t>(number), static_cast<std::size_t>(taken) + inFlight) << name;
        }
    }
}
