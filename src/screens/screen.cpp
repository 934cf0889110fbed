#include "screens/screen.h"

#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "app/main_application.h"
#include "screens/artwork.h"
#include "tk/pictures.h"

namespace corvelle::screens {
namespace {

std::optional<std::filesystem::path>& output_override() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

std::optional<std::filesystem::path>& checkout_artwork() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

std::filesystem::path program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::filesystem::path output_path() {
  if (output_override()) return *output_override();
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    auto beside = program_folder();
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

const tk::Photo& Screen::load_images(const std::string& img) {
  const std::filesystem::path root = output_path();
  const tk::Pictures::Source source =
      picture_source((root / "assets").lexically_normal(), relative_to_assets(img), !output_override());
  tk::Pictures& pictures = tk::Pictures::of(interp());
  tk::Photo photo = pictures.get(source);
  if (pictures_due_) pictures.ensure({photo});
  auto [it, inserted] = images.insert_or_assign(img, std::move(photo));
  return it->second;
}

void Screen::ensure_pictures() {
  pictures_due_ = true;
  std::vector<tk::Photo> photos;
  photos.reserve(images.size());
  for (const auto& [file, photo] : images) photos.push_back(photo);
  tk::Pictures::of(interp()).ensure(photos);
}

const tk::Canvas& Screen::canvas() const {
  if (!canvas_) throw std::logic_error("the screen has no canvas yet");
  return canvas_;
}

const tk::Canvas& Screen::create_canvas() {
  canvas_ = tk::Canvas::create(frame_, {{"-bg", "#0C0C0C"},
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
    tk::Interp::report_background_error(e.what());
  }
  release();
}

}  // namespace corvelle::screens
