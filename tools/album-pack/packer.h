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

// Beyond this, an enlarged photo looks blurred on the panel.
constexpr double kMaxSharpEnlargement = 2.0;

// For a photo that frame() blows up more than kMaxSharpEnlargement times on
// the screen: its size, how much, and why it matters; empty otherwise.
std::string enlargementWarning(const LoadedPhoto& loaded, Framing framing);

// Runs a whole pack; returns the exit code, messages on stderr.
int runPack(const Options& options);

}  // namespace pack
