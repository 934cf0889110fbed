#pragma once
// The artwork the build was made with (generated from assets/ by cmake/artwork_table.cmake): each PNG file's
// path below assets/, the SHA-256 of its bytes and the picture's size. Files with equal bytes are one picture.
#include <cstddef>
#include <string_view>

namespace corvelle::screens {

struct ArtworkFile {
  const char* path;    // "<folder>/<file>.png"
  const char* sha256;  // hex
  int width;
  int height;
};

// Sorted by path.
extern const ArtworkFile kArtworkFiles[];
extern const std::size_t kArtworkFileCount;

// The entry for a path below assets/ ("build1_frame9/image_1.png"), or nullptr.
const ArtworkFile* find_artwork_file(std::string_view path);

}  // namespace corvelle::screens
