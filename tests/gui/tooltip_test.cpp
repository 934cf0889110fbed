// The hover tooltip: when it shows, where, what it looks like, what takes it away, and that it never shows
// once its owner or its anchor is gone.
#include <gtest/gtest.h>

#include "app/label_hovertip.h"
#include "gui/harness.h"

namespace corvelle::test {
namespace {

// The tip windows below an anchor (a tooltip makes its tip window a child of the anchor).
std::vector<std::string> tip_windows(Gui& gui, const tk::Widget& anchor) {
  std::vector<std::string> out;
  if (!anchor.exists()) return out;
  for (const std::string& c : anchor.children()) {
    if (gui.tcl("winfo", "class", c).str() == "Toplevel") out.push_back(c);
  }
  return out;
}

struct Anchor {
  explicit Anchor(Gui& gui) {
    int* n = &clicks;
    button = tk::Button::create(gui.root(), {{"-text", "info"}, {"-command", owner(gui).command([n] { ++*n; })}});
    button.pack({{"-padx", 40}, {"-pady", 30}});
    gui.settle();
  }
  tk::Owner& owner(Gui& gui) {
    if (!owner_) owner_ = std::make_unique<tk::Owner>(gui.interp());
    return *owner_;
  }
  tk::Button button;
  int clicks = 0;

 private:
  std::unique_ptr<tk::Owner> owner_;
};

TEST(Tooltip, ShowsAfterTheDelayJustBelowTheAnchorAsOneLabel) {
  Gui gui;
  Anchor a(gui);
  // The delay is held far longer than the test runs; the test ends it itself.
  const int delay = 10 * 60 * 1000;
  app::LabelHovertip tip(a.button, "Type your password", delay);
  gui.enter(a.button);
  gui.settle();
  EXPECT_TRUE(tip_windows(gui, a.button).empty()) << "not before the delay";
  EXPECT_EQ(tip.waiting_timers(), std::vector<int>{delay});
  ASSERT_EQ(expire(gui, tip, delay), 1);
  ASSERT_TRUE(gui.run_until([&] { return tip.tipwindow() && tip.tipwindow().is_mapped(); }));

  tk::Toplevel w = tip.tipwindow();
  EXPECT_EQ(tip_windows(gui, a.button), std::vector<std::string>{w.path()});
  EXPECT_EQ(gui.tcl("wm", "overrideredirect", w.path()).to_int(), 1);
  EXPECT_EQ(w.root_x(), a.button.root_x() + 20);
  EXPECT_EQ(w.root_y(), a.button.root_y() + a.button.height() + 1);
  auto children = w.children();
  ASSERT_EQ(children.size(), 1u);
  tk::Widget label(gui.interp(), children[0]);
  EXPECT_EQ(gui.tcl("winfo", "class", label.path()).str(), "Label");
  EXPECT_EQ(label.cget("-text").str(), "Type your password");
  EXPECT_EQ(label.cget("-justify").str(), "left");
  EXPECT_EQ(label.cget("-background").str(), "#121212");
  EXPECT_EQ(label.cget("-foreground").str(), "white");
  EXPECT_EQ(label.cget("-relief").str(), "solid");
  EXPECT_EQ(label.cget("-borderwidth").to_int(), 1);
  // The tip window is exactly the label.
  EXPECT_EQ(w.width(), label.width());
  EXPECT_EQ(w.height(), label.height());

  tip.showtip();
  EXPECT_EQ(tip_windows(gui, a.button).size(), 1u) << "never more than one tip window";
}

TEST(Tooltip, LeavingOrPressingTakesItAwayAndTheButtonStillActs) {
  Gui gui;
  struct Case {
    const char* name;
    std::function<void(Gui&, const tk::Button&)> act;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"leave", [](Gui& g, const tk::Button& b) { g.leave(b); }, 0},
      {"press", [](Gui& g, const tk::Button& b) { g.press(b); g.release(b); }, 1},
      {"right button", [](Gui& g, const tk::Button& b) { g.press(b, 3); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Shown tip: removed.
    Anchor a(gui);
    app::LabelHovertip tip(a.button, "tip", 0);
    gui.enter(a.button);
    ASSERT_TRUE(tip.tipwindow());
    c.act(gui, a.button);
    gui.settle();
    EXPECT_FALSE(tip.tipwindow());
    EXPECT_TRUE(tip_windows(gui, a.button).empty());
    EXPECT_EQ(a.clicks, c.clicks);

    // Pending tip: never shows, and after a press it stays away until the pointer leaves and enters again.
    Anchor b(gui);
    app::LabelHovertip pending(b.button, "tip", 20);
    gui.enter(b.button);
    c.act(gui, b.button);
    EXPECT_TRUE(pending.waiting_timers().empty());
    gui.run_for(80);
    EXPECT_TRUE(tip_windows(gui, b.button).empty());
    gui.leave(b.button);
    gui.enter(b.button);
    EXPECT_TRUE(gui.run_until([&] { return !tip_windows(gui, b.button).empty(); }));
    a.button.destroy();
    b.button.destroy();
  }
}

TEST(Tooltip, MultiLineTextOnADisabledAnchor) {
  Gui gui;
  Anchor a(gui);
  a.button.set_state("disabled");
  const std::string text = "Your account username must be\nat least 1 character long";
  app::LabelHovertip tip(a.button, text, 0);
  app::LabelHovertip one_line(a.button, "Your account username must be", 0);
  EXPECT_EQ(app::LabelHovertip(a.button, "x").hover_delay(), 1000);
  // The last tooltip bound on the anchor is the one that answers; show both by hand to compare them.
  tip.showtip();
  one_line.showtip();
  gui.settle();
  ASSERT_TRUE(tip.tipwindow());
  tk::Widget label(gui.interp(), tip.tipwindow().children().at(0));
  EXPECT_EQ(label.cget("-text").str(), text);
  EXPECT_GT(tip.tipwindow().height(), one_line.tipwindow().height() * 3 / 2) << "two lines";
  EXPECT_EQ(tip.tipwindow().width(), one_line.tipwindow().width()) << "the longer line sets the width";
}

TEST(Tooltip, NeverShowsOnceItsOwnerOrItsAnchorIsGone) {
  Gui gui;
  testing::internal::CaptureStderr();
  {
    Anchor a(gui);
    auto tip = std::make_unique<app::LabelHovertip>(a.button, "tip", 20);
    gui.enter(a.button);
    tip.reset();
    gui.run_for(80);
    EXPECT_TRUE(tip_windows(gui, a.button).empty());
    // The anchor keeps working without it.
    gui.enter(a.button);
    gui.leave(a.button);
  }
  {
    Anchor a(gui);
    app::LabelHovertip tip(a.button, "tip", 20);
    gui.enter(a.button);
    a.button.destroy();
    gui.run_for(80);
    EXPECT_FALSE(tip.tipwindow());
  }
  {
    // A tip that shows goes with its anchor.
    Anchor a(gui);
    app::LabelHovertip tip(a.button, "tip", 0);
    gui.enter(a.button);
    std::string path = tip.tipwindow().path();
    a.button.destroy();
    EXPECT_EQ(gui.tcl("winfo", "exists", path).to_int(), 0);
  }
  gui.settle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace corvelle::test
