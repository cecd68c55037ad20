#include "core/Picture.h"

namespace vistrel {

void Picture::resize(int width, int height)
{
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    const std::size_t bytes = stride() * static_cast<std::size_t>(height_);
    if (pixels_.size() < bytes)
        pixels_.resize(bytes);
}

} // namespace vistrel
