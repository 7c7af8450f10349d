// The hidden folder beside the target in which album-pack builds an album,
// ".NAME.album-pack-XXXXXX", and its move into place.
//
// A run holds an flock on its work folder for as long as it lives; the
// kernel drops the lock when the process ends, however it ends.  A folder
// of that name that nobody holds is left by a run that was killed, and the
// next run for the same target removes it.  The finished folder takes the
// target's place in one step (renameat2 RENAME_EXCHANGE), so that a kill
// at any moment leaves either the old album or the new one under the
// target's name, never neither.
#pragma once

#include <filesystem>
#include <string>

namespace pack {

class WorkFolder {
public:
    // A fresh work folder for `target`, after the stale ones of earlier runs
    // are removed; check ok() and error().
    explicit WorkFolder(const std::filesystem::path& target);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

    // Puts the folder in the target's place; an old folder there (which the
    // caller judged replaceable) is removed.  False with `error` set.
    bool moveIntoPlace(std::string& error);

private:
    std::filesystem::path target_, path_;
    int fd_ = -1;
    std::string error_;
};

// Removes the work folders of `target` that no living run holds; returns how
// many.
int removeStaleWorkFolders(const std::filesystem::path& target);

}  // namespace pack
