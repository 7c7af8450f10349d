/*
 * Scales a photo to a given frame, cutting it or adding bars. frameScale() picks one factor for
 * both directions, and frame() derives from it either the part of the photo to sample or the size
 * of the picture inside the bars.
 */
#include "framing.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

namespace pack {

namespace {

// Resizes the part [s0, s1) x [t0, t1) of `src` (fractions of its size)
// into a picture of w x h.
LinearImage resizeRegion(const LinearImage& src, int w, int h, float s0, float t0, float s1, float t1) {
    LinearImage out(w, h);
    // The strides of 0 tell stb that the rows lie without gaps.
    stbir_resize_region(src.y.data(), src.width, src.height, 0, out.y.data(), w, h, 0, STBIR_TYPE_FLOAT, 1,
                        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL,
                        STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_LINEAR, nullptr, s0, t0, s1, t1);
    return out;
}

}  // namespace

// For 4000 x 2000 on 320 x 240 the ratios are 0.08 and 0.12: fit takes 0.08, fill 0.12.
double frameScale(const LinearImage& photo, int width, int height, Framing framing) {
    const double sx = static_cast<double>(width) / photo.width, sy = static_cast<double>(height) / photo.height;
    return framing == Framing::Fill ? std::max(sx, sy) : std::min(sx, sy);
}

LinearImage frame(const LinearImage& photo, int width, int height, Framing framing) {
    const double scale = frameScale(photo, width, height, framing);
    if (framing == Framing::Fill) {
        // The part of the photo with the screen's shape, about its centre.
        const double u = width / scale / photo.width, v = height / scale / photo.height;
        // In that example u is 2/3 and v is 1, so the columns from 1/6 to 5/6 are kept.
        return resizeRegion(photo, width, height, static_cast<float>((1 - u) / 2), static_cast<float>((1 - v) / 2),
                            static_cast<float>((1 + u) / 2), static_cast<float>((1 + v) / 2));
    }
    // A very thin photo could round to 0 pixels, hence the lower bound; the upper one keeps the
    // copy below inside `out`.
    const int w = std::clamp(static_cast<int>(std::lround(photo.width * scale)), 1, width);
    const int h = std::clamp(static_cast<int>(std::lround(photo.height * scale)), 1, height);
    const LinearImage inner = resizeRegion(photo, w, h, 0, 0, 1, 1);
    LinearImage out(width, height, 0.0f);
    const int left = (width - w) / 2, top = (height - h) / 2;
    for (int y = 0; y < h; ++y) std::copy_n(&inner.y[static_cast<std::size_t>(y) * w], w, &out.at(left, top + y));
    return out;
}

}  // namespace pack
