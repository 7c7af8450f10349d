/*
 * Runs one pack from start to finish, gathering everything in an Album in memory. runPack settles
 * the photo list and the output check first, then gets the music, then loads and converts the
 * photos in list order. Any failure prints its message and returns 1, so the folder writer is
 * reached only with a complete album. Status lines and messages share stderr, so each message sent
 * while a status line may be showing clears that line first.
 */
#include "packer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "album_folder.h"
#include "album_map.h"
#include "album_writer.h"
#include "dither.h"
#include "framing.h"
#include "melody/melody.h"
#include "music.h"
#include "photo_search.h"

namespace pack {

namespace {

std::string settingsText(const Options& o) {
    // A strength of 0.5 reads "strength 0.50"; snprintf would cut a longer text at 95 characters
    // rather than overrun the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s, dither %s, strength %.2f", o.framing == Framing::Fit ? "fit" : "fill",
                  ditherName(o.dither), o.strength);
    return text;
}

// A progress line on a terminal, rewritten in place.
class Progress {
public:
    // Off as well when stderr is redirected, which keeps the control codes out of log files.
    explicit Progress(bool quiet) : on_(!quiet && isatty(STDERR_FILENO)) {}
    void show(const std::string& text) {
        // \r returns to the first column and \033[K erases the rest, so a short text leaves no
        // tail of a longer one. No newline follows: done() must run before anything else is
        // printed.
        if (on_) std::fprintf(stderr, "\r\033[Kalbum-pack: %s", text.c_str());
    }
    void done() {
        if (on_) std::fprintf(stderr, "\r\033[K");
    }

private:
    bool on_;
};

// --no-music is tested first and so wins over --music. Whichever source is used sets both the
// samples and the text that describes them.
bool makeMusic(const Options& o, Album& album, std::vector<std::string>& warnings, std::string& error) {
    if (o.noMusic) {
        album.music = silence();
        album.musicSource = "silence (--no-music)";
        return true;
    }
    if (o.music.empty()) {
        album.music = tools::melody::render();
        album.musicSource = "the built-in melody (Ode to Joy)";
        return true;
    }
    Music music;
    if (!loadMusic(o.music, music, error)) {
        error = o.music + ": " + error;
        return false;
    }
    album.music = std::move(music.pcm);
    album.musicSource = o.music + ": " + music.description;
    if (!music.warning.empty()) warnings.push_back(o.music + ": " + music.warning);
    return true;
}

}  // namespace

PackedPhoto convertPhoto(const LoadedPhoto& loaded, const Options& o) {
    PackedPhoto p;
    p.screen = frame(loaded.image, MAP_PHOTO_WIDTH, MAP_PHOTO_HEIGHT, o.framing);
    p.photo = toGrayCodes(p.screen, o.dither, o.strength);
    // Framed again from the full image, not shrunk from p.screen: dots dithered for the large size
    // would not survive scaling, and the crop or borders follow the miniature's own proportions.
    p.miniature = toGrayCodes(frame(loaded.image, MAP_MIN_WIDTH, MAP_MIN_HEIGHT, o.framing), o.dither, o.strength);
    p.details = loaded.format + " " + std::to_string(loaded.image.width) + " x " + std::to_string(loaded.image.height);
    // EXIF orientation 1 means already upright, so there is no turn to report.
    if (loaded.orientation != 1) p.details += ", EXIF orientation " + std::to_string(loaded.orientation) + " applied";
    return p;
}

std::string enlargementWarning(const LoadedPhoto& loaded, Framing framing) {
    const double scale = frameScale(loaded.image, MAP_PHOTO_WIDTH, MAP_PHOTO_HEIGHT, framing);
    if (scale <= kMaxSharpEnlargement) return {};
    char text[160];
    // The halved sizes in the text stand for kMaxSharpEnlargement being 2; change that constant
    // and the divisions must change with it.
    std::snprintf(text, sizeof text,
                  "%d x %d pixels, enlarged %.1f times to %s the screen's %d x %d: it will look blurred (a photo of "
                  "%d x %d pixels or more is enlarged at most %g times)",
                  loaded.image.width, loaded.image.height, scale, framing == Framing::Fit ? "fit" : "fill",
                  MAP_PHOTO_WIDTH, MAP_PHOTO_HEIGHT, MAP_PHOTO_WIDTH / 2, MAP_PHOTO_HEIGHT / 2, kMaxSharpEnlargement);
    return text;
}

int runPack(const Options& o) {
    PhotoList list;
    std::string error;
    // Both checks come before any decoding, and || stops at the first failure, so `error` holds
    // that one's message.
    if (!collectPhotos(o, list, error) || !outputReplaceable(o, error)) {
        std::fprintf(stderr, "album-pack: %s\n", error.c_str());
        return 1;
    }
    Progress progress(o.quiet);
    // Does not look at --quiet: warnings and errors are printed regardless, and callers test
    // o.quiet themselves for notes and the summary.
    auto say = [&](const char* kind, const std::string& text) {
        progress.done();
        std::fprintf(stderr, "album-pack: %s%s\n", kind, text.c_str());
    };
    if (!o.quiet)
        for (const std::string& n : list.notes) say("", n);
    for (const std::string& w : list.warnings) say("warning: ", w);
    const std::vector<std::string>& files = list.files;

    Album album;
    album.settings = settingsText(o);
    // The music first: a music file that cannot be read is said at once,
    // not after the photos' decoding.
    progress.show("music");
    std::vector<std::string> musicWarnings;
    if (!makeMusic(o, album, musicWarnings, error)) {
        say("", error);
        return 1;
    }
    for (const std::string& w : musicWarnings) say("warning: ", w);
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress.show("photo " + std::to_string(i + 1) + "/" + std::to_string(files.size()) + ": " + files[i]);
        // A photo given again (--repeat) is converted once.
        auto same = std::find_if(album.photos.begin(), album.photos.end(),
                                 [&](const PackedPhoto& p) { return p.source == files[i]; });
        // Matches on the path text, so a.jpg and ./a.jpg are converted separately.
        if (same != album.photos.end()) {
            album.photos.push_back(*same);
            continue;
        }
        LoadedPhoto loaded;
        if (!loadPhoto(files[i], loaded, error)) {
            say("", files[i] + ": " + error);
            return 1;
        }
        if (const std::string blurred = enlargementWarning(loaded, o.framing); !blurred.empty())
            say("warning: ", files[i] + ": " + blurred);
        album.photos.push_back(convertPhoto(loaded, o));
        // convertPhoto leaves `source` unset; the search for repeats above depends on it being
        // filled here.
        album.photos.back().source = files[i];
    }
    progress.show("writing " + o.output);
    const bool written = writeAlbumFolder(album, o, error);
    progress.done();
    if (!written) {
        say("", error);
        return 1;
    }
    if (!o.quiet) say("", "wrote " + o.output + " (" + album.settings + ")");
    return 0;
}

}  // namespace pack
