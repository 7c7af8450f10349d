// Brings a photo to the size of the screen or of a miniature, in linear
// light, with the Mitchell-Netravali filter (B = C = 1/3: sharp, with
// little ringing; stb_image_resize), stretched alike across and down:
//   fit   the whole photo, centred, on black bars (letterbox)
//   fill  the screen covered, the photo cut about its centre
#pragma once

#include "linear_image.h"
#include "options.h"

namespace pack {

LinearImage frame(const LinearImage& photo, int width, int height, Framing framing);

// How many times frame() enlarges the photo, across and down alike: above
// 1 it is blown up from fewer pixels than it shows.
double frameScale(const LinearImage& photo, int width, int height, Framing framing);

}  // namespace pack
