#include "screens/screen.h"

#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "app/main_application.h"

namespace corvelle::screens {
namespace {

std::optional<std::filesystem::path>& output_override() {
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
    if (!beside.empty() && std::filesystem::is_directory(beside / "assets", ec)) return beside;
    return std::filesystem::path(CORVELLE_CHECKOUT_DIR);
  }();
  return dir;
}

void set_output_path(const std::filesystem::path& dir) {
  if (dir.empty()) output_override().reset();
  else output_override() = dir;
}

Screen::Screen(const tk::Widget& parent, app::MainApplication& controller, std::string_view asset_folder)
    : tk::Owner(parent.interp()),
      controller_(&controller),
      frame_(tk::Frame::create(parent)),
      assets_path_((output_path() / asset_folder).lexically_normal()) {}

Screen::~Screen() { retire(); }

engine::Engine& Screen::engine() const { return controller_->engine(); }

const app::Timings& Screen::timings() const { return controller_->timings(); }

std::filesystem::path Screen::relative_to_assets(std::string_view path) const { return assets_path_ / path; }

const tk::Photo& Screen::load_images(const std::string& img) {
  tk::Photo photo = tk::Photo::load(interp(), relative_to_assets(img));
  auto [it, inserted] = images.insert_or_assign(img, std::move(photo));
  return it->second;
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
