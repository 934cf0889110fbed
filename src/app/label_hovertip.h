#pragma once
// A hover tooltip: a small borderless window with a text just below a widget, shown once the pointer has rested
// on the widget for hover_delay ms and taken away when the pointer leaves or a mouse button is pressed.
// OnHoverTooltipBase watches the pointer, runs the delay and owns the tip window; LabelHovertip fills the tip
// window with one label. A tooltip made by a screen belongs to that screen (Owner::adopt) and goes with it.
#include <string>
#include <utility>

#include "tk/owner.h"
#include "tk/widget.h"

namespace corvelle::app {

class OnHoverTooltipBase : public tk::Owner {
 public:
  OnHoverTooltipBase(const tk::Widget& anchor_widget, int hover_delay = 1000);
  ~OnHoverTooltipBase() override;

  // Shows the tip now, unless it shows already.
  void showtip();
  // Cancels a pending show and removes the tip if it shows.
  void hidetip();
  // Arms the show timer (cancelling one that is pending).
  void schedule();
  void unschedule();
  // The tip's offset from the anchor's top-left corner: 20 right, the anchor's height plus 1 down.
  std::pair<int, int> get_position() const;
  // Moves the tip window to the anchor's place on the display plus that offset (position only, no size).
  void position_window();
  // Fills the tip window.
  virtual void showcontents() = 0;

  const tk::Widget& anchor_widget() const { return anchor_widget_; }
  int hover_delay() const { return hover_delay_; }
  // The tip window while the tip shows; an empty handle otherwise.
  const tk::Toplevel& tipwindow() const { return tipwindow_; }

 private:
  void on_enter();

  tk::Widget anchor_widget_;
  int hover_delay_;
  tk::Toplevel tipwindow_;
  tk::Timer timer_;
};

class LabelHovertip : public OnHoverTooltipBase {
 public:
  // kwargs are further label options; they must not repeat the five that showcontents sets itself.
  LabelHovertip(const tk::Widget& anchor_widget, std::string text, int hover_delay = 1000, tk::Options kwargs = {});

  // One label in the tip window: justify left, background "#121212", foreground white, relief solid, border 1,
  // then the text and kwargs; packed with the default packing.
  void showcontents() override;

 private:
  tk::Options kwargs_;
};

}  // namespace corvelle::app
