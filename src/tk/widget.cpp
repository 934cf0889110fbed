/*
 * Turns typed calls into Tk commands built from a stored path name or item id. Creation obtains a
 * child path, runs the Tk class command with it and wraps the same path in a handle; canvas items
 * keep the number that the canvas's create command answered. Later calls ask Tk afresh and cache
 * nothing, so answers follow the window's present state. Handles don't own what they name: after a
 * destroy or remove, copies still carry the old name.
 */
#include "tk/widget.h"

#include <tcl.h>

#include "tk/photo.h"

namespace corvelle::tk {

// ---- Widget

std::string Widget::create(const Widget& parent, std::string_view class_command, std::string_view prefix,
                           const Options& options) {
  // The name is chosen here and passed to Tk, so the command's answer need not be read.
  std::string path = Interp::unique_child(parent.path(), prefix);
  parent.interp().call(std::string(class_command), path, options);
  return path;
}

void Widget::configure(const Options& options) const {
  // Tk treats configure without options as a query that lists them all, so an empty set is not
  // sent.
  if (!options.empty()) call("configure", options);
}

Obj Widget::cget(std::string_view option) const { return call("cget", option); }

void Widget::destroy() const {
  if (exists()) interp_->call("destroy", path_);
}

bool Widget::exists() const {
  // The order matters: a default-made handle has no interpreter to ask, and winfo fails once the
  // main window is gone, so both are ruled out before the path is looked up.
  return interp_ && interp_->has_main_window() && interp_->call("winfo", "exists", path_).to_bool();
}

// Tk raises an error when asked ismapped about an unknown path; checking exists first makes a
// destroyed widget answer false.
bool Widget::is_mapped() const { return exists() && winfo("ismapped").to_bool(); }

Obj Widget::winfo(std::string_view what) const { return interp_->call("winfo", what, path_); }

int Widget::root_x() const { return static_cast<int>(winfo("rootx").to_int()); }
int Widget::root_y() const { return static_cast<int>(winfo("rooty").to_int()); }
// Tk reports 1 until a new window has been laid out, so a size read straight after creation needs
// the pending layout to run first.
int Widget::width() const { return static_cast<int>(winfo("width").to_int()); }
int Widget::height() const { return static_cast<int>(winfo("height").to_int()); }

// Tk keeps place options that are not named, so a width and height set earlier by the other
// overload stay in force.
void Widget::place(double x, double y) const { interp_->call("place", path_, "-x", x, "-y", y); }

void Widget::place(double x, double y, double w, double h) const {
  interp_->call("place", path_, "-x", x, "-y", y, "-width", w, "-height", h);
}

void Widget::grid(const Options& options) const { interp_->call("grid", path_, options); }

void Widget::pack(const Options& options) const { interp_->call("pack", path_, options); }

void Widget::raise() const { interp_->call("raise", path_); }

void Widget::focus() const { interp_->call("focus", path_); }

std::vector<std::string> Widget::children() const {
  std::vector<std::string> out;
  for (const Obj& c : winfo("children").to_list()) out.push_back(c.str());
  return out;
}

// ---- widget classes

Frame Frame::create(const Widget& parent, const Options& options) {
  return Frame(parent.interp(), Widget::create(parent, "frame", "f", options));
}

Toplevel Toplevel::create(const Widget& parent, const Options& options) {
  return Toplevel(parent.interp(), Widget::create(parent, "toplevel", "top", options));
}

void Toplevel::overrideredirect(bool on) const { interp().call("wm", "overrideredirect", path(), on ? 1 : 0); }

void Toplevel::geometry(std::string_view position) const { interp().call("wm", "geometry", path(), position); }

Label Label::create(const Widget& parent, const Options& options) {
  return Label(parent.interp(), Widget::create(parent, "label", "l", options));
}

Button Button::create(const Widget& parent, const Options& options) {
  return Button(parent.interp(), Widget::create(parent, "button", "b", options));
}

void Button::invoke() const { call("invoke"); }

void Button::set_image(const Photo& photo) const { configure({{"-image", photo.name()}}); }

void Button::set_state(std::string_view state) const { configure({{"-state", state}}); }

Entry Entry::create(const Widget& parent, const Options& options) {
  return Entry(parent.interp(), Widget::create(parent, "entry", "e", options));
}

std::string Entry::get() const { return call("get").str(); }

crypto::SecretText Entry::get_secret() const {
  const Obj text = call("get");
  // The interpreter's result holds the answer too; once it lets go, the answer is this handle's alone and is
  // wiped as it is read.
  Tcl_ResetResult(interp().raw());
  return text.secret_text();
}

// The field is emptied first, so the insert at 0 leaves just the new text. These are two separate
// edits, and a linked variable sees the empty text in between. Tk ignores both while the entry is
// disabled or read-only.
void Entry::set(std::string_view text) const {
  call("delete", 0, "end");
  call("insert", 0, text);
}

void Entry::insert(const Obj& index, std::string_view text) const { call("insert", index, text); }

// The character at last is kept: erasing from 0 to 2 in "abcd" leaves "cd".
void Entry::erase(const Obj& first, const Obj& last) const { call("delete", first, last); }

Combobox Combobox::create(const Widget& parent, const Options& options) {
  return Combobox(parent.interp(), Widget::create(parent, "ttk::combobox", "cb", options));
}

std::string Combobox::get() const { return call("get").str(); }

// Tk accepts text that is not among the values; current() then answers -1.
void Combobox::set(std::string_view text) const { call("set", text); }

int Combobox::current() const { return static_cast<int>(call("current").to_int()); }

// Selecting by index also puts that value's text into the field; an index outside the list is a
// Tcl error.
void Combobox::current(int index) const { call("current", index); }

Scrollbar Scrollbar::create(const Widget& parent, const Options& options) {
  return Scrollbar(parent.interp(), Widget::create(parent, "scrollbar", "sb", options));
}

// ---- canvas and items

Canvas Canvas::create(const Widget& parent, const Options& options) {
  return Canvas(parent.interp(), Widget::create(parent, "canvas", "c", options));
}

CanvasImage Canvas::create_image(double x, double y, const Photo& photo, const Options& options) const {
  // The create command answers with the new item's id, which the handle uses for its later
  // itemconfigure, itemcget and coords calls.
  return CanvasImage(*this, call("create", "image", x, y, "-image", photo.name(), options).to_int());
}

CanvasText Canvas::create_text(double x, double y, const Options& options) const {
  return CanvasText(*this, call("create", "text", x, y, options).to_int());
}

CanvasRectangle Canvas::create_rectangle(double x1, double y1, double x2, double y2, const Options& options) const {
  return CanvasRectangle(*this, call("create", "rectangle", x1, y1, x2, y2, options).to_int());
}

CanvasWindow Canvas::create_window(double x, double y, const Widget& window, const Options& options) const {
  // Tk requires the window's parent to be this canvas or one of the canvas's ancestors.
  return CanvasWindow(*this, call("create", "window", x, y, "-window", window.path(), options).to_int());
}

std::vector<double> Canvas::bbox(const Obj& tag_or_id) const {
  std::vector<double> out;
  // Tk answers with left, top, right and bottom, or with an empty string that reads as an empty
  // list, so callers get four numbers or none and must check before indexing.
  for (const Obj& v : call("bbox", tag_or_id).to_list()) out.push_back(v.to_double());
  return out;
}

void Canvas::delete_items(const Obj& tag_or_id) const { call("delete", tag_or_id); }

std::vector<long long> Canvas::items() const {
  std::vector<long long> out;
  for (const Obj& v : call("find", "all").to_list()) out.push_back(v.to_int());
  return out;
}

void CanvasItem::configure(const Options& options) const {
  if (!options.empty()) canvas_.call("itemconfigure", id_, options);
}

Obj CanvasItem::cget(std::string_view option) const { return canvas_.call("itemcget", id_, option); }

std::vector<double> CanvasItem::coords() const {
  std::vector<double> out;
  for (const Obj& v : canvas_.call("coords", id_).to_list()) out.push_back(v.to_double());
  return out;
}

// Sets absolute coordinates, not an offset. The count must suit the item: two for an image, text
// or window, four for a rectangle, such as 10, 20, 50, 60 for its opposite corners.
void CanvasItem::move_to(const std::vector<double>& coords) const {
  std::vector<Obj> c;
  for (double v : coords) c.emplace_back(v);
  canvas_.call("coords", id_, Obj::list(c));
}

// The handle keeps its id afterwards. Tk does not reuse ids within a canvas, so later calls
// through it match no item rather than a newer one.
void CanvasItem::remove() const { canvas_.call("delete", id_); }

void CanvasImage::set_image(const Photo& photo) const { configure({{"-image", photo.name()}}); }

std::string CanvasImage::image() const { return cget("-image").str(); }

void CanvasText::set_text(std::string_view text) const { configure({{"-text", text}}); }

std::string CanvasText::text() const { return cget("-text").str(); }

void CanvasText::set_fill(std::string_view colour) const { configure({{"-fill", colour}}); }

}  // namespace corvelle::tk
