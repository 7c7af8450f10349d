/*
 * Turns the command line's photo arguments into a list of exactly kPhotos paths. collectPhotos
 * takes a file argument as it stands and gives each folder argument its own FolderWalk, which
 * appends to the shared file and warning lists while keeping its own record of folders visited and
 * photos counted. When a walk succeeds, summary() turns its counts into a note. Only after all
 * arguments are read is the list cut, cycled or refused for its length.
 */
#include "photo_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "album_folder.h"
#include "formats/bytes.h"
#include "image_loader.h"

namespace pack {

namespace fs = std::filesystem;

namespace {

// Gives "1 photo" but "0 photos" and "3 photos"; `one` must be a noun that takes a plain s.
std::string plural(std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

using FolderId = std::pair<dev_t, ino_t>;

// The file system's identity of `path`, none when it is not there.
std::optional<FolderId> folderId(const fs::path& path) {
    struct stat s {};
    // stat follows symbolic links, so a link and its target get the same identity. The device is
    // part of it because inode numbers repeat between file systems.
    if (stat(path.c_str(), &s) != 0) return std::nullopt;
    return FolderId{s.st_dev, s.st_ino};
}

// One folder argument's walk.
class FolderWalk {
public:
    // `output`: the album folder being written, whose own BMPs a second run
    // into a folder among the photos would otherwise take as photos.
    FolderWalk(bool recurse, std::optional<FolderId> output, std::vector<std::string>& files,
               std::vector<std::string>& warnings)
        : recurse_(recurse), output_(output), files_(files), warnings_(warnings) {}

    // Adds the images under `root`; false with `error` when `root` cannot be
    // listed or holds none.
    bool run(const fs::path& root, std::string& error);

private:
    bool visit(const fs::path& folder, const fs::path& relative, std::string& error);
    bool firstVisit(const fs::path& folder);
    void count(const fs::path& folder);
    std::string unreadText() const;

    bool recurse_;
    std::optional<FolderId> output_;
    // References into the caller's PhotoList, which must outlive the walk.
    std::vector<std::string>& files_;
    std::vector<std::string>& warnings_;
    // Lasts for one folder argument, so the same folder given twice is read twice.
    std::set<FolderId> visited_;
    // Holds only folders that gave at least one photo.
    std::vector<std::pair<std::string, int>> counts_;  // folder (relative), its photos; in the order found
    int unread_ = 0;                                   // subfolders left by --no-recurse

    friend std::string summary(const std::string& root, const FolderWalk& walk);
};

// A folder without an identity counts as new, which leaves it to visit() to report why it cannot
// be listed.
bool FolderWalk::firstVisit(const fs::path& folder) {
    const std::optional<FolderId> id = folderId(folder);
    return !id || visited_.insert(*id).second;
}

void FolderWalk::count(const fs::path& relative) {
    const std::string folder = relative.empty() ? "." : relative.string();
    auto it = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == folder; });
    if (it == counts_.end()) it = counts_.insert(counts_.end(), {folder, 0});
    ++it->second;
}

// Returns false only when `folder` itself cannot be listed, and then before adding any of its
// files. A failing subfolder becomes a warning, and its siblings are still read.
bool FolderWalk::visit(const fs::path& folder, const fs::path& relative, std::string& error) {
    std::vector<fs::path> entries;
    std::error_code ec;
    // The error_code forms do not throw on a listing error; `ec` is what tells a failed listing
    // from one that reached its end.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) {
        error = folder.string() + ": cannot list the folder: " + tools::pathProblem(ec);
        return false;
    }
    // Directory order is unspecified, so sorting makes the album repeatable. Bytes are compared,
    // not numbers: 10.jpg comes before 2.jpg, and B.jpg before a.jpg.
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.starts_with(".")) continue;
        const fs::file_status status = fs::status(entry, ec);
        if (ec) {  // a link that loops or leads nowhere
            warnings_.push_back(entry.string() + ": skipped: " + tools::pathProblem(ec));
            continue;
        }
        if (fs::is_directory(status)) {
            if (!recurse_) {
                // Tested first, so with --no-recurse no subfolder is examined further, not even
                // the output folder.
                ++unread_;
            } else if (output_ && folderId(entry) == output_) {
                warnings_.push_back(entry.string() + ": skipped: the album folder being written (-o)");
            } else if (!firstVisit(entry)) {
                // Whichever path sorts first is the one read: if link `a` points to folder `z`
                // beside it, the images are listed under a/ and `z` is skipped.
                warnings_.push_back(entry.string() + ": skipped: a link to a folder already read");
            } else if (std::string problem; !visit(entry, relative / name, problem)) {
                warnings_.push_back(problem + "; skipped");
            }
        } else if (fs::is_regular_file(status) && hasImageExtension(name)) {
            // The type is that of a link's target, so a link to an image file is taken too.
            files_.push_back(entry.string());
            count(relative);
        }
    }
    return true;
}

std::string FolderWalk::unreadText() const {
    return unread_ > 0 ? "; " + plural(unread_, "subfolder") + " not read (--no-recurse)" : "";
}

bool FolderWalk::run(const fs::path& root, std::string& error) {
    // files_ may already hold photos from earlier arguments, so only growth shows that this folder
    // gave some.
    const std::size_t before = files_.size();
    // Records the root so that a link below it leading back is recognised; the result is no use
    // here, as the set was empty.
    firstVisit(root);
    if (!visit(root, fs::path(), error)) return false;
    if (files_.size() == before) {
        error = root.string() + ": no images in this folder" + (recurse_ ? " or its subfolders" : "") +
                " (JPEG, PNG, BMP, GIF, TIFF, WebP)" + unreadText();
        return false;
    }
    return true;
}

// "Pictures: 40 photos in 3 folders (3 in ., 12 in 2023, 25 in 2024/summer)"
std::string summary(const std::string& root, const FolderWalk& walk) {
    int total = 0;
    for (const auto& [folder, n] : walk.counts_) total += n;
    std::string text = root + ": " + plural(total, "photo");
    // The breakdown is left out when all photos lie directly in the root, where it would only
    // repeat the total.
    if (walk.counts_.size() > 1 || (walk.counts_.size() == 1 && walk.counts_[0].first != ".")) {
        text += " in " + plural(walk.counts_.size(), "folder") + " (";
        for (std::size_t i = 0; i < walk.counts_.size(); ++i)
            text += (i ? ", " : "") + std::to_string(walk.counts_[i].second) + " in " + walk.counts_[i].first;
        text += ")";
    }
    return text + walk.unreadText();
}

}  // namespace

bool collectPhotos(const Options& o, PhotoList& list, std::string& error) {
    list = {};
    for (const std::string& arg : o.photos) {
        std::error_code ec;
        const fs::file_status status = fs::status(arg, ec);
        if (ec) {
            error = arg + ": " + tools::pathProblem(ec);
            return false;
        }
        // A file named outright is not tested for its extension; a file that is no image fails
        // later, on loading.
        if (!fs::is_directory(status)) {
            list.files.push_back(arg);
            continue;
        }
        FolderWalk walk(o.recurse, folderId(o.output), list.files, list.warnings);
        if (!walk.run(arg, error)) return false;
        list.notes.push_back(summary(arg, walk));
    }
    std::vector<std::string>& files = list.files;
    if (files.size() > kPhotos) {
        // The text needs the full count, so it is built before resize() drops the rest.
        list.warnings.push_back(std::to_string(files.size()) + " photos given; the album holds " +
                                std::to_string(kPhotos) + ", so the first " + std::to_string(kPhotos) +
                                " are packed (up to " + files[kPhotos - 1] + ") and the rest left out");
        files.resize(kPhotos);
    } else if (files.size() < kPhotos) {
        if (!o.repeat) {
            error = "only " + plural(files.size(), "photo") + " given; the album holds " + std::to_string(kPhotos) +
                    " (give more, or --repeat to cycle these)";
            return false;
        }
        // `i` need not wrap, since it runs on into the copies just added: with 5 photos, the sixth
        // entry copies files[0] and the eleventh copies files[5], again the first photo.
        for (std::size_t i = 0; files.size() < kPhotos; ++i) files.push_back(files[i]);
    }
    return true;
}

}  // namespace pack
