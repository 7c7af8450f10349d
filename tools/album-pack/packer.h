// album-pack's work, step by step: the list of photos from the command
// line (photo_search.h), each photo converted to a photo and a miniature, the music, then the
// folder written (album_writer.h).
#pragma once

#include <string>
#include <vector>

#include "album.h"
#include "image_loader.h"
#include "options.h"

namespace pack {

// The photo and its miniature, both from the upright original.
PackedPhoto convertPhoto(const LoadedPhoto& loaded, const Options& options);

// Runs a whole pack; returns the exit code, messages on stderr.
int runPack(const Options& options);

}  // namespace pack
