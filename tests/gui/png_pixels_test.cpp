// Pictures decoded on worker threads (libpng) hold exactly the pixels Tk's own PNG reader gives for the same
// file: every picture of the program, and small files of every colour type, bit depth, transparency form and
// interlacing (tests/fixtures/png, written by make_fixtures.py there).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/harness.h"
#include "support/paths.h"
#include "tk/png_pixels.h"

// After the program's headers: Xlib's macros (Status) would break them.
#include <tk.h>

namespace corvelle::test {
namespace {

namespace fs = std::filesystem;

// Reads to the end of the file in binary mode. A file that cannot be opened gives an empty string
// rather than an error.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first pixel where the two differ, as text ("" when they are the same).
std::string compare_with_tk(Gui& gui, const fs::path& file) {
  const tk::Pixels ours = tk::decode_png(file);
  // Tk chooses the image name and returns it. The same name finds the photo handle below and
  // deletes the image at the end.
  const std::string name = gui.tcl("image", "create", "photo", "-file", file.string()).str();
  Tk_PhotoHandle handle = Tk_FindPhoto(gui.interp().raw(), name.c_str());
  Tk_PhotoImageBlock tk_block;
  // The block points into Tk's own storage for the image, so the image must stay alive until the
  // last pixel is compared.
  Tk_PhotoGetImage(handle, &tk_block);
  std::ostringstream out;
  // Sizes are compared first because the loops below index both buffers with our width and height.
  if (ours.width != tk_block.width || ours.height != tk_block.height) {
    out << "size " << ours.width << "x" << ours.height << ", Tk " << tk_block.width << "x" << tk_block.height;
  } else {
    // The break below leaves only the inner loop; the check for text in out ends the outer one, so
    // just one pixel is reported.
    for (int y = 0; y < ours.height && out.str().empty(); ++y) {
      for (int x = 0; x < ours.width; ++x) {
        // Our rows are packed without padding, four bytes a pixel: in a picture 11 wide, pixel
        // (2,1) starts at byte (1 * 11 + 2) * 4 = 52.
        const std::uint8_t* a = ours.rgba.get() + (std::size_t(y) * ours.width + x) * 4;
        // Tk describes its own layout, so rows are stepped by pitch, pixels by pixelSize, and
        // channels are found through offset.
        const unsigned char* b = tk_block.pixelPtr + y * tk_block.pitch + x * tk_block.pixelSize;
        const int tk_px[4] = {b[tk_block.offset[0]], b[tk_block.offset[1]], b[tk_block.offset[2]],
                              b[tk_block.offset[3]]};
        if (a[0] != tk_px[0] || a[1] != tk_px[1] || a[2] != tk_px[2] || a[3] != tk_px[3]) {
          out << "pixel " << x << "," << y << ": " << int(a[0]) << " " << int(a[1]) << " " << int(a[2]) << " "
              << int(a[3]) << ", Tk " << tk_px[0] << " " << tk_px[1] << " " << tk_px[2] << " " << tk_px[3];
          break;
        }
      }
    }
  }
  gui.tcl("image", "delete", name);
  return out.str();
}

TEST(PngPixels, EveryPictureOfTheProgramDecodesToTksOwnPixels) {
  Gui gui;
  std::map<std::string, fs::path> distinct;  // bytes -> the first file holding them
  for (const auto& e : fs::recursive_directory_iterator(fs::path(CORVELLE_SOURCE_DIR) / "assets")) {
    // emplace keeps the entry already there, so copies of one picture are compared once.
    if (e.is_regular_file() && e.path().extension() == ".png") distinct.emplace(bytes_of(e.path()), e.path());
  }
  // Without a minimum, a walk that found nothing would pass with no comparison made.
  ASSERT_GT(distinct.size(), 50u) << "the program's pictures were not found";
  for (const auto& [bytes, file] : distinct) EXPECT_EQ(compare_with_tk(gui, file), "") << file;
}

TEST(PngPixels, EveryColourTypeDepthAndTransparencyDecodesToTksOwnPixels) {
  Gui gui;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(CORVELLE_FIXTURES_DIR) / "png")) {
    if (e.path().extension() == ".png") files.push_back(e.path());
  }
  // Directory order is unspecified; sorting keeps the order of failures the same between runs.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 14u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(compare_with_tk(gui, file), "");
    const tk::Pixels p = tk::decode_png(file);
    // The comparison shows only that both readers agree; this pins the size itself.
    EXPECT_EQ(p.width, 11);
    EXPECT_EQ(p.height, 7);
  }
}

TEST(PngPixels, AFileThatIsNotAWholePngIsRefusedNamingIt) {
  TempDir dir;
  const std::string whole = bytes_of(fs::path(CORVELLE_FIXTURES_DIR) / "png" / "rgba8_interlaced.png");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.png", ""},
      {"text.png", "not a picture at all"},
      {"cut.png", whole.substr(0, whole.size() / 2)},
      {"missing.png", "-"},
  };
  for (const auto& c : cases) {
    const fs::path file = dir.path() / c.name;
    // "-" means no file is created, while empty.png is created with no bytes. The temporary stream
    // closes at the end of the statement, so the bytes are written before decoding starts.
    if (c.bytes != "-") std::ofstream(file, std::ios::binary) << c.bytes;
    try {
      tk::decode_png(file);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace corvelle::test
