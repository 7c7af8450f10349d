// album-pack's work, step by step: the list of photos from the command
// line, each photo converted to a photo and a miniature, the music, then the
// folder written (album_writer.h).
#pragma once

#include <string>
#include <vector>

#include "album.h"
#include "image_loader.h"
#include "options.h"

namespace pack {

// The files behind the PHOTOS arguments: files as given, folders' images in
// name order, cut or cycled to 14.  Warnings (more than 14) are added to
// `warnings`; false with `error` for a missing path, an empty folder or too
// few photos without `repeat`.
bool collectPhotos(const std::vector<std::string>& args, bool repeat, std::vector<std::string>& files,
                   std::vector<std::string>& warnings, std::string& error);

// The photo and its miniature, both from the upright original.
PackedPhoto convertPhoto(const LoadedPhoto& loaded, const Options& options);

// Runs a whole pack; returns the exit code, messages on stderr.
int runPack(const Options& options);

}  // namespace pack
