#pragma once
// The transaction history: the engine's rows, newest first, drawn five canvas items each on a striped list that
// scrolls with its scroll bar and the mouse wheel, and a refresh button that reads the history again and then
// rests for the refresh cooldown.
#include <string>
#include <vector>

#include "screens/screen.h"
#include "tk/owner.h"
#include "tk/widget.h"

namespace corvelle::engine {
struct HistoryRow;
}

namespace corvelle::screens {

class MainWindowH : public Screen {
 public:
  // Rows are this many list pixels high; the list shows 550 pixels of them.
  static constexpr int kRowHeight = 52;
  static constexpr int kListWidth = 740;
  static constexpr int kListHeight = 550;
  // Background stripes drawn under the rows, so that an empty or short list still looks striped.
  static constexpr int kBackgroundStripes = 11;

  MainWindowH(const tk::Widget& parent, app::MainApplication& controller);

  // The refresh button's command: unless the cooldown runs, starts it, empties the list and draws the history
  // anew once it is read (on a worker).
  void refresh();
  // End of the cooldown: the refresh button works again.
  void enable_button();
  // A wheel movement over the list: delta 120 (one notch up) scrolls one unit up, -120 one unit down.
  void on_mouse_wheel(int delta);

  tk::Button button_6;          // refresh
  bool button_disabled = false;  // true while the cooldown runs
  tk::Canvas inner_canvas;       // the list
  tk::Scrollbar vertical_scrollbar;
  // Item ids of the drawn rows, five per row: stripe, icon, counterpart, amount, date.
  std::vector<long long> elements;

 private:
  void draw_rows(const std::vector<engine::HistoryRow>& rows);
  long long row_text(double x, double y, const std::string& text, const char* fill);
  void fit_scroll_region();

  tk::Timer cooldown_;
};

}  // namespace corvelle::screens
