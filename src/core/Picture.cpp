#include "core/Picture.h"

namespace vistrel {

void Picture::resize(int width, int height)
{
    const int w = width < 0 ? 0 : width;
    const int h = height < 0 ? 0 : height;
    // Grow first: when the allocation fails the picture keeps its old size,
    // never a size its buffer does not have.
    const std::size_t bytes = static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h);
    if (pixels_.size() < bytes)
        pixels_.resize(bytes);
    width_ = w;
    height_ = h;
}

} // namespace vistrel
