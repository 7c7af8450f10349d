#include "work_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pack {

namespace fs = std::filesystem;

namespace {

constexpr int kTemplateLetters = 6;  // mkdtemp's XXXXXX

std::string prefixOf(const fs::path& target) { return "." + target.filename().string() + ".album-pack-"; }

fs::path parentOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// The folder's descriptor, locked for this process; -1 when another run
// holds it or it is gone.
int lockFolder(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether `folder` still names the folder open as `fd` (a cleaner may have
// removed it between our open and our lock).
bool stillThere(int fd, const fs::path& folder) {
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(folder.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

int removeStaleWorkFolders(const fs::path& target) {
    const std::string prefix = prefixOf(target);
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(parentOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + kTemplateLetters && name.starts_with(prefix)) found.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& folder : found) {
        const int fd = lockFolder(folder);
        if (fd < 0) continue;
        if (stillThere(fd, folder)) removed += fs::remove_all(folder, ec) > 0 && !ec;
        close(fd);
    }
    return removed;
}

WorkFolder::WorkFolder(const fs::path& target) : target_(target) {
    removeStaleWorkFolders(target);
    const fs::path parent = parentOf(target);
    // Another run's cleaning may take a folder between its creation and its
    // lock; a new name is tried then.
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        std::string pattern = (parent / (prefixOf(target) + std::string(kTemplateLetters, 'X'))).string();
        if (!mkdtemp(pattern.data())) {
            error_ = parent.string() + ": cannot create a folder in it: " + std::strerror(errno);
            return;
        }
        const int fd = lockFolder(pattern);
        if (fd >= 0 && stillThere(fd, pattern)) {
            fd_ = fd;
            path_ = pattern;
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (fd_ < 0) {
        error_ = parent.string() + ": cannot keep a work folder in it (other runs remove them)";
        return;
    }
    fchmod(fd_, 0755);  // mkdtemp's 0700 would hide the album from the person's other users
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
    if (fd_ >= 0) close(fd_);
}

bool WorkFolder::moveIntoPlace(std::string& error) {
    std::error_code ec;
    const bool replacing = fs::symlink_status(target_, ec).type() != fs::file_type::not_found;
    if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE) !=
        0) {
        error = target_.string() + ": cannot " + (replacing ? "replace" : "create") + " it: " + std::strerror(errno);
        return false;
    }
    // Our name now holds the old folder, or nothing; left over, it is stale
    // and the next run removes it.
    if (replacing) fs::remove_all(path_, ec);
    path_.clear();
    return true;
}

}  // namespace pack
