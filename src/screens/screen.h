#pragma once
// The base of every screen: a Tk frame built from `parent` (the shell's container) and `controller` (the
// shell), its artwork folder, the `images` it has loaded, and its one 1080x720 canvas. A screen is an Owner:
// its commands, bindings, timers and tooltips go when it goes.
//
// Artwork: a screen's folder is given as "assets/<folder>" and resolved against output_path(), the folder that
// holds "assets": the program's own folder (the build puts a link to the checkout's assets/ beside the
// program). Test programs, which have none beside them, use the checkout's (use_checkout_artwork); an installed
// program without its artwork does not start (check_artwork).
//
// Pictures: a screen's images are shared photos (tk::Pictures), one per distinct picture for the whole
// program; their pixels are decoded off the event loop and are in place before the screen first shows
// (ensure_pictures, which show_frame calls), and at once for pictures a screen loads after that.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tk/owner.h"
#include "tk/photo.h"
#include "tk/pictures.h"
#include "tk/widget.h"

namespace corvelle::engine {
class Engine;
}
namespace corvelle::app {
class MainApplication;
struct Timings;
}  // namespace corvelle::app

namespace corvelle::screens {

// The folder that holds "assets".
std::filesystem::path output_path();
// Makes output_path() answer dir (tests with artwork of their own); an empty path restores the default.
void set_output_path(const std::filesystem::path& dir);
// Test programs only: when the program has no assets/ beside it, output_path() answers checkout instead.
void use_checkout_artwork(const std::filesystem::path& checkout);
// Throws std::runtime_error naming the folder when output_path() holds no assets/ folder.
void check_artwork();

class Screen : public tk::Owner {
 public:
  // Steps 1-3 of every screen: the frame (child of parent, no options of its own), controller, empty images.
  Screen(const tk::Widget& parent, app::MainApplication& controller, std::string_view asset_folder);
  ~Screen() override;

  // The screen as Tk sees it: the frame the shell grids and raises.
  const tk::Frame& frame() const { return frame_; }
  app::MainApplication& controller() const { return *controller_; }
  engine::Engine& engine() const;
  const app::Timings& timings() const;

  // The artwork folder joined with a file name; the file need not exist.
  std::filesystem::path relative_to_assets(std::string_view path) const;
  // The photo of the PNG file relative_to_assets(img), shared with every screen that shows the same picture;
  // keeps it in images under img (in place of the one kept there before) and returns it. Throws tk::TclError
  // naming the file when it cannot be read.
  const tk::Photo& load_images(const std::string& img);
  // Loaded images by file name: one per name, the one loaded last.
  std::map<std::string, tk::Photo> images;
  // Returns once every picture in images and backdrops has its pixels; from then on load_images waits for its
  // picture too.
  void ensure_pictures();

  // An image item of the file's picture centred on (x, y) of the canvas. The first pictures of a canvas, as
  // long as each lies under none of those before it (by the sizes in the artwork table), have nothing under
  // them but the canvas background: their items show the picture laid onto that background (tk::flatten_onto),
  // kept in backdrops. Tk draws such a photo by copying it, where a partly transparent one makes it read the
  // window back from the X server and blend at every drawing; the pixels on screen are the same.
  tk::CanvasImage place_image(const std::string& img, double x, double y);
  // Pictures laid onto the canvas background, by file name (shown by the canvas's first items).
  std::map<std::string, tk::Photo> backdrops;

  // The screen's canvas; throws std::logic_error before create_canvas().
  const tk::Canvas& canvas() const;

  // Destroys the screen's widgets, then everything it registered with Tcl. The object stays, inert. The shell
  // calls this when it destroys a screen; the destructor calls it too.
  void retire();

  // A notice the shell passes on to every registered screen (MainApplication::notify_screens), for state that
  // several screens keep for one purpose, such as the parts of a registration. Screens that keep none ignore it.
  virtual void notice(std::string_view what) {}

 protected:
  // The page canvas: bg "#0C0C0C", 1080x720, no border or highlight, relief "ridge", placed at (0, 0).
  const tk::Canvas& create_canvas();

 private:
  app::MainApplication* controller_;
  tk::Frame frame_;
  std::filesystem::path assets_path_;
  tk::Canvas canvas_;
  bool pictures_due_ = false;
  // The items showing backdrops, lowest first, and the areas they cover; closed once anything else is placed.
  struct Area {
    double x1, y1, x2, y2;
  };
  std::vector<long long> backdrop_items_;
  std::vector<Area> backdrop_areas_;
  bool backdrops_open_ = true;
  const tk::Photo& load_picture(std::map<std::string, tk::Photo>& into, const std::string& img,
                                const tk::Pictures::Source& source);
};

}  // namespace corvelle::screens
