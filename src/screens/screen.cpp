/*
 * Gives each screen its frame, canvas and pictures, and settles where the artwork lies. An asset
 * folder is resolved against output_path() when the screen is built; load_images and place_image
 * then fetch shared photos for files in it. Until ensure_pictures runs, photos are only requested,
 * and after that each load waits for its pixels. The canvas has to be created before place_image
 * is used. retire() takes the widgets down first and the Tcl registrations after them.
 */
#include "screens/screen.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "app/main_application.h"
#include "screens/artwork.h"
#include "tk/pictures.h"

namespace corvelle::screens {
namespace {

// A local static is built at its first use, so it is ready even for calls made during static
// initialisation. An empty optional means no override.
std::optional<std::filesystem::path>& output_override() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

std::optional<std::filesystem::path>& checkout_artwork() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

// The page canvas's background, as Tk is given it and as pictures laid onto it take it.
constexpr const char* kCanvasBackgroundName = "#0C0C0C";
// Must be the same colour as the name above, or pictures laid onto it would show as patches
// against the canvas.
constexpr tk::Rgb kCanvasBackground{0x0C, 0x0C, 0x0C};

std::filesystem::path program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read the path is empty, and "assets" is then looked for in the working
  // directory.
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

// The override is consulted on every call, but the default is worked out once and kept.
// use_checkout_artwork therefore has to come before the first call made without an override; later
// it changes nothing.
std::filesystem::path output_path() {
  if (output_override()) return *output_override();
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    auto beside = program_folder();
    // Without a checkout the program's folder is returned even if it has no assets, so that
    // check_artwork can name the place where they belong.
    if (std::filesystem::is_directory(beside / "assets", ec) || !checkout_artwork()) return beside;
    return *checkout_artwork();
  }();
  return dir;
}

void use_checkout_artwork(const std::filesystem::path& checkout) { checkout_artwork() = checkout; }

void check_artwork() {
  std::error_code ec;
  const auto assets = output_path() / "assets";
  if (!std::filesystem::is_directory(assets, ec)) {
    throw std::runtime_error("its artwork is missing: no folder " + assets.string() +
                             " (install the assets folder beside the program)");
  }
}

void set_output_path(const std::filesystem::path& dir) {
  if (dir.empty()) output_override().reset();
  else output_override() = dir;
}

Screen::Screen(const tk::Widget& parent, app::MainApplication& controller, std::string_view asset_folder)
    : tk::Owner(parent.interp()),
      controller_(&controller),
      frame_(tk::Frame::create(parent)),
      assets_path_((output_path() / asset_folder).lexically_normal()) {
  // The artwork folder names the screen for whole-program tests, which read it through the tests' own build
  // (pictures are shared between folders, so a picture no longer tells its screen).
  interp().call("set", "::corvelle::artwork_folder(" + frame_.path() + ")", assets_path_.filename().string());
}

Screen::~Screen() { retire(); }

engine::Engine& Screen::engine() const { return controller_->engine(); }

const app::Timings& Screen::timings() const { return controller_->timings(); }

std::filesystem::path Screen::relative_to_assets(std::string_view path) const { return assets_path_ / path; }

namespace {

// The folder the artwork files lie in, as the artwork table names them.
std::filesystem::path assets_root() { return (output_path() / "assets").lexically_normal(); }

}  // namespace

const tk::Photo& Screen::load_picture(std::map<std::string, tk::Photo>& into, const std::string& img,
                                      const tk::Pictures::Source& source) {
  tk::Pictures& pictures = tk::Pictures::of(interp());
  tk::Photo photo = pictures.get(source);
  // The wait comes before the photo is stored, so a failure leaves the map as it was.
  if (pictures_due_) pictures.ensure({photo});
  // A map keeps its elements in place, so the returned reference survives other loads, but loading
  // the same name again replaces the photo behind it.
  auto [it, inserted] = into.insert_or_assign(img, std::move(photo));
  return it->second;
}

const tk::Photo& Screen::load_images(const std::string& img) {
  return load_picture(images, img, picture_source(assets_root(), relative_to_assets(img), !output_override()));
}

tk::CanvasImage Screen::place_image(const std::string& img, double x, double y) {
  const tk::Canvas& c = canvas();
  if (backdrops_open_) {
    // Closed first and reopened only on success, so the first picture that does not qualify ends
    // the backdrops for good.
    backdrops_open_ = false;
    const std::filesystem::path file = relative_to_assets(img);
    const ArtworkFile* known =
        output_override() ? nullptr : find_artwork_file(file.lexically_relative(assets_root()).generic_string());
    // Comparing the whole item list catches anything else drawn meanwhile, such as a rectangle,
    // which the picture might have to blend with.
    if (known && c.items() == backdrop_items_) {
      // A pixel wider on every side than Tk's own placement (which rounds the centre) could make it.
      const Area area{x - known->width / 2.0 - 1, y - known->height / 2.0 - 1, x + known->width / 2.0 + 1,
                      y + known->height / 2.0 + 1};
      const bool overlaps = std::any_of(backdrop_areas_.begin(), backdrop_areas_.end(), [&](const Area& a) {
        // Areas that merely touch do not overlap: 100 px wide pictures centred at x 50 and 152
        // cover -1 to 101 and 101 to 203, whereas a centre at 151 would collide.
        return a.x1 < area.x2 && area.x1 < a.x2 && a.y1 < area.y2 && area.y1 < a.y2;
      });
      if (!overlaps) {
        tk::Pictures::Source source{known->sha256, file, kCanvasBackground};
        tk::CanvasImage item = c.create_image(x, y, load_picture(backdrops, img, source));
        backdrop_items_.push_back(item.id());
        backdrop_areas_.push_back(area);
        backdrops_open_ = true;
        return item;
      }
    }
  }
  return c.create_image(x, y, load_images(img));
}

void Screen::ensure_pictures() {
  // Set before the wait, so that later loads fetch their pixels themselves.
  pictures_due_ = true;
  std::vector<tk::Photo> photos;
  photos.reserve(images.size() + backdrops.size());
  for (const auto& [file, photo] : backdrops) photos.push_back(photo);
  for (const auto& [file, photo] : images) photos.push_back(photo);
  tk::Pictures::of(interp()).ensure(photos);
}

const tk::Canvas& Screen::canvas() const {
  if (!canvas_) throw std::logic_error("the screen has no canvas yet");
  return canvas_;
}

const tk::Canvas& Screen::create_canvas() {
  canvas_ = tk::Canvas::create(frame_, {{"-bg", kCanvasBackgroundName},
                                        {"-height", 720},
                                        {"-width", 1080},
                                        {"-bd", 0},
                                        {"-highlightthickness", 0},
                                        {"-relief", "ridge"}});
  canvas_.place(0, 0);
  return canvas_;
}

void Screen::retire() {
  try {
    frame_.destroy();
  } catch (const std::exception& e) {
    // The destructor runs this too and must not throw, so a failure is reported and release()
    // still follows.
    tk::Interp::report_background_error(e.what());
  }
  release();
}

}  // namespace corvelle::screens
