// A decoded screenshot: 24-bit pixels in the byte order of 24-bit BMP rows
// (blue, green, red), top row first, rows packed without padding. The JPEG
// encoder takes these rows as they are, so no per-pixel conversion happens
// between reading and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel {

class Picture {
public:
    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return static_cast<std::size_t>(width_) * 3; }

    const std::uint8_t* row(int y) const { return pixels_.data() + stride() * static_cast<std::size_t>(y); }
    std::uint8_t* row(int y) { return pixels_.data() + stride() * static_cast<std::size_t>(y); }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    // Sets the size and makes room for the pixels. The buffer only grows, so a
    // picture object reused across a batch allocates once for the largest
    // screenshot. The caller checks the size against its own cap first.
    void resize(int width, int height);
    void clear() { resize(0, 0); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace vistrel
