// The rows of a picture already in memory, as a RowSource.
#pragma once

#include "core/Picture.h"
#include "core/RowSource.h"

#include <algorithm>

namespace vistrel {

class PictureRows : public RowSource {
public:
    // Holds a reference: the picture must outlive this source and keep its size while rows are
    // handed out.
    explicit PictureRows(const Picture& picture) : picture_(picture) {}

    int width() const override { return picture_.width(); }
    int height() const override { return picture_.height(); }

    int nextRows(const std::uint8_t** rows, int max) override
    {
        if (picture_.isEmpty())
            return 0;
        // With height 100, next_ 96 and max 32 this gives 4; once all rows are out, or when max is
        // negative, it gives 0.
        const int n = std::max(0, std::min(max, picture_.height() - next_));
        for (int i = 0; i < n; ++i)
            rows[i] = picture_.row(next_ + i);
        next_ += n;
        return n;
    }

private:
    const Picture& picture_;
    int next_ = 0;
};

} // namespace vistrel
