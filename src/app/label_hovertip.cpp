/*
 * Pointer events on the anchor widget drive a tip window through two states, absent and shown.
 * Entering leads to showtip, directly or through the timer, which creates the window, places it
 * and lets the derived class fill it; leaving or pressing a button leads to hidetip, which undoes
 * either stage. The tipwindow_ handle is the shared state: while it is set, showtip does nothing.
 */
#include "app/label_hovertip.h"

#include "tk/toolkit.h"

namespace corvelle::app {

OnHoverTooltipBase::OnHoverTooltipBase(const tk::Widget& anchor_widget, int hover_delay)
    : tk::Owner(anchor_widget.interp()), anchor_widget_(anchor_widget), hover_delay_(hover_delay), timer_(*this) {
  bind(anchor_widget_, "<Enter>", [this](const tk::Event&) { on_enter(); });
  bind(anchor_widget_, "<Leave>", [this](const tk::Event&) { hidetip(); });
  bind(anchor_widget_, "<Button>", [this](const tk::Event&) { hidetip(); });
}

// The derived part is already gone here, which is fine because hidetip calls no virtual method.
OnHoverTooltipBase::~OnHoverTooltipBase() { hidetip(); }

void OnHoverTooltipBase::on_enter() {
  if (hover_delay_ == 0) {
    showtip();
  } else {
    schedule();
  }
}

void OnHoverTooltipBase::schedule() {
  unschedule();
  timer_.start(hover_delay_, [this] { showtip(); });
}

void OnHoverTooltipBase::unschedule() { timer_.cancel(); }

void OnHoverTooltipBase::hidetip() {
  unschedule();
  // The member is emptied before the destroy, so anything that runs during it already sees no tip.
  tk::Toplevel tip = std::exchange(tipwindow_, tk::Toplevel());
  if (tip) {
    try {
      tip.destroy();
    } catch (const tk::TclError&) {
      // Gone already, for example together with its anchor.
    }
  }
}

void OnHoverTooltipBase::showtip() {
  if (tipwindow_) return;
  // An anchor destroyed while the show was pending has nothing left to describe.
  if (!anchor_widget_.exists()) return;
  tipwindow_ = tk::Toplevel::create(anchor_widget_);
  tipwindow_.overrideredirect(true);
  position_window();
  showcontents();
  tk::update_idletasks(interp());
  // Idle callbacks run by the update may have hidden the tip, so the handle is tested again.
  if (tipwindow_) tipwindow_.raise();
}

std::pair<int, int> OnHoverTooltipBase::get_position() const { return {20, anchor_widget_.height() + 1}; }

void OnHoverTooltipBase::position_window() {
  auto [dx, dy] = get_position();
  int x = anchor_widget_.root_x() + dx;
  int y = anchor_widget_.root_y() + dy;
  // An anchor at (100, 200) that is 30 high gives the offset {20, 31} and so "+120+231".
  tipwindow_.geometry("+" + std::to_string(x) + "+" + std::to_string(y));
}

LabelHovertip::LabelHovertip(const tk::Widget& anchor_widget, std::string text, int hover_delay, tk::Options kwargs)
    : OnHoverTooltipBase(anchor_widget, hover_delay) {
  kwargs_.push_back({"-text", std::move(text)});
  for (auto& o : kwargs) kwargs_.push_back(std::move(o));
}

void LabelHovertip::showcontents() {
  tk::Options options = {{"-justify", "left"},
                         {"-background", "#121212"},
                         {"-foreground", "white"},
                         {"-relief", "solid"},
                         {"-borderwidth", 1}};
  options.insert(options.end(), kwargs_.begin(), kwargs_.end());
  tk::Label::create(tipwindow(), options).pack();
}

}  // namespace corvelle::app
