// The album: its storage, the addresses of the loaded photo and miniature
// files, their conversion from 4-bit BMP and the default settings.
#include "proyecto.h"

// Size of the album's fields up to the end of the entries in use. The linker
// script places __loader_protected_end at album + this size, so that the
// loader refuses files over the used entries (and over everything below
// them) while the never-written tail may lie on the photo files.
#define ALBUM_USED_BYTES 646580
#define ALBUM_TEXT(x) #x
#define ALBUM_STRING(x) ALBUM_TEXT(x)

static_assert(ALBUM_USED_BYTES == __builtin_offsetof(album_t, pack) + numPhotos * sizeof(pack_t),
              "ALBUM_USED_BYTES is not the size of album up to its last entry in use");
asm(".global __album_used_bytes\n\t.set __album_used_bytes, " ALBUM_STRING(ALBUM_USED_BYTES));

// Offset of the pixel data, from bytes 10 to 13 of a BMP file.
static constexpr uint32 BMP_DATA_OFFSET = 10;

// The last static data of the image, in zero-filled storage that the loader
// clears before it places the files.
__attribute__((section(".album"))) album_t album;

uint8* const photoArray[numPhotos] = {
    (uint8*)0x0c210000, (uint8*)0x0c220000, (uint8*)0x0c230000, (uint8*)0x0c240000, (uint8*)0x0c250000,
    (uint8*)0x0c260000, (uint8*)0x0c270000, (uint8*)0x0c280000, (uint8*)0x0c290000, (uint8*)0x0c2A0000,
    (uint8*)0x0c2B0000, (uint8*)0x0c2C0000, (uint8*)0x0c300000, (uint8*)0x0c310000,
};

uint8* const minArray[numPhotos] = {
    (uint8*)0x0c610000, (uint8*)0x0c612000, (uint8*)0x0c614000, (uint8*)0x0c616000, (uint8*)0x0c618000,
    (uint8*)0x0c61A000, (uint8*)0x0c61C000, (uint8*)0x0c61E000, (uint8*)0x0c620000, (uint8*)0x0c622000,
    (uint8*)0x0c624000, (uint8*)0x0c626000, (uint8*)0x0c628000, (uint8*)0x0c62A000,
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
