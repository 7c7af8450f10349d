#include "image_loader.h"

#include <cstdio>  // jpeglib.h uses FILE without including its header

#include <jpeglib.h>
#include <stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "exif_orientation.h"
#include "formats/bytes.h"
#include "photo_container.h"

namespace pack {

namespace {

// A header's size that is no picture or more pixels than `maxPixels`: the
// refusal before decoding.  False when the size is one to decode.
bool refusedSize(const char* format, long w, long h, long maxPixels, std::string& error) {
    if (w > 0 && h > 0 && w * h <= maxPixels) return false;
    error = std::string("corrupt or unsupported ") + format + " data (" + std::to_string(w) + " x " +
            std::to_string(h) + " pixels is " + (w <= 0 || h <= 0 ? "no picture" : "too large") + ")";
    return true;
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
    if (refusedSize(format, w, h, maxPixels, error)) return false;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(file.data(), size, &w, &h, &channels, 4),
                                                     stbi_image_free);
    if (!pixels) {
        error = std::string("corrupt ") + format + " data: " + stbi_failure_reason();
        return false;
    }
    photo.image = fromRgba(pixels.get(), w, h);
    return true;
}

// A JPEG decoding through libjpeg: its fatal errors come to onJpegError,
// which must not return; it keeps the library's message and jumps back to
// readJpeg.  The decompressor is destroyed with the reader, whatever way
// readJpeg left.
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf escape{};
    char message[JMSG_LENGTH_MAX] = {};
    bool decoding = false;  // past the header: the data is what failed
    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() { jpeg_destroy_decompress(&info); }
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    auto& reader = *static_cast<JpegReader*>(info->client_data);
    info->err->format_message(info, reader.message);
    // In the form of album-pack's messages ("Bogus marker length": "bogus ...").
    reader.message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reader.message[0])));
    std::longjmp(reader.escape, 1);
}

// Warnings (data the decoder steps over, as stb_image did) are not printed:
// album-pack's output is its own.
void onJpegMessage(j_common_ptr, int) {}

// CMYK pixels to RGBA in place, each ink's share of the light times the
// black's, with no colour profile.  An Adobe JPEG (Photoshop's) stores its
// inks inverted, a plain one as they are.
void cmykToRgba(std::uint8_t* pixels, std::size_t count, bool inverted) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const auto light = [&](int at) { return inverted ? pixels[at] : 255 - pixels[at]; };
        const int black = light(3);
        for (int c = 0; c < 3; ++c) pixels[c] = static_cast<std::uint8_t>((light(c) * black + 127) / 255);
        pixels[3] = 255;
    }
}

// A JPEG's RGBA pixels, its size in reader.info.  After a longjmp back to
// the setjmp only `reader` and the caller's objects are read: a local set
// since would hold no certain value.
bool readJpeg(JpegReader& reader, const std::vector<std::uint8_t>& file, long maxPixels,
              std::vector<std::uint8_t>& rgba, std::string& error) {
    jpeg_decompress_struct& info = reader.info;
    info.err = jpeg_std_error(&reader.errors);
    reader.errors.error_exit = onJpegError;
    reader.errors.emit_message = onJpegMessage;
    info.client_data = &reader;
    if (setjmp(reader.escape)) {
        error = std::string(reader.decoding ? "corrupt JPEG data: " : "corrupt or unsupported JPEG data: ") +
                reader.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (refusedSize("JPEG", info.image_width, info.image_height, maxPixels, error)) return false;
    if (info.jpeg_color_space == JCS_UNKNOWN) {
        error = "unsupported JPEG data: " + std::to_string(info.num_components) +
                " colour components, in no colour space album-pack knows";
        return false;
    }
    // libjpeg turns YCCK into CMYK but neither into RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    reader.decoding = true;
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    rgba.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (cmyk) cmykToRgba(rgba.data(), rgba.size() / 4, info.saw_Adobe_marker);
    return true;
}

bool loadJpeg(const std::vector<std::uint8_t>& file, long maxPixels, LoadedPhoto& photo, std::string& error) {
    JpegReader reader;
    std::vector<std::uint8_t> rgba;
    if (!readJpeg(reader, file, maxPixels, rgba, error)) return false;
    photo.image =
        fromRgba(rgba.data(), static_cast<int>(reader.info.output_width), static_cast<int>(reader.info.output_height));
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

// A TIFF in memory, as libtiff's client procedures read it.
struct TiffBytes {
    const std::vector<std::uint8_t>& bytes;
    toff_t at = 0;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t n) {
    auto& f = *static_cast<TiffBytes*>(handle);
    const std::size_t left = f.at < f.bytes.size() ? f.bytes.size() - f.at : 0;
    const std::size_t taken = std::min(left, static_cast<std::size_t>(std::max<tmsize_t>(n, 0)));
    if (taken > 0) std::memcpy(buffer, f.bytes.data() + f.at, taken);
    f.at += taken;
    return static_cast<tmsize_t>(taken);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto& f = *static_cast<TiffBytes*>(handle);
    f.at = (whence == SEEK_CUR ? f.at : whence == SEEK_END ? f.bytes.size() : 0) + offset;
    return f.at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<TiffBytes*>(handle)->bytes.size(); }
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

bool loadTiff(const std::vector<std::uint8_t>& file, long maxPixels, LoadedPhoto& photo, std::string& error) {
    TIFFSetErrorHandler(onTiffError);
    TIFFSetWarningHandler(onTiffWarning);
    tiffError.clear();
    TiffBytes bytes{file};
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
        TIFFClientOpen("photo", "r", &bytes, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap),
        TIFFClose);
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
    return true;
}

}  // namespace

// Judges the name alone, by what follows the last dot in lower case: "a.b.JPG" passes, a name
// without a dot does not.
bool hasImageExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"jpg", "jpeg", "jpe", "png", "bmp", "gif", "tif", "tiff", "webp"})
        if (ext == known) return true;
    return false;
}

bool decodePhoto(const std::vector<std::uint8_t>& file, LoadedPhoto& photo, std::string& error, long maxPixels) {
    const PhotoFormat format = photoFormat(file);
    if (format == PhotoFormat::Unknown) {
        error =
            file.empty() ? "empty file" : "not an image in a format album-pack reads (JPEG, PNG, BMP, GIF, TIFF, WebP)";
        return false;
    }
    photo.format = formatName(format);
    photo.orientation = 1;
    if (const std::string cut = cutShort(file, format); !cut.empty()) {
        error = "corrupt " + photo.format + " data: " + cut;
        return false;
    }
    const bool decoded = format == PhotoFormat::Jpeg   ? loadJpeg(file, maxPixels, photo, error)
                         : format == PhotoFormat::Tiff ? loadTiff(file, maxPixels, photo, error)
                         : format == PhotoFormat::Webp
                             ? loadWebp(file, maxPixels, photo, error)
                             : loadWithStb(file, photo.format.c_str(), maxPixels, photo, error);
    if (!decoded) return false;
    if (format != PhotoFormat::Tiff) photo.orientation = exifOrientation(exifBlock(file, format));
    if (photo.orientation != 1) photo.image = orient(photo.image, photo.orientation);
    return true;
}

bool loadPhoto(const std::string& path, LoadedPhoto& photo, std::string& error, long maxPixels) {
    std::vector<std::uint8_t> file;
    return tools::readFile(path, file, error) && decodePhoto(file, photo, error, maxPixels);
}

}  // namespace pack
