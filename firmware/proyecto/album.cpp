// The album: its storage, the addresses of the loaded photo and miniature
// files, their conversion from 4-bit BMP and the default settings.
#include "album_map.h"
#include "proyecto.h"

// The album's types are laid out as the memory map says, which the linker
// script, the loader and the tests rely on.
static_assert(sizeof(album_t) == MAP_ALBUM_SIZE && sizeof(pack_t) == MAP_PACK_SIZE);
static_assert(__builtin_offsetof(album_t, index) == MAP_ALBUM_INDEX &&
              __builtin_offsetof(album_t, pack) == MAP_ALBUM_PACKS);
static_assert(__builtin_offsetof(pack_t, data.min) == MAP_PACK_MIN &&
              __builtin_offsetof(pack_t, effect) == MAP_PACK_EFFECT &&
              __builtin_offsetof(pack_t, effectNum) == MAP_PACK_EFFECT_NUM &&
              __builtin_offsetof(pack_t, sense) == MAP_PACK_SENSE && __builtin_offsetof(pack_t, secs) == MAP_PACK_SECS);
static_assert(MAX_PHOTOS == MAP_MAX_PHOTOS && numPhotos == MAP_PHOTO_FILES);
static_assert(LCD_BUFFER_SIZE == MAP_PHOTO_BYTES && MINIATRURE_SIZE == MAP_MIN_BYTES);

// Offset of the pixel data, from bytes 10 to 13 of a BMP file.
static constexpr uint32 BMP_DATA_OFFSET = 10;

// At its own place in the map, above the image, in zero-filled storage that
// the loader clears before it places the files.
__attribute__((section(".album"))) album_t album;

uint8* const photoArray[numPhotos] = {
    (uint8*)MAP_PHOTO_FILE(0),  (uint8*)MAP_PHOTO_FILE(1),  (uint8*)MAP_PHOTO_FILE(2),  (uint8*)MAP_PHOTO_FILE(3),
    (uint8*)MAP_PHOTO_FILE(4),  (uint8*)MAP_PHOTO_FILE(5),  (uint8*)MAP_PHOTO_FILE(6),  (uint8*)MAP_PHOTO_FILE(7),
    (uint8*)MAP_PHOTO_FILE(8),  (uint8*)MAP_PHOTO_FILE(9),  (uint8*)MAP_PHOTO_FILE(10), (uint8*)MAP_PHOTO_FILE(11),
    (uint8*)MAP_PHOTO_FILE(12), (uint8*)MAP_PHOTO_FILE(13),
};

uint8* const minArray[numPhotos] = {
    (uint8*)MAP_MIN_FILE(0),  (uint8*)MAP_MIN_FILE(1),  (uint8*)MAP_MIN_FILE(2),  (uint8*)MAP_MIN_FILE(3),
    (uint8*)MAP_MIN_FILE(4),  (uint8*)MAP_MIN_FILE(5),  (uint8*)MAP_MIN_FILE(6),  (uint8*)MAP_MIN_FILE(7),
    (uint8*)MAP_MIN_FILE(8),  (uint8*)MAP_MIN_FILE(9),  (uint8*)MAP_MIN_FILE(10), (uint8*)MAP_MIN_FILE(11),
    (uint8*)MAP_MIN_FILE(12), (uint8*)MAP_MIN_FILE(13),
};

// Start of the pixel data of a BMP file; the other header fields are not
// read.
static uint8* bmp_pixels(uint8* bmp) {
    uint8* h = bmp + BMP_DATA_OFFSET;
    uint32 headerSize = h[0] + h[1] * 256 + h[2] * 65536 + h[3] * 16777216;

    return bmp + headerSize;
}

void lcd_dumpBmp(uint8* bmp, uint8* buffer, uint16 x, uint16 y, uint16 xsize, uint16 ysize) {
    uint8* pixels = bmp_pixels(bmp);
    uint16 xSrc, ySrc, yDst, offsetSrc, offsetDst;

    for (ySrc = 0; ySrc < ysize; ySrc++) {
        yDst = ysize - 1 - ySrc;
        offsetDst = (yDst + y) * LCD_COLS + x / 2;
        offsetSrc = ySrc * xsize / 2;
        for (xSrc = 0; xSrc < xsize / 2; xSrc++) {
            buffer[offsetDst + xSrc] = ~pixels[offsetSrc + xSrc];
        }
    }
}

void lcd_bmp2photo(uint8* bmp, uint8* photo) { lcd_dumpBmp(bmp, photo, 0, 0, LCD_WIDTH, LCD_HEIGHT); }

void lcd_putBmp(uint8* bmp, uint16 x, uint16 y, uint16 xsize, uint16 ysize) {
    lcd_dumpBmp(bmp, lcd_buffer, x, y, xsize, ysize);
}

void lcd_bmp2min(uint8* bmp, uint8* min) {
    uint8* pixels = bmp_pixels(bmp);
    uint16 k, ySrc, yDst;

    for (ySrc = 0; ySrc < MIN_ROWS; ySrc++) {
        yDst = MIN_ROWS - 1 - ySrc;
        for (k = 0; k < MIN_COLS; k++) {
            min[yDst * MIN_COLS + k] = ~pixels[ySrc * MIN_COLS + k];
        }
    }
}

void initPack() {
    uint8 i;

    for (i = 0; i < numPhotos; i++) {
        album.pack[i].effect = efectoAleatorio;
        album.pack[i].effectNum = 0;
        album.pack[i].secs = 3;
        album.pack[i].sense = i % 4;
    }
}
