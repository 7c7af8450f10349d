// The photos behind album-pack's PHOTOS arguments: files as given, and the
// images of folders (by extension, hasImageExtension()) with their
// subfolders' unless --no-recurse.
//
// A folder is read in name order (the byte order of the names), a
// subfolder's images where its name falls among the rest, so that
// ~/Pictures with 2023/ and 2024/ gives 2023's photos, then 2024's.  Hidden
// entries (a name beginning with '.') are skipped, and so is a folder
// reached a second time through a symbolic link (a link back to a folder
// above it would loop for ever), and the album folder being written (-o),
// whose own BMPs a second run would otherwise take as photos.  What was found where is told in notes
// ("Pictures: 40 photos in 3 folders (3 in ., 12 in 2023, 25 in 2024/summer)"),
// what was skipped in warnings.  No photo is opened here.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace pack {

struct PhotoList {
    std::vector<std::string> files;     // the album's 14, cut or cycled
    std::vector<std::string> notes;     // how many photos each folder argument gave, and where
    std::vector<std::string> warnings;  // more than 14; folders skipped or not readable
};

// From o.photos, o.repeat and o.recurse.  False with `error` for a missing
// path, a folder without images or too few photos without --repeat.
bool collectPhotos(const Options& o, PhotoList& list, std::string& error);

}  // namespace pack
