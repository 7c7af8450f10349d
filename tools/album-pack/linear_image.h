// A gray picture in linear light: the luminance of each pixel, 0 black to
// 1 white, rows from the top.  Photos are resized and dithered in it, so
// that averaging pixels averages light as the eye does.
#pragma once

#include <cstdint>
#include <vector>

namespace pack {

struct LinearImage {
    int width = 0, height = 0;
    std::vector<float> y;  // luminance

    LinearImage() = default;
    LinearImage(int w, int h, float fill = 0.0f) : width(w), height(h), y(static_cast<std::size_t>(w) * h, fill) {}
    float& at(int x, int yy) { return y[static_cast<std::size_t>(yy) * width + x]; }
    float at(int x, int yy) const { return y[static_cast<std::size_t>(yy) * width + x]; }
};

// The sRGB transfer curve, both ways (IEC 61966-2-1).
float srgbToLinear(float v);
float linearToSrgb(float v);

// RGBA bytes (sRGB), rows from the top, to linear luminance with the
// Rec. 709 weights, transparent pixels laid on white.
LinearImage fromRgba(const std::uint8_t* rgba, int width, int height);

// Turns an upright image stored with EXIF orientation `orientation`.
LinearImage orient(const LinearImage& stored, int orientation);

}  // namespace pack
