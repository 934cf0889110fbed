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
#include <X11/Xutil.h>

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
  std::map<std::string, std::vector<Shown>> laid_by_bytes;
  std::size_t backdrops = 0;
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
    // The pictures laid onto the canvas background: whole, opaque, one photo per picture too.
    backdrops += screen->backdrops.size();
    for (const auto& [img, photo] : screen->backdrops) {
      const fs::path file = screen->relative_to_assets(img);
      SCOPED_TRACE(file.string());
      const tk::Pixels laid = pixels_of(gui, photo);
      tk::Pixels expected = tk::decode_png(file);
      tk::flatten_onto(expected, {0x0C, 0x0C, 0x0C});
      ASSERT_EQ(laid.size(), expected.size()) << "not in place once its screen shows";
      EXPECT_TRUE(std::equal(laid.rgba.get(), laid.rgba.get() + laid.size(), expected.rgba.get()));
      laid_by_bytes[bytes_of(file)].push_back({file, photo});
    }
  }
  EXPECT_GE(backdrops, 5u) << "the screens' first pictures are not laid onto the background";
  EXPECT_GE(screens_with_pictures, 5u);
  EXPECT_GT(empty_until_shown, 0u) << "every picture was in place before its screen showed: nothing was checked";

  std::size_t shared = 0;
  std::vector<std::string> names;
  for (const auto* kind : {&by_bytes, &laid_by_bytes}) {
  for (const auto& [bytes, shown] : *kind) {
    for (const Shown& s : shown) {
      EXPECT_TRUE(s.photo.same_image(shown.front().photo)) << s.file << " and " << shown.front().file;
    }
    names.push_back(shown.front().photo.name());
    if (shown.size() > 1) ++shared;
  }
  }
  EXPECT_GT(shared, 0u) << "no two of the shown files hold the same bytes: the sharing is not exercised";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "different pictures share a photo";
}

// What the screens' backdrops rest on: a picture laid onto a plain surface draws exactly the pixels Tk draws for
// the picture itself over that surface, for every alpha (Tk blends partly transparent pixels with what the window
// holds when it draws them) and any surface colour.
TEST(Pictures, APictureLaidOntoItsBackgroundDrawsThePixelsTkBlendsOverIt) {
  Gui gui;
  constexpr int kWidth = 256, kRows = 6;
  // Every alpha along a row; rows of white, black and mixed colours.
  tk::Pixels picture;
  picture.width = kWidth;
  picture.height = kRows;
  picture.rgba = std::make_unique<std::uint8_t[]>(picture.size());
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = picture.rgba.get() + (std::size_t(y) * kWidth + x) * 4;
      const int mixed[3] = {(x * 37 + y * 11) & 255, 255 - x, (x * 91 + 7 * y) & 255};
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(y == 0 ? 255 : y == 1 ? 0 : mixed[c]);
      p[3] = static_cast<std::uint8_t>(x);
    }
  }
  struct Surface {
    const char* colour;
    tk::Rgb rgb;
  };
  const Surface surfaces[] = {{"#0C0C0C", {0x0C, 0x0C, 0x0C}}, {"#3A7FC1", {0x3A, 0x7F, 0xC1}},
                              {"#FFFFFF", {0xFF, 0xFF, 0xFF}}};
  gui.tcl("toplevel", ".laid");
  int n = 0;
  for (const Surface& surface : surfaces) {
    SCOPED_TRACE(surface.colour);
    const std::string canvas = ".laid.c" + std::to_string(n++);
    gui.tcl("canvas", canvas, "-bg", surface.colour, "-width", kWidth, "-height", 2 * kRows, "-bd", 0,
            "-highlightthickness", 0);
    gui.tcl("pack", canvas);
    tk::Photo as_is = tk::Photo::blank(gui.interp());
    as_is.put(picture);
    tk::Pixels copy;
    copy.width = kWidth;
    copy.height = kRows;
    copy.rgba = std::make_unique<std::uint8_t[]>(picture.size());
    std::copy(picture.rgba.get(), picture.rgba.get() + picture.size(), copy.rgba.get());
    tk::flatten_onto(copy, surface.rgb);
    tk::Photo laid = tk::Photo::blank(gui.interp());
    laid.put(copy);
    gui.tcl(canvas, "create", "image", 0, 0, "-anchor", "nw", "-image", as_is.name());
    gui.tcl(canvas, "create", "image", 0, kRows, "-anchor", "nw", "-image", laid.name());
    ASSERT_TRUE(gui.run_until([&] { return gui.tcl("winfo", "ismapped", canvas).to_int() == 1; }));
    gui.settle();

    Display* display = Tk_Display(Tk_MainWindow(gui.interp().raw()));
    const ::Window window = std::stoul(gui.tcl("winfo", "id", canvas).str(), nullptr, 16);
    XImage* drawn = XGetImage(display, window, 0, 0, kWidth, 2 * kRows, AllPlanes, ZPixmap);
    ASSERT_NE(drawn, nullptr);
    int differing = 0;
    std::string first;
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const unsigned long blended = XGetPixel(drawn, x, y), flat = XGetPixel(drawn, x, y + kRows);
        if (blended != flat && differing++ == 0) {
          std::ostringstream at;
          at << "row " << y << ", alpha " << x << ": Tk drew " << std::hex << blended << ", laid " << flat;
          first = at.str();
        }
      }
    }
    XDestroyImage(drawn);
    EXPECT_EQ(differing, 0) << first;
  }
}

}  // namespace
}  // namespace corvelle::test
