#pragma once
// Pictures from PNG files, decoded once per distinct content and shared: every item that shows the same bytes
// shows the one photo. A photo is made at once, empty (0x0: nothing is allocated or drawn for it yet); worker
// threads decode its file (libpng) into a block of pixels, and ensure() hands the block to Tk on the
// event-loop thread (Tk_PhotoPutBlock), which gives the photo its size and pixels.
//
//   tk::Pictures& pictures = tk::Pictures::of(interp);
//   tk::Photo p = pictures.get({sha256_of_the_bytes, file});   // empty; decoding starts (unless held)
//   pictures.ensure({p});                                     // size and pixels in place: it may show now
//
// Order: new pictures are decoded as they are asked for, unless the library holds them (hold(true)); held ones
// start with start_held(). ensure() moves the pictures it is given ahead of everything else and helps decode
// them on the calling thread. A decoded block waits for ensure(): pictures of screens nobody has looked at yet
// cost neither Tk's copies nor any drawing.
//
// Shared photos are never changed once they have their pixels: a screen that shows another picture points its
// items at another photo. A picture that cannot be decoded is reported on standard error and stays empty.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/photo.h"
#include "tk/png_pixels.h"

namespace corvelle::tk {

class Pictures {
 public:
  // The interpreter's library, made on first use; it goes with the interpreter.
  static Pictures& of(Interp& interp);

  struct Source {
    std::string key;             // equal keys mean equal pictures (a hash of the file's bytes)
    std::filesystem::path file;  // the PNG file
    // Set: the picture laid onto a plain surface of this colour (flatten_onto), a photo of its own.
    std::optional<Rgb> onto;
  };

  // The photo showing the source's picture: the one given out for its key before while any copy of that
  // photo lives, else a new empty one, queued for decoding (or held, see hold()).
  Photo get(const Source& source);

  // While on, new pictures wait for start_held() (or ensure()) before any worker decodes them.
  void hold(bool on) { holding_ = on; }
  // Queues every held picture, in the order they were asked for.
  void start_held();

  // Returns once every given photo has its size and pixels (or has failed). Photos not made here are left
  // alone.
  void ensure(const std::vector<Photo>& photos);

  // Pictures of live photos whose pixels are not in their photo yet.
  std::size_t pending() const;

  struct Job;

  explicit Pictures(Interp& interp) : interp_(&interp) {}
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;
  ~Pictures();

 private:
  struct Slot {
    Photo::Watch photo;
    std::shared_ptr<Job> job;
  };

  Interp* interp_;
  bool holding_ = false;
  std::map<std::string, Slot> slots_;
  std::vector<std::shared_ptr<Job>> held_;
};

}  // namespace corvelle::tk
