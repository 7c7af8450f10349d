/*
 * Builds the table of an album's files on the first call and returns that same table afterwards.
 * Addresses and windows come from the board's memory map; the order of insertion carries the
 * meaning of an index, which the header's accessors rely on.
 */
#include "album_folder.h"

#include <cstdio>

#include "album_map.h"

namespace pack {

namespace {

std::string numbered(const char* stem, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d.bmp", stem, i);
    return name;
}

}  // namespace

const std::vector<Slot>& albumSlots() {
    static_assert(MAP_PHOTO_FILES == kPhotos);
    // Static, so the references that the accessors return stay valid after the call.
    static const std::vector<Slot> slots = [] {
        std::vector<Slot> s;
        for (int i = 0; i < kPhotos; ++i)
            s.push_back({numbered("photo", i), static_cast<std::uint32_t>(MAP_PHOTO_FILE(i)), MAP_PHOTO_WINDOW});
        for (int i = 0; i < kPhotos; ++i)
            s.push_back({numbered("min", i), static_cast<std::uint32_t>(MAP_MIN_FILE(i)), MAP_MIN_WINDOW});
        s.push_back({"music.wav", MAP_MUSIC_FILE, MAP_MUSIC_END - MAP_MUSIC_FILE});
        return s;
    }();
    return slots;
}

}  // namespace pack
