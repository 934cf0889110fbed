/*
 * Gives every picture a key derived from its content, so equal bytes under two paths share one
 * key. picture_source asks the sorted table first when the build owns the artwork; on a miss, or
 * for foreign artwork, read_source opens, checks and hashes the file.
 */
#include "screens/artwork.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tk/interp.h"

namespace corvelle::screens {
namespace {

// A file the table does not know: the hash of its bytes.
tk::Pictures::Source read_source(const std::filesystem::path& file) {
  const auto fail = [&file](const std::string& why) {
    return tk::TclError("cannot load image " + file.string() + ": " + why);
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) throw fail("cannot open the file");
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
  // compare clamps to the bytes present, so an empty or short file is unequal and does not throw.
  if (bytes.compare(0, 8, kSignature) != 0) throw fail("not a PNG file");
  std::string hash;
  CryptoPP::SHA256 sha;
  // The filters own what they get through new, and true pumps everything at once, so hash is
  // complete when this statement ends.
  CryptoPP::StringSource(bytes, true,
                         new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hash), false)));
  return {hash, file, std::nullopt};
}

}  // namespace

const ArtworkFile* find_artwork_file(std::string_view path) {
  const ArtworkFile* end = kArtworkFiles + kArtworkFileCount;
  const ArtworkFile* it =
      std::lower_bound(kArtworkFiles, end, path, [](const ArtworkFile& f, std::string_view p) { return f.path < p; });
  // lower_bound gives the first entry not below path, which for an unknown path is a neighbour or
  // end.
  return it != end && it->path == path ? it : nullptr;
}

tk::Pictures::Source picture_source(const std::filesystem::path& assets, const std::filesystem::path& file,
                                    bool builds_own_artwork) {
  if (builds_own_artwork) {
    // generic_string uses forward slashes on each platform, as the table does.
    const std::string below = file.lexically_relative(assets).generic_string();
    if (const ArtworkFile* known = find_artwork_file(below)) return {known->sha256, file, std::nullopt};
  }
  return read_source(file);
}

}  // namespace corvelle::screens
