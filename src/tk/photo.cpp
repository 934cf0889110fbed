#include "tk/photo.h"

namespace corvelle::tk {

Photo Photo::load(Interp& interp, const std::filesystem::path& file) {
  std::string name = Interp::unique_name("img");
  try {
    interp.call("image", "create", "photo", name, "-file", file.string());
  } catch (const TclError& e) {
    throw TclError("cannot load image " + file.string() + ": " + e.what());
  }
  return Photo(interp, std::move(name));
}

Photo::Photo(Photo&& other) noexcept
    : interp_(other.interp_), life_(std::move(other.life_)), name_(std::move(other.name_)) {
  other.interp_ = nullptr;
  other.name_.clear();
}

Photo& Photo::operator=(Photo&& other) noexcept {
  if (this != &other) {
    reset();
    interp_ = other.interp_;
    life_ = std::move(other.life_);
    name_ = std::move(other.name_);
    other.interp_ = nullptr;
    other.name_.clear();
  }
  return *this;
}

Photo::~Photo() { reset(); }

void Photo::reset() noexcept {
  if (interp_ && !name_.empty() && !life_.expired()) {
    try {
      interp_->call("image", "delete", name_);
    } catch (...) {
      // Already gone with its interpreter's Tk; nothing left to free.
    }
  }
  interp_ = nullptr;
  name_.clear();
}

int Photo::width() const { return static_cast<int>(interp_->call("image", "width", name_).to_int()); }

int Photo::height() const { return static_cast<int>(interp_->call("image", "height", name_).to_int()); }

}  // namespace corvelle::tk
