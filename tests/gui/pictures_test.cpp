// Pictures decoded on worker threads (libpng) hold exactly the pixels Tk's own PNG reader gives for the same
// file: every picture of the program, and small files of every colour type, bit depth, transparency form and
// interlacing (tests/fixtures/png, written by make_fixtures.py there). The program's screens show them: a
// screen's pictures are whole once show_frame has shown it, and equal files share one photo.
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
#include "screens/registry.h"
#include "tk/pictures.h"
#include "support/paths.h"
#include "tk/png_pixels.h"

// After the program's headers: Xlib's macros (Status) would break them.
#include <tk.h>

namespace corvelle::test {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first pixel where the two differ, as text ("" when they are the same).
std::string compare_with_tk(Gui& gui, const fs::path& file, const tk::Pixels& ours) {
  const std::string name = gui.tcl("image", "create", "photo", "-file", file.string()).str();
  Tk_PhotoHandle handle = Tk_FindPhoto(gui.interp().raw(), name.c_str());
  Tk_PhotoImageBlock tk_block;
  Tk_PhotoGetImage(handle, &tk_block);
  std::ostringstream out;
  if (ours.width != tk_block.width || ours.height != tk_block.height) {
    out << "size " << ours.width << "x" << ours.height << ", Tk " << tk_block.width << "x" << tk_block.height;
  } else {
    for (int y = 0; y < ours.height && out.str().empty(); ++y) {
      for (int x = 0; x < ours.width; ++x) {
        const std::uint8_t* a = ours.rgba.get() + (std::size_t(y) * ours.width + x) * 4;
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

std::string compare_with_tk(Gui& gui, const fs::path& file) { return compare_with_tk(gui, file, tk::decode_png(file)); }

// A photo's own pixels, as a block like the decoder's.
tk::Pixels pixels_of(Gui& gui, const tk::Photo& photo) {
  Tk_PhotoImageBlock b;
  Tk_PhotoGetImage(Tk_FindPhoto(gui.interp().raw(), photo.name().c_str()), &b);
  tk::Pixels p;
  p.width = b.width;
  p.height = b.height;
  p.rgba = std::make_unique<std::uint8_t[]>(p.size());
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        p.rgba[(std::size_t(y) * b.width + x) * 4 + c] = b.pixelPtr[y * b.pitch + x * b.pixelSize + b.offset[c]];
      }
    }
  }
  return p;
}

TEST(PngPixels, EveryPictureOfTheProgramDecodesToTksOwnPixels) {
  Gui gui;
  std::map<std::string, fs::path> distinct;  // bytes -> the first file holding them
  for (const auto& e : fs::recursive_directory_iterator(fs::path(CORVELLE_SOURCE_DIR) / "assets")) {
    if (e.is_regular_file() && e.path().extension() == ".png") distinct.emplace(bytes_of(e.path()), e.path());
  }
  ASSERT_GT(distinct.size(), 50u) << "the program's pictures were not found";
  for (const auto& [bytes, file] : distinct) EXPECT_EQ(compare_with_tk(gui, file), "") << file;
}

TEST(PngPixels, EveryColourTypeDepthAndTransparencyDecodesToTksOwnPixels) {
  Gui gui;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(CORVELLE_FIXTURES_DIR) / "png")) {
    if (e.path().extension() == ".png") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 14u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(compare_with_tk(gui, file), "");
    const tk::Pixels p = tk::decode_png(file);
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
    if (c.bytes != "-") std::ofstream(file, std::ios::binary) << c.bytes;
    try {
      tk::decode_png(file);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}

// The program's own screens: the ones not on top wait (held) until they are shown; show_frame puts every picture
// of the screen in place before it returns, and a picture that several files or screens show is one photo.
TEST(Pictures, AScreensPicturesAreWholeOnceShownAndEqualFilesShareOnePhoto) {
  Gui gui;
  AppUnderTest t{gui, screens::program_screens()};
  struct Shown {
    fs::path file;
    tk::Photo photo;
  };
  std::map<std::string, std::vector<Shown>> by_bytes;
  std::size_t screens_with_pictures = 0;
  std::size_t empty_until_shown = 0;  // pictures of screens not shown yet hold no pixels (held, or not handed to Tk)
  for (const std::string& key : kOnboarding) {
    SCOPED_TRACE(key);
    screens::Screen* screen = t.app.frame(key);
    ASSERT_NE(screen, nullptr);
    if (screen->images.empty()) continue;
    ++screens_with_pictures;
    for (const auto& [img, photo] : screen->images) empty_until_shown += photo.width() == 0;
    t.app.show_frame(key);
    for (const auto& [img, photo] : screen->images) {
      const fs::path file = screen->relative_to_assets(img);
      SCOPED_TRACE(file.string());
      ASSERT_GT(photo.width(), 0) << "not in place once its screen shows";
      EXPECT_EQ(compare_with_tk(gui, file, pixels_of(gui, photo)), "");
      by_bytes[bytes_of(file)].push_back({file, photo});
    }
  }
  EXPECT_GE(screens_with_pictures, 5u);
  EXPECT_GT(empty_until_shown, 0u) << "every picture was in place before its screen showed: nothing was checked";

  std::size_t shared = 0;
  std::vector<std::string> names;
  for (const auto& [bytes, shown] : by_bytes) {
    for (const Shown& s : shown) {
      EXPECT_TRUE(s.photo.same_image(shown.front().photo)) << s.file << " and " << shown.front().file;
    }
    names.push_back(shown.front().photo.name());
    if (shown.size() > 1) ++shared;
  }
  EXPECT_GT(shared, 0u) << "no two of the shown files hold the same bytes: the sharing is not exercised";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "different pictures share a photo";
}

}  // namespace
}  // namespace corvelle::test
