#pragma once
// A Tk photo image owned by one C++ object. Every load creates a new image name: re-creating a photo under an
// old name would change every item that shows it at once. Dropping the Photo deletes the image; an item that
// still shows it keeps its size and draws an empty area (Tk's rule for deleted images).
#include <filesystem>
#include <memory>
#include <string>

#include "tk/interp.h"

namespace corvelle::tk {

class Photo {
 public:
  // Reads a PNG (or any format Tk knows) into a new photo. Throws TclError naming the file when it cannot.
  static Photo load(Interp& interp, const std::filesystem::path& file);

  Photo(Photo&& other) noexcept;
  Photo& operator=(Photo&& other) noexcept;
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  ~Photo();

  const std::string& name() const { return name_; }
  int width() const;
  int height() const;

 private:
  Photo(Interp& interp, std::string name) : interp_(&interp), life_(interp.life()), name_(std::move(name)) {}
  void reset() noexcept;

  Interp* interp_ = nullptr;
  std::weak_ptr<void> life_;
  std::string name_;
};

}  // namespace corvelle::tk
