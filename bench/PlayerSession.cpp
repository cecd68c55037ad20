// A player's session against the unattended export, measured end to end and
// by hand (it takes minutes, so no test runs it):
//
//   vistrel_player_session [PATH_TO_VISTREL_EXPORT]
//
// While `vistrel-export --delete --every 1` runs, a stand-in for the game
// writes a 640x480 screenshot every 3.7 s for 150 s, each over 3.2 s in
// pieces, header first, as a game flushing its buffer in parts would. When
// the game stops, it counts the screenshots that are JPEG files already; a
// minute later it checks that every screenshot is exactly one
// JPEG file showing its own picture, that no BMP is left and that the
// exporter said nothing on stderr.
#include "BmpWriter.h"
#include "core/JpegDecoder.h"
#include "core/Picture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// A screenshot starts every 3.7 s, and the last write ends at 3.2 s, leaving 0.5 s between
// screenshots. Within 150 s this gives k from 0 to 40 (40*3.7 = 148 s), so 41 screenshots.
constexpr auto kEvery = std::chrono::milliseconds(3700);
constexpr auto kWriting = std::chrono::milliseconds(3200);
constexpr auto kSession = std::chrono::seconds(150);
constexpr auto kAfter = std::chrono::seconds(60);
constexpr int kPieces = 8;

// Screenshot k's own picture, far from every other one's.
std::uint8_t channel(int k, int x, int y, int c)
{
    // Each base is below 200 and the ramp adds at most (639+479)*55/1120 = 54, so values stay
    // within 0..253. Consecutive k differ by 67 in channel 0.
    const int base[3] = {(k * 67) % 200, (k * 131 + 80) % 200, (k * 29 + 160) % 200};
    return static_cast<std::uint8_t>(base[c] + (c == 0 ? x : c == 1 ? y : x + y) * 55 / (kWidth + kHeight));
}

std::string screenshot(int k)
{
    std::vector<std::uint8_t> bgr;
    bgr.reserve(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                bgr.push_back(channel(k, x, y, c));
    return vistrel::test::makeBmp24(kWidth, kHeight, bgr);
}

std::string name(int k)
{
    char text[32];
    // Four zero-padded digits, so jpegsByShot can read the number back at offset 9.
    std::snprintf(text, sizeof text, "crossfire%04d", k);
    return text;
}

// Mean difference per channel between a decoded JPEG and screenshot k.
double distance(const vistrel::Picture& p, int k)
{
    // A wrong size returns a huge distance, which fails both tests in main.
    if (p.width() != kWidth || p.height() != kHeight)
        return 1e9;
    double sum = 0;
    // Samples every 7th row and every 5th column: 69 rows times 128 columns times 3 channels,
    // which is the divisor below.
    for (int y = 0; y < kHeight; y += 7) {
        const std::uint8_t* row = p.row(y);
        for (int x = 0; x < kWidth; x += 5)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(row[3 * x + c]) - int(channel(k, x, y, c)));
    }
    return sum / ((kHeight / 7 + 1) * (kWidth / 5) * 3);
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<int, std::vector<fs::path>> jpegsByShot(const fs::path& out)
{
    std::map<int, std::vector<fs::path>> found;
    for (const auto& e : fs::directory_iterator(out)) {
        const std::string file = e.path().filename().string();
        // "crossfire" is 9 characters; requiring more than 13 guarantees that the four digits
        // exist. Several files for one shot collect in the same vector.
        if (file.rfind("crossfire", 0) == 0 && file.size() > 13)
            found[std::atoi(file.substr(9, 4).c_str())].push_back(e.path());
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string exporter = argc > 1 ? argv[1] : VISTREL_EXPORT_BIN;
    char tmpl[] = "/tmp/vistrel-session-XXXXXX";
    // mkdtemp fills in the XXXXXX inside tmpl, so tmpl then holds the new folder's path.
    if (::mkdtemp(tmpl) == nullptr)
        return 2;
    const fs::path dir = tmpl;
    const fs::path shots = dir / "hl", out = dir / "out";
    fs::create_directory(shots);
    fs::create_directory(out);

    const pid_t pid = ::fork();
    // The child sends the exporter's stdout and stderr to files in the session folder. If exec
    // fails, it exits with 127.
    if (pid == 0) {
        const int o = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execl(exporter.c_str(), exporter.c_str(), "--delete", "--every", "1", shots.c_str(), out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::printf("session in %s, exporter pid %d\n", dir.c_str(), int(pid));

    const Clock::time_point start = Clock::now();
    int written = 0;
    // Equivalent to k*kEvery < kSession.
    for (int k = 0; start + k * kEvery < start + kSession; ++k) {
        std::this_thread::sleep_until(start + k * kEvery);
        const std::string bytes = screenshot(k);
        const fs::path path = shots / (name(k) + ".bmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The 54 bytes are written at once, so the exporter can meet a file whose header is
        // complete but whose pixel data is still short.
        const std::size_t header = 54;
        (void)!::write(fd, bytes.data(), header);
        // Rounded up so that 8 pieces cover all the pixel data. The last piece is shortened by the
        // min below.
        const std::size_t piece = (bytes.size() - header + kPieces - 1) / kPieces;
        for (int i = 0; i < kPieces; ++i) {
            // Piece i is written at 3.2 s*(i+1)/8 after the screenshot began, so the last piece
            // lands at 3.2 s.
            std::this_thread::sleep_until(start + k * kEvery + kWriting * (i + 1) / kPieces);
            const std::size_t at = header + piece * i;
            if (at < bytes.size())
                (void)!::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
        }
        ::close(fd);
        ++written;
    }

    // Counts screenshots with at least one JPEG file. Extra copies are not counted here.
    const auto atStop = jpegsByShot(out);
    std::printf("game stopped after %d screenshots: %zu of them are JPEG files (%.0f %%)\n", written, atStop.size(),
                100.0 * double(atStop.size()) / written);
    std::fflush(stdout);

    // Gives the exporter kAfter to take the remaining screenshots, then stops it and reaps it
    // before inspecting the folders.
    std::this_thread::sleep_until(Clock::now() + kAfter);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);

    int problems = 0;
    const auto later = jpegsByShot(out);
    for (int k = 0; k < written; ++k) {
        const auto it = later.find(k);
        // Both a missing JPEG file and more than one JPEG file count as a problem.
        if (it == later.end() || it->second.size() != 1) {
            std::printf("%s: %zu JPEG files\n", name(k).c_str(), it == later.end() ? 0 : it->second.size());
            ++problems;
            continue;
        }
        const std::string jpeg = readAll(it->second.front());
        vistrel::Picture p;
        try {
            vistrel::decodeJpeg(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), p);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", name(k).c_str(), e.what());
            ++problems;
            continue;
        }
        const double own = distance(p, k);
        const double next = distance(p, k + 1);
        // The picture must be within 4 per channel of its own screenshot, and at least four times
        // closer to it than to screenshot k+1. channel() is defined for any k, so the last
        // screenshot is compared too.
        if (own > 4 || own * 4 > next) {
            std::printf("%s: not its picture (off by %.1f, by %.1f from the next one)\n", name(k).c_str(), own, next);
            ++problems;
        }
    }
    const std::size_t left = std::distance(fs::directory_iterator(shots), fs::directory_iterator());
    const std::string said = readAll(dir / "stderr");
    std::printf("a minute later: %d of %d are exactly one right JPEG file, %zu BMP files left, "
                "%zu bytes on stderr\n",
                written - problems, written, left, said.size());
    if (!said.empty())
        std::printf("stderr:\n%s", said.c_str());
    // The session folder is removed only on success, so a failing run leaves its files for
    // inspection.
    const bool ok = problems == 0 && left == 0 && said.empty();
    if (ok)
        fs::remove_all(dir);
    return ok ? 0 : 1;
}
