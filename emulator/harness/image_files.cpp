/*
 * Turns pixel buffers into PNG files and an animated GIF and reads a grayscale PNG back, with what
 * libpng, giflib or the system reports rethrown as ImageError. The two public PNG writers share
 * one row loop and differ only in colour type and bytes per pixel. GifWriter keeps one giflib
 * handle across calls: the constructor writes the header, palette and loop extension, addFrame
 * appends pictures in order, and close() ends the file and clears the handle, after which no frame
 * may be added.
 */
#include "harness/image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/file_bytes.h"

namespace emu {

namespace {

void writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, int colorType, int channels) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw ImageError(path + ": cannot create (" + std::strerror(errno) + ")");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info stays null when png is null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw ImageError(path + ": libpng could not start");
    }
    // With no error handlers given, libpng reports an error in the calls below by jumping back
    // here, where setjmp then returns non-zero; both structures are freed before the throw.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw ImageError(path + ": libpng failed to write");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding, top row first. At 320 pixels and 3 channels, row 2 starts
    // at byte 2 * 320 * 3 = 1920.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width * channels));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at this close, so its result counts as part of the
    // write. release() gives up ownership first, so the file is not closed a second time.
    if (std::fclose(file.release()) != 0) throw ImageError(path + ": cannot write (" + std::strerror(errno) + ")");
}

}  // namespace

void writePngGray(const std::string& path, int width, int height, const std::uint8_t* pixels) {
    writePng(path, width, height, pixels, PNG_COLOR_TYPE_GRAY, 1);
}

void writePngRgb(const std::string& path, int width, int height, const std::uint8_t* pixels) {
    writePng(path, width, height, pixels, PNG_COLOR_TYPE_RGB, 3);
}

GrayImage readPngGray(const std::string& path, int width, int height, const std::string& sizeName) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(nullptr, &std::fclose);
    try {
        file = openRegularFile(path);
    } catch (const FileError& e) {
        // Callers then have a single exception type to catch, whether opening or decoding failed.
        throw ImageError(e.what());
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file.get()))
        throw ImageError(path + ": cannot read as PNG (" + image.message + ")");
    // Only the header has been read here, so the buffer below is sized from dimensions already
    // known to match.
    if (image.width != static_cast<png_uint_32>(width) || image.height != static_cast<png_uint_32>(height)) {
        const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
        png_image_free(&image);
        throw ImageError(path + ": " + size + " pixels, not " + sizeName);
    }
    // The format chosen here makes libpng convert to one gray byte per pixel, so PNG_IMAGE_SIZE
    // comes to width * height. No background colour is passed below, so transparent areas blend
    // onto the zeros that resize() put in the buffer and come out black.
    image.format = PNG_FORMAT_GRAY;
    GrayImage gray{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    gray.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, gray.pixels.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw ImageError(path + ": cannot read as PNG (" + why + ")");
    }
    return gray;
}

GifWriter::GifWriter(const std::string& path, int width, int height, const std::vector<std::uint32_t>& paletteRgb)
    : path_(path), width_(width), height_(height) {
    int error = 0;
    // giflib's own open creates the file readable by its owner only; opened
    // here it gets the usual permissions, as the PNG files do.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw ImageError(path + ": cannot create (" + std::strerror(errno) + ")");
    gif_ = EGifOpenFileHandle(fd, &error);
    // The descriptor belongs to giflib only once the handle exists; until then it has to be closed
    // here.
    if (!gif_) {
        ::close(fd);
        throw ImageError(path + ": cannot create (" + GifErrorString(error) + ")");
    }
    // A GIF colour table holds a power of two of entries, at least 2, and GifMakeMapObject refuses
    // other counts. Five colours give size 8, with the last three left black; sixteen give exactly
    // 16.
    int size = 2;
    while (size < static_cast<int>(paletteRgb.size())) size *= 2;
    std::vector<GifColorType> colors(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    // Each entry is 0xRRGGBB; the casts keep the low byte after the shift, so 0x123456 becomes
    // 0x12, 0x34, 0x56.
    for (std::size_t i = 0; i < paletteRgb.size(); ++i)
        colors[i] = GifColorType{static_cast<GifByteType>(paletteRgb[i] >> 16),
                                 static_cast<GifByteType>(paletteRgb[i] >> 8), static_cast<GifByteType>(paletteRgb[i])};
    ColorMapObject* map = GifMakeMapObject(size, colors.data());
    // Has to come before the screen descriptor, because that call writes the file's version
    // signature.
    EGifSetGifVersion(gif_, true);
    // The result is kept rather than checked at once, so that the map is freed even when check()
    // throws. giflib holds its own copy of the map.
    int put = EGifPutScreenDesc(gif_, width, height, map->BitsPerPixel, 0, map);
    GifFreeMapObject(map);
    check(put, "screen descriptor");
    // Loop for ever: the NETSCAPE2.0 application extension, count 0.
    const GifByteType loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), "loop extension");
    check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"), "loop extension");
    check(EGifPutExtensionBlock(gif_, sizeof loop, loop), "loop extension");
    check(EGifPutExtensionTrailer(gif_), "loop extension");
}

GifWriter::~GifWriter() {
    // A destructor must not throw, so a failure here goes unreported; call close() to learn of it.
    // After close() the handle is null and nothing happens.
    if (gif_) EGifCloseFile(gif_, nullptr);
}

// A write or close that failed says what the system said (a full disk);
// giflib's own errors say what giflib said.
std::string GifWriter::why(int giflibError, int systemError) {
    // A system error of 0 means none was recorded, and giflib's text is used instead.
    const bool system = (giflibError == E_GIF_ERR_WRITE_FAILED || giflibError == E_GIF_ERR_CLOSE_FAILED) && systemError;
    return system ? std::strerror(systemError) : GifErrorString(giflibError);
}

void GifWriter::check(int result, const char* what) {
    if (result == GIF_OK) return;
    // Saved first, because building the message may itself change errno.
    const int error = errno;
    throw ImageError(path_ + ": cannot write the GIF's " + what + " (" + why(gif_->Error, error) + ")");
}

// Writes the delay extension, then the image header, then height_ rows of width_ indices; the
// extension applies to the image that follows it, so the order matters. Each picture covers the
// whole screen, which is why the one before needs no disposal. A delay of 4 shows the picture for
// 40 ms.
void GifWriter::addFrame(const std::uint8_t* indices, int delayCentiseconds) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = delayCentiseconds;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext), "frame delay");
    check(EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr), "frame header");
    for (int y = 0; y < height_; ++y)
        check(EGifPutLine(gif_, const_cast<GifPixelType*>(indices + static_cast<std::size_t>(y) * width_), width_),
              "frame pixels");
}

void GifWriter::close() {
    if (!gif_) return;
    int error = 0;
    // Cleared so that a stale value from earlier work is not taken for the cause of a failed
    // close.
    errno = 0;
    const int result = EGifCloseFile(gif_, &error);
    const int systemError = errno;
    // giflib frees the handle even when closing fails, so it is dropped before the throw;
    // otherwise the destructor would close it again. The error code comes back through `error` for
    // the same reason.
    gif_ = nullptr;
    if (result != GIF_OK) throw ImageError(path_ + ": cannot write the GIF (" + why(error, systemError) + ")");
}

}  // namespace emu
