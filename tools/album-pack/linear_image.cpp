// Linear light: the sRGB curve, RGBA pixels to luminance, orientation;
// apart from the decoders (image_loader.cpp), so that the web page's
// converter (web/wasm) builds it alone.
#include "linear_image.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pack {

namespace {

// sRGB bytes to linear light, once.
const std::array<float, 256>& byteToLinear() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = srgbToLinear(static_cast<float>(i) / 255.0f);
        return t;
    }();
    return table;
}

}  // namespace

LinearImage fromRgba(const std::uint8_t* rgba, int width, int height) {
    const auto& lin = byteToLinear();
    LinearImage out(width, height);
    for (std::size_t i = 0; i < out.y.size(); ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        const float lum = 0.2126f * lin[p[0]] + 0.7152f * lin[p[1]] + 0.0722f * lin[p[2]];
        const float alpha = static_cast<float>(p[3]) / 255.0f;
        out.y[i] = alpha * lum + (1.0f - alpha);
    }
    return out;
}

float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linearToSrgb(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

LinearImage orient(const LinearImage& s, int orientation) {
    const bool swap = orientation >= 5;
    LinearImage out(swap ? s.height : s.width, swap ? s.width : s.height);
    const int W = s.width, H = s.height;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = W - 1 - x; break;                  // mirrored
                case 3: sx = W - 1 - x, sy = H - 1 - y; break;  // upside down
                case 4: sy = H - 1 - y; break;                  // mirrored upside down
                case 5: sx = y, sy = x; break;                  // transposed
                case 6: sx = y, sy = H - 1 - x; break;          // turn a quarter clockwise
                case 7: sx = W - 1 - y, sy = H - 1 - x; break;  // transversed
                case 8: sx = W - 1 - y, sy = x; break;          // turn a quarter anticlockwise
                default: break;
            }
            out.at(x, y) = s.at(sx, sy);
        }
    return out;
}

}  // namespace pack
