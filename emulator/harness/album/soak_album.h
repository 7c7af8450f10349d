// The album's soak: what a person gives it and what must hold throughout
// (added to a Soak by addAlbumSoak, soak.h).
//
// Inputs, each after an exponentially spaced gap of its mean:
//   touches         anywhere on the LCD                         6 s
//   keys            any of the sixteen                          10 s
//   buttons         left or right                               20 s
//   order switches  the pause menu's order button, from the
//                   slideshow: a push button, the touch, a push 60 s
//   leavings        the menus left alone: a person's way back
//                   to the slideshow (not in the slideshow)     30 s
// Checks, every SoakOptions::checkEvery:
//   firmware        no fatal end (firmware_faults.h)
//   strict board    no guest error or unmodelled feature
//   host memory     resident memory within 64 MB of its size at 30 s
//   music           once started, the codec's frames keep coming at the
//                   interface's rate, with sound in them while the codec
//                   is audible
//   menus           the slideshow comes back within kReturnBound of
//                   leaving the menus alone
//
// Leaving the menus alone: every menu ends on a push button, but a menu may
// first wait for a key (the settings menu's prompt) or for the next touch
// (ts_getpos after a touch made before the menu looked), so a person who
// wants the slideshow back presses a key, touches beside every control
// (kNeutralTouch, where no menu has one) and presses a push button, and
// does so again while a menu shows: from the settings menu it takes two
// rounds (settings, then the main menu), from the pause menu one, and a
// push button pressed during a photo opens the pause menu only once that
// photo's seconds are over (at most 15 s and its effect).  The slideshow is
// back at the next call of photoSlider with no push button or "Salir"
// pending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "harness/album/soak.h"

namespace emu {

// Where the album is, as the entries of its screens' functions and its
// flags tell: in a menu from a menu's entry to the next photo's; in the
// slideshow from a photo's entry, unless a push button or "Salir" is
// pending (a menu then follows the photo).
class AlbumWhereabouts {
public:
    explicit AlbumWhereabouts(Session& session);

    bool inMenu() const { return inMenu_; }
    bool inSlideshow();
    // The menu entered last (the main menu's name also once the settings
    // menu has returned to it).
    const std::string& menu() const { return menu_; }
    // The pause menu waiting for a touch or a push button (none pending).
    bool pauseMenuWaiting();
    bool randomOrder();
    std::uint64_t menusEntered() const { return menusEntered_; }

    // Leaving the menus alone: from `t` until the slideshow is back.
    void startLeaving(VirtualTime t) { leavingSince_ = t; }
    std::optional<VirtualTime> leavingSince() const { return leavingSince_; }
    // Ways back to the slideshow, and the longest one.
    std::uint64_t returns() const { return returns_; }
    VirtualTime longestReturn() const { return longestReturn_; }

private:
    bool flag(std::uint32_t address) { return session_.firmware().read8(address) != 0; }
    void onPhoto(VirtualTime t);

    Session& session_;
    std::uint32_t flagPb_, flagExit_, aleatorio_;
    bool inMenu_ = false;
    std::string menu_;
    std::uint64_t menusEntered_ = 0;
    std::optional<VirtualTime> leavingSince_;
    std::uint64_t returns_ = 0;
    VirtualTime longestReturn_ = 0;
};

// The longest way back to the slideshow once the menus are left alone: a
// photo's hold (at most 15 s, a key's scan code) and its effect (2.2 s at
// most) before a pending pause menu, then two rounds of about 3 s, with a
// margin.
constexpr VirtualTime kReturnBound = seconds(40);
// Where no menu has a control: left of the settings menu's (x < 160),
// between the main menu's "UP" and its miniatures (y 52 to 74) and between
// the pause menu's slider and its order button (y 51 to 73).
constexpr double kNeutralTouchX = 80, kNeutralTouchY = 62;
// The music is heard again within this while the codec is audible: a music
// file with a longer silence in it fails the run.
constexpr VirtualTime kLongestQuiet = seconds(3);

struct AlbumSoakOptions {
    // Every input this many times as often (a person's pace at 1).
    double pace = 1;
    VirtualTime returnBound = kReturnBound;
};

// addAlbumSoak(soak) with other options.
void addAlbumSoak(Soak& soak, const AlbumSoakOptions& options);

}  // namespace emu
