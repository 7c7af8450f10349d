// From linear light to the panel's 16 gray codes (0 white to 15 black).
//
// Tone curve.  The panel's grays are taken as album-sim and its recordings
// show them: code c is the sRGB gray 1 - c / 15, evenly spaced in lightness
// as the eye sees it.  A pixel of luminance Y therefore aims at
//     c(Y) = 15 (1 - sRGB(Y)),
// sRGB being the standard transfer curve, and each code c stands for the
// light srgbToLinear(1 - c / 15).  The whole range is used: black is 15,
// white 0, and no levels are clipped or stretched.
//
// Dithering spreads what a pixel's code misses onto its neighbours, so that
// areas keep their light on average:
//   fs        Floyd-Steinberg: 7/16 ahead, 3/16, 5/16, 1/16 on the next row
//   atkinson  Atkinson: 1/8 to six neighbours (3/4 of the error; flatter
//             areas, more contrast)
//   ordered   an 8 x 8 Bayer threshold on the code (no diffusion: regular
//             texture, no crawling between photos)
//   none      the nearest gray
// Error diffusion runs in linear light, left to right on even rows and right
// to left on odd ones (serpentine, which breaks the diagonal "worms" of a
// one-way scan); `strength` scales the error passed on (0 is `none`) and the
// spread of the ordered threshold.
#pragma once

#include "formats/gray_codes.h"
#include "linear_image.h"
#include "options.h"

namespace pack {

float codeLight(int code);       // the linear light of a code
float targetCode(float linear);  // c(Y) above, 0 to 15

tools::GrayCodes toGrayCodes(const LinearImage& image, Dither dither, double strength);

}  // namespace pack
