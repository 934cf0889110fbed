/*
 * Makes Tk photo images by running interpreter commands and ties each to a reference-counted Image
 * whose destructor deletes it. load() has Tk read a file at once, while blank() leaves an image
 * for put() to size and fill through Tk's C interface. A Watch refers to the same Image weakly, so
 * it never delays the deletion.
 */
#include "tk/photo.h"

#include <tcl.h>
#include <tk.h>

#include <stdexcept>

#include "tk/png_pixels.h"

namespace corvelle::tk {

struct Photo::Image {
  Image(Interp& owner, std::string image_name) : interp(&owner), life(owner.life()), name(std::move(image_name)) {}
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (life.expired()) return;  // gone with its interpreter's Tk
    try {
      interp->call("image", "delete", name);
    } catch (...) {
      // Already deleted; nothing left to free.
    }
  }

  Interp* interp;
  // The destructor and put() test this before using interp, a plain pointer that does not keep the
  // interpreter alive.
  std::weak_ptr<void> life;
  std::string name;
};

Photo Photo::load(Interp& interp, const std::filesystem::path& file) {
  std::string name = Interp::unique_name("img");
  try {
    interp.call("image", "create", "photo", name, "-file", file.string());
  } catch (const TclError& e) {
    throw TclError("cannot load image " + file.string() + ": " + e.what());
  }
  // The Image is built only after creation succeeded, so a failed load never tries to delete a
  // photo.
  return Photo(std::make_shared<const Image>(interp, std::move(name)));
}

Photo Photo::blank(Interp& interp) {
  std::string name = Interp::unique_name("img");
  interp.call("image", "create", "photo", name);
  return Photo(std::make_shared<const Image>(interp, std::move(name)));
}

const std::string& Photo::name() const {
  if (!image_) throw std::logic_error("an empty photo has no name");
  return image_->name;
}

// Needs a non-empty photo and a living interpreter, as the call goes straight through image_.
int Photo::width() const { return static_cast<int>(image_->interp->call("image", "width", name()).to_int()); }

int Photo::height() const { return static_cast<int>(image_->interp->call("image", "height", name()).to_int()); }

void Photo::put(const Pixels& pixels) const {
  if (image_->life.expired()) return;  // nothing left to draw into
  Tcl_Interp* raw = image_->interp->raw();
  Tk_PhotoHandle handle = Tk_FindPhoto(raw, name().c_str());
  if (!handle) throw TclError("no photo " + name());
  int width = 0, height = 0;
  Tk_PhotoGetSize(handle, &width, &height);
  if ((width != pixels.width || height != pixels.height) &&
      Tk_PhotoSetSize(raw, handle, pixels.width, pixels.height) != TCL_OK) {
    throw TclError("cannot resize photo " + name());
  }
  Tk_PhotoImageBlock block;
  block.pixelPtr = pixels.rgba.get();
  block.width = pixels.width;
  block.height = pixels.height;
  // Bytes from one row to the next: 40 pixels make 160.
  block.pitch = pixels.width * 4;
  block.pixelSize = 4;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  // SET replaces old pixels, alpha included, instead of blending over them.
  if (Tk_PhotoPutBlock(raw, handle, &block, 0, 0, pixels.width, pixels.height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    throw TclError("cannot put pixels into photo " + name());
  }
}

// Once the last copy has gone, lock() yields null and the cast keeps it null, giving an empty
// Photo.
Photo Photo::Watch::lock() const { return Photo(std::static_pointer_cast<const Image>(image_.lock())); }

Photo::Watch Photo::watch() const {
  Watch w;
  w.image_ = image_;
  return w;
}

}  // namespace corvelle::tk
