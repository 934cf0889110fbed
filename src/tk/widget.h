#pragma once
// Typed handles for Tk widgets and canvas items. A handle is a path name (or item id) plus the interpreter:
// copying one copies the name, and Tk's window tree owns the widget itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"
#include "tk/obj.h"

namespace corvelle::tk {

class Photo;

class Widget {
 public:
  Widget() = default;
  Widget(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}

  Interp& interp() const { return *interp_; }
  const std::string& path() const { return path_; }
  explicit operator bool() const { return interp_ != nullptr; }
  bool operator==(const Widget& other) const { return path_ == other.path_; }

  // <path> <words...>
  template <class... Words>
  Obj call(Words&&... words) const {
    return interp_->call(path_, std::forward<Words>(words)...);
  }
  void configure(const Options& options) const;
  Obj cget(std::string_view option) const;

  // Destroys the widget and its children; nothing happens when it is already gone.
  void destroy() const;
  bool exists() const;
  bool is_mapped() const;
  // winfo <what> <path>
  Obj winfo(std::string_view what) const;
  int root_x() const;
  int root_y() const;
  int width() const;
  int height() const;

  // Geometry managers.
  void place(double x, double y) const;
  void place(double x, double y, double width, double height) const;
  void grid(const Options& options) const;
  void pack(const Options& options = {}) const;
  // Stacking order among siblings.
  void raise() const;
  void focus() const;

  // The children in Tk's stacking order, lowest first.
  std::vector<std::string> children() const;

 protected:
  // Creates a widget of the given Tk class command below parent and returns its path.
  static std::string create(const Widget& parent, std::string_view class_command, std::string_view prefix,
                            const Options& options);

 private:
  Interp* interp_ = nullptr;
  std::string path_;
};

class Frame : public Widget {
 public:
  using Widget::Widget;
  static Frame create(const Widget& parent, const Options& options = {});
};

class Toplevel : public Widget {
 public:
  using Widget::Widget;
  static Toplevel create(const Widget& parent, const Options& options = {});
  void overrideredirect(bool on) const;
  // wm geometry <path> <position>, for example "+20+40".
  void geometry(std::string_view position) const;
};

class Label : public Widget {
 public:
  using Widget::Widget;
  static Label create(const Widget& parent, const Options& options = {});
};

class Button : public Widget {
 public:
  using Widget::Widget;
  static Button create(const Widget& parent, const Options& options = {});
  // Runs the command as a click would; a disabled button does nothing.
  void invoke() const;
  void set_image(const Photo& photo) const;
  void set_state(std::string_view state) const;  // "normal" or "disabled"
};

class Entry : public Widget {
 public:
  using Widget::Widget;
  static Entry create(const Widget& parent, const Options& options = {});
  std::string get() const;
  // The text of a field that holds a secret (a password, a word of a recovery phrase): copied once from Tcl
  // into wiped storage, and Tcl's own copy made for the answer is overwritten before Tcl frees it.
  crypto::SecretText get_secret() const;
  // Replaces the whole text.
  void set(std::string_view text) const;
  void insert(const Obj& index, std::string_view text) const;
  void erase(const Obj& first, const Obj& last) const;
};

// A themed (ttk) combobox.
class Combobox : public Widget {
 public:
  using Widget::Widget;
  static Combobox create(const Widget& parent, const Options& options = {});
  std::string get() const;
  void set(std::string_view text) const;
  int current() const;  // -1 when the text is not one of the values
  void current(int index) const;
};

class Scrollbar : public Widget {
 public:
  using Widget::Widget;
  static Scrollbar create(const Widget& parent, const Options& options = {});
};

class Canvas;

class CanvasItem {
 public:
  CanvasItem() = default;
  CanvasItem(const Widget& canvas, long long id) : canvas_(canvas), id_(id) {}
  const Widget& canvas() const { return canvas_; }
  long long id() const { return id_; }
  void configure(const Options& options) const;
  Obj cget(std::string_view option) const;
  std::vector<double> coords() const;
  void move_to(const std::vector<double>& coords) const;
  // Deletes the item from its canvas.
  void remove() const;

 private:
  Widget canvas_;
  long long id_ = 0;
};

class CanvasImage : public CanvasItem {
 public:
  using CanvasItem::CanvasItem;
  void set_image(const Photo& photo) const;
  std::string image() const;
};

class CanvasText : public CanvasItem {
 public:
  using CanvasItem::CanvasItem;
  void set_text(std::string_view text) const;
  std::string text() const;
  void set_fill(std::string_view colour) const;
};

using CanvasRectangle = CanvasItem;
using CanvasWindow = CanvasItem;

class Canvas : public Widget {
 public:
  using Widget::Widget;
  static Canvas create(const Widget& parent, const Options& options = {});
  // An image item centred on (x, y) unless options give another anchor.
  CanvasImage create_image(double x, double y, const Photo& photo, const Options& options = {}) const;
  CanvasText create_text(double x, double y, const Options& options) const;
  CanvasRectangle create_rectangle(double x1, double y1, double x2, double y2, const Options& options) const;
  CanvasWindow create_window(double x, double y, const Widget& window, const Options& options = {}) const;
  // bbox of a tag or id ("all"); empty when nothing matches.
  std::vector<double> bbox(const Obj& tag_or_id) const;
  void delete_items(const Obj& tag_or_id) const;
  // Ids of the items in display order, lowest first.
  std::vector<long long> items() const;
};

}  // namespace corvelle::tk
