// The Tk layer: values reach Tcl and come back unchanged, C++ callbacks and timers die with their owner, no
// C++ failure reaches Tcl as anything but an error on standard error, the wheel arrives as deltas, and the
// requested font families resolve to a face that matches the artwork.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/harness.h"
#include "tk/background.h"
#include "tk/fonts.h"
#include "tk/photo.h"
#include "tk/toolkit.h"

namespace corvelle::test {
namespace {

using tk::Obj;

// No other client of the display runs Tcl in the program through Tk's send: the interpreter has no send
// command and its name is not on the display's list of applications. Another interpreter (here in the same
// process, named with `tk appname`, which gives it a send command) gets Tk's refusal; once the program's
// interpreter is named again, as only the whole-program tests' build does, the same send goes through.
TEST(TkLayer, TheInterpreterAnswersNoSend) {
  Gui gui;
  EXPECT_EQ(gui.tcl("info", "commands", "send").str(), "");
  tk::Interp other;
  other.call("tk", "appname", "someone-else");
  const auto listed = [&] { return other.call("winfo", "interps").str(); };
  EXPECT_EQ(listed().find("corvelle"), std::string::npos) << listed();
  const auto send = [&] { return other.call("send", "corvelle", "set", "::reached", "yes").str(); };
  try {
    send();
    ADD_FAILURE() << "a send ran in the program's interpreter";
  } catch (const tk::TclError& e) {
    EXPECT_STREQ(e.what(), "no application named \"corvelle\"");
  }
  EXPECT_EQ(gui.tcl("info", "exists", "::reached").str(), "0");

  gui.tcl("tk", "appname", "corvelle");
  EXPECT_EQ(send(), "yes");
  EXPECT_EQ(gui.tcl("set", "::reached").str(), "yes");
}

TEST(TkLayer, HostileTextsSurviveEveryRoundTripUnchanged) {
  Gui gui;
  TempDir tmp;
  const std::string sentinel = (tmp / "ran").string();
  const std::vector<std::string> texts = {
      "[exec touch " + sentinel + "]",
      "$env(HOME) $x ${y}",
      "{",
      "}",
      "\"",
      "\\",
      "a\\nb \\u0041",
      "; exit 1",
      "%x %W %%",
      "",
      "  leading and trailing  ",
      "line one\nline two",
      "ünïçödé € 💰 日本",
      std::string("nul\0inside", 10),
  };
  tk::Owner owner(gui.interp());
  std::vector<Obj> seen;
  Obj echo = owner.command_with_args([&](const std::vector<Obj>& args) {
    seen = args;
    return args.empty() ? Obj() : args[0];
  });
  tk::Entry entry = tk::Entry::create(gui.root());
  entry.pack();
  tk::Canvas canvas = tk::Canvas::create(gui.root());
  tk::CanvasText item = canvas.create_text(10, 10, {{"-text", ""}});
  tk::Label label = tk::Label::create(gui.root());

  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    entry.set(text);
    EXPECT_EQ(entry.get(), text);
    // A secret's read wipes Tcl's copy of the answer, never the entry's own text.
    EXPECT_EQ(entry.get_secret().view(), text);
    EXPECT_EQ(entry.get(), text);
    item.set_text(text);
    EXPECT_EQ(item.text(), text);
    label.configure({{"-text", text}});
    EXPECT_EQ(label.cget("-text").str(), text);
    tk::clipboard_set(gui.interp(), text);
    if (!text.empty()) {  // an empty clipboard reads as "no selection"
      EXPECT_EQ(gui.clipboard(), text);
    }
    EXPECT_EQ(gui.interp().call(echo, text, "second").str(), text);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].str(), text);
    EXPECT_EQ(Obj::list({Obj(text), Obj("x")}).to_list()[0].str(), text);
  }
  // Typing goes through Tk's own text handling too.
  entry.set("");
  gui.type(entry, texts[0]);
  EXPECT_EQ(entry.get(), texts[0]);
  gui.settle();
  EXPECT_FALSE(std::filesystem::exists(sentinel));
}

TEST(TkLayer, CommandsBindingsAndTracesGoWithTheirOwner) {
  Gui gui;
  tk::Button survivor = tk::Button::create(gui.root());
  survivor.pack();
  int enters = 0;
  auto owner = std::make_unique<tk::Owner>(gui.interp());
  Obj cmd = owner->command([] {});
  owner->bind(survivor, "<Enter>", [&](const tk::Event&) { ++enters; });
  tk::Entry entry = tk::Entry::create(gui.root());
  owner->on_text_change(entry, [] {});
  gui.enter(survivor);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(gui.tcl("info", "commands", cmd).str(), cmd.str());

  owner.reset();
  EXPECT_EQ(gui.tcl("info", "commands", cmd).str(), "");
  EXPECT_THROW(gui.interp().call(cmd), tk::TclError);
  // The widget outlived the owner: its binding is gone rather than left calling a deleted command.
  EXPECT_EQ(gui.tcl("bind", survivor.path(), "<Enter>").str(), "");
  testing::internal::CaptureStderr();
  gui.enter(survivor);
  entry.set("still typing");
  gui.settle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(enters, 1);
}

TEST(TkLayer, AddedBindingKeepsTheWidgetsOwnAndLeavesItOnRelease) {
  Gui gui;
  tk::Button b = tk::Button::create(gui.root());
  b.pack();
  int own = 0, added = 0;
  tk::Owner first(gui.interp());
  first.bind(b, "<Enter>", [&](const tk::Event&) { ++own; });
  {
    tk::Owner second(gui.interp());
    second.bind(b, "<Enter>", [&](const tk::Event&) { ++added; }, /*add=*/true);
    gui.enter(b);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(added, 1);
  }
  gui.enter(b);
  EXPECT_EQ(own, 2);
  EXPECT_EQ(added, 1);
}

TEST(TkLayer, TimersFireOnceAndNeverAfterTheirOwnerIsGone) {
  Gui gui;
  int fired = 0, orphan = 0, own = 0;
  tk::Owner keeper(gui.interp());
  tk::Timer kept(keeper);
  kept.start(10, [&] { ++fired; });
  auto owner = std::make_unique<tk::Owner>(gui.interp());
  tk::Timer* t = new tk::Timer(*owner);
  t->start(10, [&] { ++orphan; });
  owner->after(10, [&] { ++own; });
  owner->release();
  EXPECT_FALSE(t->pending());
  gui.run_for(60);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(orphan, 0);
  EXPECT_EQ(own, 0);
  delete t;

  // Restarting replaces the pending run; cancelling stops it.
  int runs = 0;
  kept.start(10, [&] { runs += 1; });
  kept.start(10, [&] { runs += 10; });
  gui.run_for(40);
  EXPECT_EQ(runs, 10);
  kept.start(10, [&] { runs += 100; });
  kept.cancel();
  gui.run_for(40);
  EXPECT_EQ(runs, 10);
}

// The hook tests use instead of waiting on the clock: an owner's waiting timers by length, soonest first, and
// ending those of one length at once.
TEST(TkLayer, ATestCanEndAnOwnersTimersOfOneLength) {
  Gui gui;
  std::vector<std::string> ran;
  auto owner = std::make_unique<tk::Owner>(gui.interp());
  tk::Timer cooldown(*owner), other(*owner);
  cooldown.start(3600000, [&] { ran.push_back("cooldown"); });
  other.start(1800000, [&] { ran.push_back("other"); });
  owner->after(3600000, [&] { ran.push_back("after"); });
  owner->when_idle([&] { ran.push_back("idle"); });
  EXPECT_EQ(owner->waiting_timers(), (std::vector<int>{1800000, 3600000, 3600000})) << "idle calls are no timers";

  EXPECT_EQ(owner->expire_timers(3600000), 2);
  EXPECT_EQ(ran, (std::vector<std::string>{"cooldown", "after"})) << "in the order they were due";
  EXPECT_FALSE(cooldown.pending());
  EXPECT_TRUE(other.pending());
  EXPECT_EQ(owner->expire_timers(3600000), 0) << "each runs once";
  EXPECT_EQ(owner->waiting_timers(), std::vector<int>{1800000});

  // A timer that releases its owner ends the run: nothing of the owner is touched after it.
  cooldown.start(10, [&] {
    ran.push_back("release");
    owner->release();
  });
  other.start(10, [&] { ran.push_back("too late"); });
  EXPECT_EQ(owner->expire_timers(10), 1);
  EXPECT_EQ(ran.back(), "release");
  gui.run_for(40);
  EXPECT_EQ(ran.back(), "release");
}

TEST(TkLayer, AHandlerMayDestroyItsOwnOwner) {
  Gui gui;
  // Log-out destroys the screen whose button runs it; the same for a timer that ends its owner.
  auto owner = std::make_unique<tk::Owner>(gui.interp());
  bool after_release = false;
  Obj cmd = owner->command([&] {
    owner.reset();
    after_release = true;
  });
  gui.interp().call(cmd);
  EXPECT_TRUE(after_release);
  EXPECT_EQ(gui.tcl("info", "commands", cmd).str(), "");

  auto timed = std::make_unique<tk::Owner>(gui.interp());
  timed->after(0, [&] { timed.reset(); });
  EXPECT_TRUE(gui.run_until([&] { return timed == nullptr; }));
}

TEST(TkLayer, FailuresInHandlersGoToStandardErrorNeverADialog) {
  Gui gui;
  tk::Owner owner(gui.interp());
  Obj failing = owner.command([] { throw std::runtime_error("the handler broke"); });
  // Called from C++, the failure comes back as a Tcl error.
  try {
    gui.interp().call(failing);
    FAIL() << "expected a TclError";
  } catch (const tk::TclError& e) {
    EXPECT_STREQ(e.what(), "the handler broke");
  }
  tk::Button button = tk::Button::create(gui.root(), {{"-command", failing}});
  button.pack();
  tk::Timer timer(owner);
  testing::internal::CaptureStderr();
  gui.click(button);  // from the event loop: background error
  gui.tcl("after", 0, Obj::list({"error", "a script failed"}));
  timer.start(0, [] { throw std::runtime_error("the timer broke"); });
  // A job's failure quoting a service that sends escape sequences and line breaks, raised again by its answer.
  tk::in_background<int>(
      owner, []() -> int { throw std::runtime_error("node says\x1b[2J\x1b]0;title\x07\r\nforged line\x7f\xc2\x9b"); },
      [](tk::Outcome<int>& r) { r.value(); });
  ASSERT_TRUE(gui.drain());
  gui.run_for(30);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the handler broke"), std::string::npos) << err;
  EXPECT_NE(err.find("a script failed"), std::string::npos) << err;
  EXPECT_NE(err.find("the timer broke"), std::string::npos) << err;
  EXPECT_NE(err.find("node says?[2J?]0;title???forged line??\n"), std::string::npos) << err;
  // Each failure is one line of printable text, Tcl's multi-line traces included.
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(err.substr(at, end - at));
  EXPECT_EQ(lines.size(), 4u) << err;
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("background error: ")) << line;
    for (const char c : line) EXPECT_FALSE(c >= 0 && (c < 0x20 || c == 0x7f)) << int(c) << " in " << line;
  }
  for (const std::string& child : gui.root().children()) {
    EXPECT_NE(gui.tcl("winfo", "class", child).str(), "Toplevel") << child;
  }
  EXPECT_EQ(gui.tcl("winfo", "exists", ".bgerrorDialog").to_int(), 0);
}

TEST(TkLayer, MouseWheelArrivesAsDeltas) {
  Gui gui;
  tk::Canvas canvas = tk::Canvas::create(gui.root());
  canvas.pack();
  gui.settle();
  tk::Owner owner(gui.interp());
  std::vector<int> deltas;
  owner.bind_mouse_wheel(canvas, [&](int d) { deltas.push_back(d); });
  gui.event(canvas, "<MouseWheel>", {{"-delta", 240}});
  gui.event(canvas, "<MouseWheel>", {{"-delta", -120}});
  gui.event(canvas, "<MouseWheel>", {{"-delta", 60}});
  gui.event(canvas, "<Button-4>");
  gui.event(canvas, "<Button-5>");
  EXPECT_EQ(deltas, (std::vector<int>{240, -120, 60, 120, -120}));
}

TEST(TkLayer, EveryChangeOfAnEntryIsSeen) {
  Gui gui;
  tk::Entry entry = tk::Entry::create(gui.root());
  entry.pack();
  tk::Owner owner(gui.interp());
  std::vector<std::string> texts;
  owner.on_text_change(entry, [&] { texts.push_back(entry.get()); });
  gui.type(entry, "ab");
  tk::clipboard_set(gui.interp(), "pasted");
  gui.event(entry, "<<Paste>>");  // no key release at all
  entry.erase(0, 2);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "ab");
  EXPECT_EQ(texts.back(), "pasted");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "abpasted"), texts.end());
}

TEST(TkLayer, KeyValidationRefusesEditsAndSurvivesItsOwnFailures) {
  Gui gui;
  tk::Entry amount = tk::Entry::create(gui.root());
  amount.pack();
  tk::Owner owner(gui.interp());
  owner.validate_key(amount, [](const std::string& proposed) {
    if (proposed == "13") throw std::runtime_error("unlucky");
    return proposed.find_first_not_of("0123456789") == std::string::npos;
  });
  testing::internal::CaptureStderr();
  gui.type(amount, "12");
  gui.type(amount, "x");
  gui.type(amount, "[1]");
  amount.erase(1, "end");
  gui.type(amount, "3");  // the check fails: the edit is refused and validation stays on
  gui.type(amount, "4");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(amount.get(), "14");
  EXPECT_EQ(amount.cget("-validate").str(), "key");
  EXPECT_NE(err.find("unlucky"), std::string::npos);
}

TEST(TkLayer, EveryLoadMakesANewPhotoAndDroppingOneDeletesIt) {
  Gui gui;
  TestArtwork art(gui);
  auto file = art.add("f", "a.png", 30, 12);
  std::string first_name;
  {
    tk::Photo first = tk::Photo::load(gui.interp(), file);
    tk::Photo second = tk::Photo::load(gui.interp(), file);
    EXPECT_NE(first.name(), second.name());
    EXPECT_EQ(first.width(), 30);
    EXPECT_EQ(first.height(), 12);
    first_name = first.name();
    first = std::move(second);  // the first image is deleted here
    auto names = gui.tcl("image", "names").str();
    EXPECT_EQ(names.find(first_name), std::string::npos);
    first_name = first.name();
  }
  EXPECT_EQ(gui.tcl("image", "names").str().find(first_name), std::string::npos);
  try {
    tk::Photo::load(gui.interp(), art.root() / "missing.png");
    FAIL() << "expected a TclError";
  } catch (const tk::TclError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.png"), std::string::npos);
  }
}

TEST(TkLayer, ThemesImageElementsAndOptionsAreProgramWide) {
  Gui gui;
  TestArtwork art(gui);
  tk::Photo arrow = tk::Photo::load(gui.interp(), art.add("f", "arrow.png", 12, 8));
  tk::theme_use(gui.interp(), "clam");
  EXPECT_EQ(tk::theme_in_use(gui.interp()), "clam");
  tk::theme_use(gui.interp(), "classic");
  EXPECT_EQ(tk::theme_in_use(gui.interp()), "classic");
  tk::element_create_image(gui.interp(), "TCombobox.downarrow", arrow);
  // A second creation of the same element fails; a screen that repeats it has to expect that.
  EXPECT_THROW(tk::element_create_image(gui.interp(), "TCombobox.downarrow", arrow), tk::TclError);

  tk::option_add(gui.interp(), "*TCombobox*Listbox*Background", "#121212");
  tk::Combobox box = tk::Combobox::create(gui.root(), {{"-values", Obj::list({"USDC", "LINK", "[exec x]"})},
                                                        {"-state", "readonly"}});
  box.pack();
  box.current(2);
  EXPECT_EQ(box.get(), "[exec x]");
  EXPECT_EQ(box.current(), 2);
  std::string listbox = gui.tcl("ttk::combobox::PopdownWindow", box.path()).str() + ".f.l";
  EXPECT_EQ(gui.tcl(listbox, "cget", "-background").str(), "#121212");

  // A list canvas with its scrollbar, the way a scrolled list is built.
  tk::Frame outer = tk::Frame::create(gui.root(), {{"-bg", "#121212"}});
  outer.pack();
  tk::Scrollbar bar = tk::Scrollbar::create(outer, {{"-orient", "vertical"}});
  bar.pack({{"-side", "right"}, {"-fill", "y"}});
  tk::Canvas list = tk::Canvas::create(outer, {{"-height", 100}, {"-yscrollcommand", Obj::list({bar.path(), "set"})}});
  list.pack({{"-side", "left"}});
  bar.configure({{"-command", Obj::list({list.path(), "yview"})}});
  for (int i = 0; i < 10; ++i) list.create_rectangle(0, i * 52, 100, i * 52 + 52, {{"-fill", "#171717"}});
  list.configure({{"-scrollregion", Obj::list({0, 0, 100, 520})}});
  gui.settle();
  auto drag = bar.cget("-command").to_list();  // what the scrollbar runs when the user drags it
  drag.push_back("moveto");
  drag.push_back(0.5);
  gui.interp().eval(drag);
  gui.settle();
  EXPECT_DOUBLE_EQ(list.call("yview").to_list()[0].to_double(), 0.5);
  EXPECT_EQ(list.items().size(), 10u);
}

TEST(TkLayer, RequestedFamiliesDrawInInterDisplayAtTheirOwnWeights) {
  Gui gui;
  bool has_sf_pro = false;
  for (const Obj& f : gui.tcl("font", "families").to_list()) {
    if (f.str().rfind("SF Pro", 0) == 0 || f.str().rfind("SFPro", 0) == 0) has_sf_pro = true;
  }
  if (has_sf_pro) GTEST_SKIP() << "SF Pro is installed here; no alias is made";
  tk::Canvas canvas = tk::Canvas::create(gui.root());
  std::vector<double> widths;
  for (const tk::FontAlias& a : tk::requested_font_families()) {
    SCOPED_TRACE(a.family);
    Obj font = tk::font(a.family, 24);
    tk::CanvasText t = canvas.create_text(0, 0, {{"-text", "Welcome back 0123"}, {"-font", font}, {"-anchor", "nw"}});
    EXPECT_EQ(gui.tcl("font", "actual", t.cget("-font"), "-family").str(), "Inter Display");
    auto box = canvas.bbox(t.id());
    ASSERT_EQ(box.size(), 4u);
    widths.push_back(box[2] - box[0]);
  }
  // Regular, Medium and Semibold are three different faces: each heavier one is wider.
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_LT(widths[0], widths[1]);
  EXPECT_LT(widths[1], widths[2]);
}

// Entries, the token selector and tooltips are given no font: they must still draw in the screens' face, not in
// fontconfig's default sans.
TEST(TkLayer, WidgetsWithoutAFontDrawInTheScreensRegularFace) {
  Gui gui;
  const std::string screens_face =
      gui.tcl("font", "actual", tk::font(tk::requested_font_families().front().family, 12), "-family").str();
  tk::Entry entry = tk::Entry::create(gui.root());
  tk::Canvas canvas = tk::Canvas::create(gui.root());
  tk::CanvasText text = canvas.create_text(0, 0, {{"-text", "0x52908400098527886E0F"}});
  EXPECT_EQ(gui.tcl("font", "actual", entry.cget("-font"), "-family").str(), screens_face);
  EXPECT_EQ(gui.tcl("font", "actual", text.cget("-font"), "-family").str(), screens_face);
  EXPECT_EQ(gui.tcl("font", "actual", "TkDefaultFont", "-family").str(), screens_face) << "tooltip labels";
}

}  // namespace
}  // namespace corvelle::test
