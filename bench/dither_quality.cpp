// dither_quality: how close each way of bringing photos to the panel's 16
// grays comes to the gray original, seen from a distance.
//
// usage: dither_quality [--sheet FILE] [PHOTO...]   (default: the default
// album's photographs)
//
// Every photo is framed to the screen as album-pack does (--fit, in linear
// light).  Each method then turns it into gray codes; the codes are shown as
// the panel's lights, blurred with a Gaussian of sigma 1 pixel in linear
// light (the eye at a viewing distance where the dots merge), encoded to
// sRGB and compared with the original blurred alike by SSIM (8-bit scale,
// Gaussian window of sigma 1.5, the usual constants).  1 is a perfect match.
//
// Methods: "nearest gray" (no dithering), ImageMagick's "-dither
// FloydSteinberg -remap" to the 16 grays (run as `convert`, on the framed
// photo in sRGB), and album-pack's own: fs, atkinson and ordered, and fs at
// strength 0.8.  --sheet writes a PNG of three photos through the nearest
// gray, ImageMagick and album-pack's default, one method a row.
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "dither.h"
#include "framing.h"
#include "image_loader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pack::LinearImage;

std::vector<float> blur(const std::vector<float>& v, int w, int h, float sigma) {
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5f * i * i / (sigma * sigma));
    for (float& x : k) x /= sum;
    auto pass = [&](const std::vector<float>& in, bool across) {
        std::vector<float> out(in.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int i = -r; i <= r; ++i) {
                    const int xx = across ? std::clamp(x + i, 0, w - 1) : x,
                              yy = across ? y : std::clamp(y + i, 0, h - 1);
                    s += k[i + r] * in[static_cast<std::size_t>(yy) * w + xx];
                }
                out[static_cast<std::size_t>(y) * w + x] = s;
            }
        return out;
    };
    return pass(pass(v, true), false);
}

// What the eye sees from a linear-light picture: blurred, then in sRGB
// 0..255.
std::vector<float> seen(const std::vector<float>& linear, int w, int h) {
    std::vector<float> b = blur(linear, w, h, 1.0f);
    for (float& x : b) x = 255.0f * pack::linearToSrgb(x);
    return b;
}

double ssim(const std::vector<float>& a, const std::vector<float>& b, int w, int h) {
    std::vector<float> aa(a.size()), bb(a.size()), ab(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) aa[i] = a[i] * a[i], bb[i] = b[i] * b[i], ab[i] = a[i] * b[i];
    const auto ma = blur(a, w, h, 1.5f), mb = blur(b, w, h, 1.5f);
    const auto maa = blur(aa, w, h, 1.5f), mbb = blur(bb, w, h, 1.5f), mab = blur(ab, w, h, 1.5f);
    constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double va = maa[i] - ma[i] * ma[i], vb = mbb[i] - mb[i] * mb[i], cov = mab[i] - ma[i] * mb[i];
        total += (2 * ma[i] * mb[i] + c1) * (2 * cov + c2) / ((ma[i] * ma[i] + mb[i] * mb[i] + c1) * (va + vb + c2));
    }
    return total / static_cast<double>(a.size());
}

std::vector<float> lights(const tools::GrayCodes& g) {
    std::vector<float> l(g.codes.size());
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = pack::codeLight(g.codes[i]);
    return l;
}

bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ImageMagick's Floyd-Steinberg remap to the 16 grays, or false when
// `convert` is not there.
bool imagemagick(const LinearImage& screen, const fs::path& work, tools::GrayCodes& out) {
    std::vector<std::uint8_t> gray(screen.y.size()), palette(16);
    for (std::size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<std::uint8_t>(std::lround(255 * pack::linearToSrgb(screen.y[i])));
    for (int c = 0; c < 16; ++c) palette[c] = tools::screenGray(static_cast<std::uint8_t>(c));
    std::string error;
    const std::string in = (work / "in.png").string(), pal = (work / "palette.png").string(),
                      result = (work / "out.png").string();
    if (!pack::writePng(in, {screen.width, screen.height, gray}, error) ||
        !pack::writePng(pal, {16, 1, palette}, error))
        return false;
    if (!run({"convert", in, "-dither", "FloydSteinberg", "-remap", pal, "-depth", "8", "-type", "Grayscale", result}))
        return false;
    int w, h, n;
    stbi_uc* px = stbi_load(result.c_str(), &w, &h, &n, 1);
    if (!px || w != screen.width || h != screen.height) return false;
    out = tools::GrayCodes(w, h);
    for (int i = 0; i < w * h; ++i) out.codes[i] = static_cast<std::uint8_t>(std::lround((255 - px[i]) / 17.0));
    stbi_image_free(px);
    return true;
}

struct Method {
    const char* label;  // the column's head
    const char* name;
    std::function<bool(const LinearImage&, tools::GrayCodes&)> convert;
    double total = 0;
    int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> photos;
    std::string sheetPath;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sheet" && i + 1 < argc)
            sheetPath = argv[++i];
        else
            photos.push_back(argv[i]);
    }
    if (photos.empty()) {
        std::string list = ALBUM_DEFAULT_PHOTOS;
        for (std::size_t at = 0, next; at < list.size(); at = next + 1) {
            next = list.find('|', at);
            if (next == std::string::npos) next = list.size();
            photos.push_back(list.substr(at, next - at));
        }
    }
    std::string pattern = (fs::temp_directory_path() / "dither-quality-XXXXXX").string();
    const fs::path work = mkdtemp(pattern.data());

    auto ours = [](pack::Dither d, double s) {
        return [d, s](const LinearImage& im, tools::GrayCodes& out) {
            out = pack::toGrayCodes(im, d, s);
            return true;
        };
    };
    std::vector<Method> methods = {
        {"nearest", "nearest gray (no dithering)", ours(pack::Dither::None, 1.0)},
        {"magick", "ImageMagick -dither FloydSteinberg -remap",
         [&](const LinearImage& im, tools::GrayCodes& out) { return imagemagick(im, work, out); }},
        {"fs", "album-pack fs (default)", ours(pack::Dither::FloydSteinberg, 1.0)},
        {"fs 0.8", "album-pack fs, strength 0.8", ours(pack::Dither::FloydSteinberg, 0.8)},
        {"atkinson", "album-pack atkinson", ours(pack::Dither::Atkinson, 1.0)},
        {"ordered", "album-pack ordered", ours(pack::Dither::Ordered, 1.0)},
    };
    std::vector<tools::GrayCodes> sheet(9);
    std::printf("SSIM of the blurred panel picture against the blurred gray original (1 = the same)\n\n%-28s", "photo");
    for (const Method& m : methods) std::printf(" %9s", m.label);
    std::printf("\n");
    for (std::size_t p = 0; p < photos.size(); ++p) {
        pack::LoadedPhoto loaded;
        std::string error;
        if (!pack::loadPhoto(photos[p], loaded, error)) {
            std::fprintf(stderr, "dither_quality: %s: %s\n", photos[p].c_str(), error.c_str());
            continue;
        }
        const LinearImage screen = pack::frame(loaded.image, 320, 240, pack::Framing::Fit);
        const auto reference = seen(screen.y, 320, 240);
        std::printf("%-28.28s", fs::path(photos[p]).filename().c_str());
        for (std::size_t k = 0; k < methods.size(); ++k) {
            tools::GrayCodes codes;
            if (!methods[k].convert(screen, codes)) {
                std::printf(" %9s", "n/a");
                continue;
            }
            const double s = ssim(seen(lights(codes), 320, 240), reference, 320, 240);
            methods[k].total += s;
            methods[k].count++;
            std::printf(" %9.4f", s);
            if (p < 3 && k < 3) sheet[k * 3 + p] = codes;
        }
        std::printf("\n");
    }
    std::printf("\nmean over the photos:\n");
    for (const Method& m : methods)
        if (m.count)
            std::printf("  %-44s %.4f\n", m.name, m.total / m.count);
        else
            std::printf("  %-44s n/a\n", m.name);
    if (!sheetPath.empty()) {
        // Three photos a row: nearest gray, ImageMagick, album-pack.
        const pack::ContactSheet whole = pack::contactSheet(sheet, 3);
        std::string error;
        if (!pack::writePng(sheetPath, whole, error)) std::fprintf(stderr, "dither_quality: %s\n", error.c_str());
    }
    fs::remove_all(work);
    return 0;
}
