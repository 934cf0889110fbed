#pragma once
// What a screen draws, read back through Tcl, and its comparison with a table of what it should draw. The
// tables live with the tests of each screen family; this header only reads and compares.
//
// A screen's drawing is read as two lists: its canvas items in stacking order (creation order, since nothing
// restacks them), each a text (text, top-left corner or other anchor point, anchor, font, fill), an image
// (artwork file as the screen loaded it, centre) or a rectangle (corners, fill); and the widgets placed on its
// canvas in creation order (kind, artwork of a button, place). Widgets are placed at whole pixels: a table gives
// the place as the layout has it and the comparison rounds it as Tk does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/main_application.h"
#include "gui/harness.h"
#include "screens/screen.h"

namespace corvelle::test::layout {

struct Font {
  std::string family;
  int px = 0;
  bool operator==(const Font&) const = default;
};
inline Font regular(int px) { return {"SFProDisplay Regular", px}; }
inline Font medium(int px) { return {"SFProDisplay Medium", px}; }
inline Font semibold(int px) { return {"SFProDisplay Semibold", px}; }

inline constexpr const char* kWhite = "#FFFFFF";
inline constexpr const char* kLabelGrey = "#464646";
inline constexpr const char* kErrorRed = "#D03939";
inline constexpr const char* kGreen = "#1ACD8D";
inline constexpr const char* kPanel = "#121212";
inline constexpr const char* kStripe = "#171717";

struct Text {
  std::string text;
  double x = 0, y = 0;
  Font font;
  std::string fill;
  std::string anchor = "nw";
};
struct Image {
  std::string file;
  double x = 0, y = 0;
  bool operator==(const Image&) const = default;
};
struct Rect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string fill;
  bool operator==(const Rect&) const = default;
};
struct Placed {
  std::string kind;  // Tk's class: "Button", "Entry", "Frame", "TCombobox"
  std::string file;  // a button's artwork; "" for other widgets
  double x = 0, y = 0, width = 0, height = 0;
};

inline Placed button(std::string file, double x, double y, double width, double height) {
  return {"Button", std::move(file), x, y, width, height};
}
inline Placed entry(double x, double y, double width, double height) { return {"Entry", "", x, y, width, height}; }

using Item = std::variant<Text, Image, Rect>;

// What a screen draws: its canvas items in stacking order, and the widgets placed on its canvas in creation
// order (widgets lie above every canvas item). The builders append in the order they are called.
struct Layout {
  std::vector<Item> items;
  std::vector<Placed> widgets;

  Layout& text(std::string text, double x, double y, Font font, std::string fill) {
    items.push_back(Text{std::move(text), x, y, std::move(font), std::move(fill)});
    return *this;
  }
  // The message line of a form: empty until a handler writes into it, 12 px, error red.
  Layout& message_line(double x, double y) { return text("", x, y, medium(12), kErrorRed); }
  Layout& image(std::string file, double x, double y) {
    items.push_back(Image{std::move(file), x, y});
    return *this;
  }
  Layout& rect(double x1, double y1, double x2, double y2, std::string fill) {
    items.push_back(Rect{x1, y1, x2, y2, std::move(fill)});
    return *this;
  }
  Layout& widget(Placed p) {
    widgets.push_back(std::move(p));
    return *this;
  }
};

inline bool same(const Text& expected, const Text& drawn) {
  return expected.text == drawn.text && expected.x == drawn.x && expected.y == drawn.y && expected.font == drawn.font &&
         expected.fill == drawn.fill && expected.anchor == drawn.anchor;
}
// Files with the same bytes share one photo, so a drawn picture goes by every name of the screen's files that
// hold it ("a.png = b.png"); the table's file must be one of them.
inline bool same_file(const std::string& expected, const std::string& drawn) {
  if (expected == drawn) return true;
  const std::string sep = " = ";
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = drawn.find(sep, from);
    if (drawn.compare(from, to == std::string::npos ? std::string::npos : to - from, expected) == 0) return true;
    if (to == std::string::npos) return false;
    from = to + sep.size();
  }
}
inline bool same(const Image& expected, const Image& drawn) {
  return same_file(expected.file, drawn.file) && expected.x == drawn.x && expected.y == drawn.y;
}
inline bool same(const Rect& expected, const Rect& drawn) { return expected == drawn; }
inline bool same(const Item& expected, const Item& drawn) {
  return expected.index() == drawn.index() &&
         std::visit([&](const auto& e) { return same(e, std::get<std::decay_t<decltype(e)>>(drawn)); }, expected);
}
// Tk's placer keeps whole pixels, rounding a fractional place to the nearest one.
inline bool same(const Placed& expected, const Placed& drawn) {
  auto px = [](double v) { return std::lround(v); };
  return expected.kind == drawn.kind && same_file(expected.file, drawn.file) && px(expected.x) == px(drawn.x) &&
         px(expected.y) == px(drawn.y) && px(expected.width) == px(drawn.width) &&
         px(expected.height) == px(drawn.height);
}

inline std::ostream& operator<<(std::ostream& os, const Font& f) { return os << "\"" << f.family << "\" " << f.px; }
inline std::ostream& operator<<(std::ostream& os, const Text& t) {
  return os << "text \"" << t.text << "\" at (" << t.x << ", " << t.y << ") anchor " << t.anchor << ", font " << t.font
            << ", fill \"" << t.fill << "\"";
}
inline std::ostream& operator<<(std::ostream& os, const Image& i) {
  return os << "image \"" << i.file << "\" at (" << i.x << ", " << i.y << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "rectangle (" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ") fill \"" << r.fill << "\"";
}
inline std::ostream& operator<<(std::ostream& os, const Placed& p) {
  os << p.kind;
  if (!p.file.empty()) os << " \"" << p.file << "\"";
  return os << " at (" << p.x << ", " << p.y << ") " << p.width << "x" << p.height;
}

inline std::ostream& operator<<(std::ostream& os, const Item& item) {
  std::visit([&](const auto& i) { os << i; }, item);
  return os;
}

// The artwork files a photo came from, by the names the screen keeps it under.
inline std::string file_of(const screens::Screen& s, const std::string& photo) {
  if (photo.empty()) return "";
  std::string names;
  for (const auto* kept : {&s.backdrops, &s.images}) {
    for (const auto& [file, image] : *kept) {
      if (image.name() == photo) names += (names.empty() ? "" : " = ") + file;
    }
  }
  if (names.empty()) return "(a photo the screen no longer keeps: " + photo + ")";
  return names;
}

// Reads what `canvas` (the screen's own, or a canvas inside it) shows; artwork is named by the screen's images.
inline Layout read_canvas(const screens::Screen& s, const tk::Canvas& canvas) {
  tk::Interp& in = canvas.interp();
  auto call = [&](auto&&... words) { return in.call(canvas.path(), std::forward<decltype(words)>(words)...); };
  auto numbers = [](const tk::Obj& list) {
    std::vector<double> out;
    for (const tk::Obj& v : list.to_list()) out.push_back(v.to_double());
    return out;
  };
  Layout drawn;
  for (const tk::Obj& id : call("find", "all").to_list()) {
    const std::string type = call("type", id).str();
    const std::vector<double> at = numbers(call("coords", id));
    if (type == "text") {
      const std::vector<tk::Obj> font = call("itemcget", id, "-font").to_list();
      Font f{font.empty() ? "" : font[0].str(), font.size() > 1 ? -static_cast<int>(font[1].to_int()) : 0};
      drawn.items.push_back(Text{call("itemcget", id, "-text").str(), at.at(0), at.at(1), f,
                                 call("itemcget", id, "-fill").str(), call("itemcget", id, "-anchor").str()});
    } else if (type == "image") {
      drawn.items.push_back(Image{file_of(s, call("itemcget", id, "-image").str()), at.at(0), at.at(1)});
    } else if (type == "rectangle") {
      drawn.items.push_back(Rect{at.at(0), at.at(1), at.at(2), at.at(3), call("itemcget", id, "-fill").str()});
    } else {
      ADD_FAILURE() << "a canvas item of a kind no table describes: " << type;
    }
  }
  for (const std::string& path : canvas.children()) {
    const std::string kind = in.call("winfo", "class", path).str();
    const std::string manager = in.call("winfo", "manager", path).str();
    if (manager != "place") {
      drawn.widgets.push_back({kind + " (not placed: \"" + manager + "\")"});
      continue;
    }
    std::map<std::string, double> place;
    const std::vector<tk::Obj> info = in.call("place", "info", path).to_list();
    for (size_t i = 0; i + 1 < info.size(); i += 2) {
      const std::string value = info[i + 1].str();
      place[info[i].str()] = value.empty() ? 0 : std::atof(value.c_str());
    }
    const std::string file = kind == "Button" ? file_of(s, in.call(path, "cget", "-image").str()) : "";
    drawn.widgets.push_back({kind, file, place["-x"], place["-y"], place["-width"], place["-height"]});
  }
  return drawn;
}
inline Layout read_screen(const screens::Screen& s) { return read_canvas(s, s.canvas()); }

// Reports every item that differs from the table, by its place in the list, and a list that is longer or
// shorter than the table.
template <class T>
void expect_items(const std::string& screen, const char* kind, const std::vector<T>& expected,
                  const std::vector<T>& drawn) {
  const size_t n = std::max(expected.size(), drawn.size());
  int reported = 0;
  for (size_t i = 0; i < n && reported < 8; ++i) {
    const bool has_expected = i < expected.size(), has_drawn = i < drawn.size();
    if (has_expected && has_drawn && same(expected[i], drawn[i])) continue;
    ++reported;
    std::ostringstream msg;
    msg << screen << ", " << kind << " #" << i + 1 << ":";
    if (has_expected) msg << "\n  the table has " << expected[i];
    if (has_drawn) msg << "\n  the screen has " << drawn[i];
    if (!has_expected) msg << "\n  (not in the table)";
    if (!has_drawn) msg << "\n  (not drawn)";
    ADD_FAILURE() << msg.str();
  }
  EXPECT_EQ(expected.size(), drawn.size()) << screen << ": number of " << kind << "s";
}

inline void expect_layout(const std::string& screen, const Layout& expected, const Layout& drawn) {
  expect_items(screen, "canvas item", expected.items, drawn.items);
  expect_items(screen, "placed widget", expected.widgets, drawn.widgets);
}

// Each screen of the table, found in the shell's registry under its key, against its layout.
using Table = std::vector<std::pair<std::string, Layout>>;
inline void expect_screens(app::MainApplication& shell, const Table& table) {
  for (const auto& [key, expected] : table) {
    const screens::Screen* s = shell.frame(key);
    if (!s) {
      ADD_FAILURE() << key << " was not built";
      continue;
    }
    expect_layout(key, expected, read_screen(*s));
  }
}

}  // namespace corvelle::test::layout
