// Every picture the screens load is listed in assets/manifest.json with the size the screen places it at.
// These tests hold the committed PNG files to that list: present, whole, and exactly that size.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/paths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(CORVELLE_SOURCE_DIR) / "assets";

struct PngInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t be32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The size from the IHDR chunk, or nothing when the bytes are not a whole PNG file: the signature, IHDR as the first
// chunk, and the IEND chunk closing the file (a truncated file fails to load in Tk only when a screen opens it).
std::optional<PngInfo> png_info(const std::string& bytes) {
  static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
  static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  if (bytes.size() < 8 + 25 + 12 || bytes.compare(0, 8, kSignature) != 0) return std::nullopt;
  if (be32(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
  if (bytes.compare(bytes.size() - 12, 12, kEnd) != 0) return std::nullopt;
  return PngInfo{be32(bytes, 16), be32(bytes, 20)};
}

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

nlohmann::json manifest() {
  return nlohmann::json::parse(corvelle::test::read_text(kAssets / "manifest.json"));
}

TEST(Artwork, EveryListedFileExistsWithItsSize) {
  const auto m = manifest();
  ASSERT_FALSE(m.empty());
  for (const auto& [folder, files] : m.items()) {
    ASSERT_FALSE(files.empty()) << folder;
    for (const auto& [name, size] : files.items()) {
      const fs::path p = kAssets / folder / name;
      SCOPED_TRACE(p.string());
      ASSERT_TRUE(fs::is_regular_file(p));
      const auto info = png_info(read_bytes(p));
      ASSERT_TRUE(info.has_value()) << "not a whole PNG file";
      EXPECT_EQ(info->width, size.at(0).get<std::uint32_t>());
      EXPECT_EQ(info->height, size.at(1).get<std::uint32_t>());
    }
  }
}

// A picture the manifest does not list is checked by nobody: a renamed or forgotten file would pass unseen.
TEST(Artwork, EveryPictureInTheAssetFoldersIsListed) {
  const auto m = manifest();
  for (const auto& entry : fs::recursive_directory_iterator(kAssets)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
    const std::string folder = entry.path().parent_path().filename().string();
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(m.contains(folder) && m[folder].contains(name)) << entry.path() << " is not in the manifest";
  }
}

// The check above is only as good as its reader: damaged files must not pass as pictures.
TEST(Artwork, DamagedFilesAreNotTakenForPictures) {
  const auto m = manifest();
  const auto first_folder = m.begin();
  const std::string good =
      read_bytes(kAssets / first_folder.key() / first_folder.value().begin().key());
  ASSERT_TRUE(png_info(good).has_value());

  std::string bad_signature = good;
  bad_signature[1] = 'J';
  std::string ihdr_renamed = good;
  ihdr_renamed[12] = 'X';
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"header only", good.substr(0, 33)},
      {"cut before the end", good.substr(0, good.size() - 1)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"wrong signature", bad_signature},
      {"first chunk not IHDR", ihdr_renamed},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(png_info(bytes).has_value()) << what;
}

}  // namespace
