#pragma once
// A Tk photo image held by C++ handles. Copies of a Photo share the one image; the image is deleted when the
// last copy goes. An item that still shows a deleted image keeps its size and draws an empty area (Tk's rule).
//
// An image is never changed in place once it shows pixels: re-creating a photo under an old name would change
// every item that shows it at once. A picture that changes is another Photo that the items are pointed at.
#include <filesystem>
#include <memory>
#include <string>

#include "tk/interp.h"

namespace corvelle::tk {

struct Pixels;

class Photo {
 public:
  // Reads a PNG (or any format Tk knows) into a new photo with Tk's own reader, now. Throws TclError naming the
  // file when it cannot.
  static Photo load(Interp& interp, const std::filesystem::path& file);
  // A new empty photo (0x0): put() gives it its size and pixels.
  static Photo blank(Interp& interp);

  Photo() = default;

  const std::string& name() const;
  int width() const;
  int height() const;
  explicit operator bool() const { return image_ != nullptr; }
  bool same_image(const Photo& other) const { return image_ == other.image_; }

  // Gives the photo the pixels' size and puts them in at its top-left corner, as Tk's file reader would
  // (alpha as given).
  void put(const Pixels& pixels) const;

  // Watching a photo without keeping it alive (caches of shared photos).
  class Watch {
   public:
    Watch() = default;
    // The photo while any copy of it still lives; an empty Photo after.
    Photo lock() const;
    // Whether every copy has gone (safe on any thread).
    bool expired() const { return image_.expired(); }

   private:
    friend class Photo;
    std::weak_ptr<const void> image_;
  };
  Watch watch() const;

 private:
  struct Image;
  explicit Photo(std::shared_ptr<const Image> image) : image_(std::move(image)) {}

  std::shared_ptr<const Image> image_;
};

}  // namespace corvelle::tk
