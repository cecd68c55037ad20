// Rows of a picture handed out a few at a time, top row first, so that a
// screenshot can go from its file into the JPEG encoder without ever being
// held whole in memory.
#pragma once

#include <cstdint>

namespace vistrel {

class RowSource {
public:
    virtual ~RowSource() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    // Points rows[0..n) at the next n rows, 1 <= n <= max while rows remain,
    // and returns n; 0 once every row has been handed out, and at once for a
    // picture without pixels (width or height 0). Each row holds
    // width() pixels as blue, green, red and stays valid until the next call.
    // A source that cannot deliver a row throws.
    virtual int nextRows(const std::uint8_t** rows, int max) = 0;
};

} // namespace vistrel
