#include "screens/account/main_window_h.h"

#include "app/main_application.h"
#include "app/timings.h"
#include "engine/engine.h"
#include "engine/history.h"
#include "engine/wallet_entry.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "tk/background.h"
#include "tk/toolkit.h"

namespace corvelle::screens {
namespace {

const Font row_font = regular(12);

// Rows alternate between the stripe colour and the panel colour, the first row striped.
const char* stripe_fill(int index) { return index % 2 == 0 ? colour::kStripe : colour::kPanel; }

// The quotient rounded towards minus infinity, as the wheel's notches are counted.
int floor_div(int a, int b) {
  int q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

tk::Obj as_list(const std::vector<double>& numbers) {
  std::vector<tk::Obj> items(numbers.begin(), numbers.end());
  return tk::Obj::list(items);
}

}  // namespace

MainWindowH::MainWindowH(const tk::Widget& parent, app::MainApplication& controller)
    : Screen(parent, controller, "assets/frame6"), cooldown_(*this) {
  create_canvas();
  canvas_image(*this, "image_1.png", 540, 360);
  side_bar(*this,
           {.log_out = "button_1.png",
            .foot = "image_2.png",
            .top = "image_3.png",
            .dashboard = "button_2.png",
            .send = "button_3.png",
            .history = "button_4.png",
            .settings = "button_5.png"},
           Section::History);

  button_6 = image_button(*this, "button_6.png", {1027, 78, 16, 16}, [this] { refresh(); },
                          {.beneath = colour::kPanel, .state = std::nullopt, .bg = colour::kPanel});
  attach_tooltip(*this, button_6, "Refresh history");
  button_disabled = false;

  canvas_text(*this, 350, 68, "Transaction History", medium(16), colour::kText);
  canvas_image(*this, "image_5.png", 150, 75);

  // The theme is the whole program's: the token transfer screen, built after this one, sets its own.
  tk::theme_use(interp(), "clam");

  // The list takes the place of a content panel: a frame holding a canvas of its own and a classic scroll bar.
  const tk::Frame outer_frame = tk::Frame::create(canvas(), {{"-bg", colour::kPanel}});
  outer_frame.place(320, 104);
  // Tk's classic bar comes in its light default grey, a bright stripe down the dark page: trough, slider and
  // arrows take the program's own panel, divider and label greys instead. Its width stays the toolkit's.
  vertical_scrollbar = tk::Scrollbar::create(outer_frame, {{"-orient", "vertical"},
                                                           {"-troughcolor", colour::kPanel},
                                                           {"-bg", colour::kDisabledBody},
                                                           {"-activebackground", colour::kLabel},
                                                           {"-highlightbackground", colour::kPanel},
                                                           {"-highlightcolor", colour::kPanel},
                                                           {"-relief", "flat"}});
  vertical_scrollbar.pack({{"-side", "right"}, {"-fill", "y"}});
  inner_canvas = tk::Canvas::create(outer_frame, {{"-bg", colour::kPanel},
                                                   {"-width", kListWidth},
                                                   {"-height", kListHeight},
                                                   {"-bd", 0},
                                                   {"-highlightthickness", 0},
                                                   {"-relief", "ridge"},
                                                   {"-yscrollcommand",
                                                    tk::Obj::list({vertical_scrollbar.path(), "set"})}});
  inner_canvas.pack({{"-side", "left"}, {"-fill", "both"}, {"-expand", 1}});
  bind_mouse_wheel(inner_canvas, [this](int delta) { on_mouse_wheel(delta); });

  load_images("image_9_2.png");
  load_images("image_16.png");

  for (int k = 0; k < kBackgroundStripes; ++k) {
    inner_canvas.create_rectangle(0, kRowHeight * k, kListWidth, kRowHeight * (k + 1),
                                  {{"-fill", stripe_fill(k)}, {"-outline", ""}});
  }

  // The rows the wallet entry read; a screen built without them reads them itself.
  const engine::WalletEntryReads* reads = controller.entry_reads();
  draw_rows(reads ? reads->history.get() : engine().get_history());

  vertical_scrollbar.configure({{"-command", tk::Obj::list({inner_canvas.path(), "yview"})}});
  fit_scroll_region();
}

void MainWindowH::draw_rows(const std::vector<engine::HistoryRow>& rows) {
  elements.clear();
  const tk::Photo& ether_icon = images.at("image_9_2.png");
  const tk::Photo& token_icon = images.at("image_16.png");
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const engine::HistoryRow& row = rows[static_cast<size_t>(i)];
    const double top = kRowHeight * i;
    const double middle = top + kRowHeight / 2.0;
    elements.push_back(inner_canvas
                           .create_rectangle(0, top, kListWidth, top + kRowHeight,
                                             {{"-fill", stripe_fill(i)}, {"-outline", ""}})
                           .id());
    elements.push_back(inner_canvas.create_image(40, middle, row.label == "ETH" ? ether_icon : token_icon).id());
    elements.push_back(row_text(400, middle, row.counterpart, "white"));
    elements.push_back(row_text(110, middle, row.amount, "white"));
    elements.push_back(row_text(679, middle, row.date, "grey"));
  }
}

long long MainWindowH::row_text(double x, double y, const std::string& text, const char* fill) {
  // The program's own 12-pixel type: in the platform's default font a date centred at 679 runs past the list's
  // right edge, and an amount into the row's icon.
  return inner_canvas.create_text(x, y, {{"-text", text}, {"-fill", fill}, {"-font", row_font.tcl()}}).id();
}

void MainWindowH::fit_scroll_region() {
  inner_canvas.configure({{"-scrollregion", as_list(inner_canvas.bbox("all"))}});
}

void MainWindowH::refresh() {
  if (button_disabled) return;
  button_6.set_state("disabled");
  button_disabled = true;
  // The cooldown counts from the click, not from the end of a slow read.
  cooldown_.start(timings().refresh_cooldown_ms, [this] { enable_button(); });

  for (long long id : elements) inner_canvas.delete_items(id);
  fit_scroll_region();
  // The window keeps drawing while the explorer answers. A failed read reaches the background-error report and
  // leaves the list empty.
  engine::Engine& e = engine();
  tk::in_background<std::vector<engine::HistoryRow>>(
      *this, [&e] { return e.get_history(); },
      [this](tk::Outcome<std::vector<engine::HistoryRow>>& r) {
        draw_rows(r.value());
        fit_scroll_region();
      });
}

void MainWindowH::enable_button() {
  button_6.set_state("normal");
  button_disabled = false;
}

void MainWindowH::on_mouse_wheel(int delta) {
  inner_canvas.call("yview", "scroll", -floor_div(delta, 120), "units");
}

}  // namespace corvelle::screens
