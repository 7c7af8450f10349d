#include "image_loader.h"

#include <libexif/exif-data.h>
#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "formats/bytes.h"

namespace pack {

namespace {

int exifOrientation(const std::vector<std::uint8_t>& file) {
    ExifData* data = exif_data_new_from_data(file.data(), static_cast<unsigned>(file.size()));
    if (!data) return 1;
    int orientation = 1;
    if (ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        e && e->format == EXIF_FORMAT_SHORT && e->components == 1)
        orientation = exif_get_short(e->data, exif_data_get_byte_order(data));
    exif_data_unref(data);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool loadWithStb(const std::vector<std::uint8_t>& file, const char* format, long maxPixels, LoadedPhoto& photo,
                 std::string& error) {
    int w = 0, h = 0, channels = 0;
    const auto size = static_cast<int>(file.size());
    if (!stbi_info_from_memory(file.data(), size, &w, &h, &channels)) {
        error = std::string("corrupt or unsupported ") + format +
                " data: " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    // stb_image takes a GIF or BMP header of no width or height; there is
    // no picture in it to frame.
    if (w <= 0 || h <= 0 || static_cast<long>(w) * h > maxPixels) {
        error = std::string("corrupt or unsupported ") + format + " data (" + std::to_string(w) + " x " +
                std::to_string(h) + " pixels is " + (w <= 0 || h <= 0 ? "no picture" : "too large") + ")";
        return false;
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(file.data(), size, &w, &h, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) {
        error = std::string("corrupt ") + format + " data: " + stbi_failure_reason();
        return false;
    }
    photo.image = fromRgba(pixels.get(), w, h);
    photo.format = format;
    if (std::strcmp(format, "JPEG") == 0) photo.orientation = exifOrientation(file);
    return true;
}

// libtiff reports through handlers; the last error is kept for the message.
thread_local std::string tiffError;
void onTiffError(const char*, const char* fmt, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, args);
    tiffError = text;
}
void onTiffWarning(const char*, const char*, va_list) {}

bool loadTiff(const std::string& path, long maxPixels, LoadedPhoto& photo, std::string& error) {
    TIFFSetErrorHandler(onTiffError);
    TIFFSetWarningHandler(onTiffWarning);
    tiffError.clear();
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    std::uint32_t w = 0, h = 0;
    if (tif) {
        TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    }
    if (!tif || w == 0 || h == 0 || static_cast<long>(w) * h > maxPixels) {
        error = "corrupt or unsupported TIFF data" + (tiffError.empty() ? "" : ": " + tiffError);
        return false;
    }
    // Read as stored (libtiff would apply the flips of the orientation tag
    // but not its turns), then turned upright like a JPEG.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        error = "corrupt TIFF data" + (tiffError.empty() ? "" : ": " + tiffError);
        return false;
    }
    std::vector<std::uint8_t> rgba(raster.size() * 4);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
        rgba[4 * i + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
        rgba[4 * i + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
        rgba[4 * i + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
    }
    photo.image = fromRgba(rgba.data(), static_cast<int>(w), static_cast<int>(h));
    photo.format = "TIFF";
    photo.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    return true;
}

bool loadWebp(const std::vector<std::uint8_t>& file, long maxPixels, LoadedPhoto& photo, std::string& error) {
    int w = 0, h = 0;
    if (!WebPGetInfo(file.data(), file.size(), &w, &h) || static_cast<long>(w) * h > maxPixels) {
        error = "corrupt or unsupported WebP data";
        return false;
    }
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(WebPDecodeRGBA(file.data(), file.size(), &w, &h), WebPFree);
    if (!pixels) {
        error = "corrupt WebP data";
        return false;
    }
    photo.image = fromRgba(pixels.get(), w, h);
    photo.format = "WebP";
    return true;
}

bool startsWith(const std::vector<std::uint8_t>& b, std::size_t at, const char* magic, std::size_t n) {
    return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

}  // namespace

bool hasImageExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"jpg", "jpeg", "jpe", "png", "bmp", "gif", "tif", "tiff", "webp"})
        if (ext == known) return true;
    return false;
}

bool loadPhoto(const std::string& path, LoadedPhoto& photo, std::string& error, long maxPixels) {
    std::vector<std::uint8_t> file;
    if (!tools::readFile(path, file, error)) return false;
    photo.orientation = 1;
    if (startsWith(file, 0, "\xff\xd8\xff", 3)) {
        if (!loadWithStb(file, "JPEG", maxPixels, photo, error)) return false;
    } else if (startsWith(file, 0, "\x89PNG", 4)) {
        if (!loadWithStb(file, "PNG", maxPixels, photo, error)) return false;
    } else if (startsWith(file, 0, "GIF8", 4)) {
        if (!loadWithStb(file, "GIF", maxPixels, photo, error)) return false;
    } else if (startsWith(file, 0, "BM", 2)) {
        if (!loadWithStb(file, "BMP", maxPixels, photo, error)) return false;
    } else if (startsWith(file, 0, "II*\0", 4) || startsWith(file, 0, "MM\0*", 4)) {
        if (!loadTiff(path, maxPixels, photo, error)) return false;
    } else if (startsWith(file, 0, "RIFF", 4) && startsWith(file, 8, "WEBP", 4)) {
        if (!loadWebp(file, maxPixels, photo, error)) return false;
    } else {
        error =
            file.empty() ? "empty file" : "not an image in a format album-pack reads (JPEG, PNG, BMP, GIF, TIFF, WebP)";
        return false;
    }
    if (photo.orientation != 1) photo.image = orient(photo.image, photo.orientation);
    return true;
}

}  // namespace pack
