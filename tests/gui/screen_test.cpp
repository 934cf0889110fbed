// The screen base and the recipes every screen is built from: artwork lookup and images, the canvas, image
// buttons, form fields and their red frames, placeholder entries, eye and info buttons, the wallet entry, the
// signed-in side bar and log-out, and that nothing of a screen outlives it.
#include <gtest/gtest.h>

#include "app/label_hovertip.h"
#include "gui/harness.h"
#include "screens/chrome.h"
#include "screens/recipes.h"
#include "screens/wallet_opening.h"

namespace corvelle::test {
namespace {

using namespace corvelle::screens;

// A screen with a canvas and no content of its own, so whatever a test finds on it was put there
// by the recipe under test. The canvas is made in the constructor because the recipes draw and
// place on it. The tests own these screens themselves; the shell has no key for them.
class BareScreen : public Screen {
 public:
  BareScreen(const tk::Widget& parent, app::MainApplication& controller, std::string_view folder = "assets/fake")
      : Screen(parent, controller, folder) {
    create_canvas();
  }
};

// A shell with stand-in screens under the real keys, plus one bare screen on top to build recipes on.
struct Stage {
  // Writes the artwork before the bare screen is built, since the recipes look files up in its
  // "fake" folder by name.
  Stage() {
    // Every image_N.png is made with the same size and default colour, so these files hold equal
    // bytes. The photo-sharing test depends on that.
    for (int i = 1; i <= 11; ++i) {
      art.add("fake", "button_" + std::to_string(i) + ".png", 18, 18);
      art.add("fake", "image_" + std::to_string(i) + ".png", 40, 40);
    }
    art.add("fake", "entry_1.png", 294, 54);
    art.add("fake", "red.png", 400, 60, "#D03939");
    screen = std::make_unique<BareScreen>(t.app.container(), t.app);
    // The shell does not manage this screen, so it is gridded by hand into the container. Left out
    // of the grid it would never be mapped, and its widgets would report no real size or position.
    screen->frame().grid({{"-row", 0}, {"-column", 0}, {"-sticky", "nsew"}});
    t.app.show_window();
    gui.settle();
  }
  // The order of these members matters: the artwork and the shell take the Gui, and the registry
  // takes the probe. Destruction runs in reverse, so the screen goes before the shell and the
  // shell before the Gui.
  Gui gui;
  TestArtwork art{gui};
  Probe probe;
  AppUnderTest t{gui, fake_registry(probe)};
  std::unique_ptr<BareScreen> screen;
};

std::string option(const tk::Widget& w, const char* name) { return w.cget(name).str(); }

TEST(ScreenBase, ArtworkResolvesBelowTheProgramsFolderWhateverTheWorkingDirectory) {
  // Without an override, a program with no assets/ beside it (this test) uses the checkout's.
  EXPECT_EQ(screens::output_path(), std::filesystem::path(CORVELLE_SOURCE_DIR));
  // Built only after the check above, because from here on artwork resolves below the test's own
  // root instead of the checkout.
  Stage s;
  // The same folder written with and without a leading "./" must give equal paths, as the
  // comparison below is on the path itself.
  BareScreen signin(s.t.app.container(), s.t.app, "./assets/build1_frame9");
  BareScreen plain(s.t.app.container(), s.t.app, "assets/build1_frame9");
  EXPECT_EQ(signin.relative_to_assets("image_1.png"), plain.relative_to_assets("image_1.png"));
  EXPECT_EQ(plain.relative_to_assets("image_1.png"), s.art.root() / "assets/build1_frame9/image_1.png");
  TempDir elsewhere;
  // Declared after the temporary directory and so destroyed before it. A lookup relative to the
  // working directory would find no assets here, and the load below would throw.
  ScopedCwd cwd(elsewhere.path());
  EXPECT_NO_THROW(s.screen->load_images("image_1.png"));
}

TEST(ScreenBase, EqualFilesShareOnePhotoWhoseSizeAndPixelsComeBeforeTheScreenShows) {
  Stage s;
  Screen& sc = *s.screen;
  s.art.add("fake", "other.png", 40, 40, "#123456");
  tk::CanvasImage item = canvas_image(sc, "image_1.png", 100, 100);
  // The name is copied out as a string so that it can still be searched for after the photo itself
  // is gone.
  const std::string shared = item.image();
  // Loaded again, or under another name with the same bytes, or by another screen: one photo.
  EXPECT_EQ(sc.load_images("image_1.png").name(), shared);
  EXPECT_EQ(sc.load_images("image_2.png").name(), shared);
  BareScreen other(s.t.app.container(), s.t.app);
  EXPECT_EQ(other.load_images("image_3.png").name(), shared);
  // The size is the same and only the colour differs, so sharing has to go by content and not by
  // dimensions.
  EXPECT_NE(sc.load_images("other.png").name(), shared);
  // The map is keyed by file name: image_1.png (loaded twice, one entry), image_2.png and
  // other.png. The first two entries hold one photo, and image_3.png is in the other screen's map.
  EXPECT_EQ(sc.images.size(), 3u);

  // Until its pixels come in a photo is empty, and its item has no size; then both are the file's.
  sc.ensure_pictures();
  EXPECT_EQ(s.gui.tcl("image", "width", shared).to_int(), 40);
  auto box = sc.canvas().bbox(item.id());
  EXPECT_EQ(box[2] - box[0], 40);
  // The item is 40 wide and centred on x = 100, so its left edge is 100 - 20 = 80.
  EXPECT_EQ(box[0], 80) << "centred on its point as before";
  // A screen that has been shown gets every later picture at once.
  EXPECT_EQ(sc.load_images("button_1.png").height(), 18);

  // The photo goes once nothing holds it any more; an item still showing it keeps its size and draws nothing.
  other.images.clear();
  // Both maps have to be emptied: this screen holds the photo as image_1.png and image_2.png, the
  // other one as image_3.png, and a single remaining holder would keep it alive.
  sc.images.clear();
  EXPECT_EQ(s.gui.tcl("image", "names").str().find(shared), std::string::npos);
  box = sc.canvas().bbox(item.id());
  EXPECT_EQ(box[2] - box[0], 40);

  EXPECT_THROW(sc.load_images("nowhere.png"), tk::TclError);
  // The map was emptied above, so this shows that a failed load leaves no entry behind under the
  // missing name.
  EXPECT_TRUE(sc.images.empty());
}

TEST(ScreenBase, TheCanvasCoversTheWindow) {
  Stage s;
  const tk::Canvas& c = s.screen->canvas();
  EXPECT_EQ(option(c, "-bg"), "#0C0C0C");
  EXPECT_EQ(option(c, "-bd"), "0");
  // Tk adds the border and the highlight ring to a canvas's requested size on each side and draws
  // them over its edge. Both must be zero for the drawing to reach the window's edges.
  EXPECT_EQ(option(c, "-highlightthickness"), "0");
  EXPECT_EQ(option(c, "-relief"), "ridge");
  EXPECT_EQ(c.winfo("x").to_int(), 0);
  EXPECT_EQ(c.winfo("y").to_int(), 0);
  EXPECT_EQ(c.width(), 1080);
  EXPECT_EQ(c.height(), 720);
}

TEST(Recipes, ImageButtonsShowOnlyTheirArtwork) {
  Stage s;
  Screen& sc = *s.screen;
  int runs = 0;
  tk::Button live = image_button(sc, "button_1.png", {340, 505, 400, 56}, [&] { ++runs; });
  // The default look assumes a button lying on a #121212 panel. A button directly on the #0C0C0C
  // page has to name that colour, or a rim of the wrong shade shows around its artwork, at rest or
  // under the pointer.
  ButtonLook on_page;
  on_page.beneath = colour::kPage;
  tk::Button inert = image_button(sc, "button_2.png", {341, 644, 69, 32}, {}, on_page);
  tk::Button off = image_button(sc, "button_3.png", {0, 0, 18, 18}, [&] { ++runs; },
                                {.state = std::string("disabled"), .bg = std::string("#242424")});
  // Tk computes the placed geometry when the event loop runs, so the positions and sizes below can
  // be read only after this.
  s.gui.settle();
  EXPECT_EQ(option(live, "-image"), sc.images.at("button_1.png").name());
  EXPECT_EQ(option(live, "-borderwidth"), "0");
  EXPECT_EQ(option(live, "-relief"), "flat");
  EXPECT_EQ(option(live, "-highlightbackground"), "#121212");
  EXPECT_EQ(option(live, "-activebackground"), "#121212");
  EXPECT_EQ(option(inert, "-highlightbackground"), "#0C0C0C");
  EXPECT_EQ(option(inert, "-activebackground"), "#0C0C0C");
  EXPECT_EQ(live.winfo("x").to_int(), 340);
  EXPECT_EQ(live.winfo("y").to_int(), 505);
  EXPECT_EQ(live.width(), 400);
  EXPECT_EQ(live.height(), 56);
  EXPECT_EQ(option(off, "-bg"), "#242424");

  s.gui.click(live);
  s.gui.click(inert);
  s.gui.click(off);
  // Only the live button counts: the inert one has no command, and Tk ignores a click on the
  // disabled one although its command would also add to the count.
  EXPECT_EQ(runs, 1);

  tk::Button to_window7 = show_button(sc, "button_4.png", {100, 100, 18, 18}, "Window7");
  s.gui.click(to_window7);
  EXPECT_EQ(visible(s.gui, s.t.app), "Window7");
}

TEST(Recipes, FormFieldsAndTheirRedFrames) {
  Stage s;
  Screen& sc = *s.screen;
  FormField user = form_field(sc, {"image_6.png", 540, 335}, "entry_1.png", {402, 306.69970703125, 276, 54},
                              {.placeholder = true});
  FormField pass = form_field(sc, {"image_8.png", 540, 435}, "entry_1.png", {353, 407, 294, 54}, {.password = true});
  EXPECT_EQ(user.frame.coords(), (std::vector<double>{540, 335}));
  // The background follows the entry and not the frame: its x is the entry's middle, 353 + 294 / 2
  // = 500, while the frame stays at 540.
  EXPECT_EQ(pass.background.coords(), (std::vector<double>{500, 435}));
  // Colours are compared as the strings given to Tk. A placeholder field starts as "grey", while
  // make_placeholder writes "gray"; Tk draws both alike, but these checks tell them apart.
  EXPECT_EQ(option(user.entry, "-fg"), "grey");
  EXPECT_EQ(option(pass.entry, "-fg"), "white");
  EXPECT_EQ(option(pass.entry, "-show"), "*");
  EXPECT_EQ(option(pass.entry, "-bg"), "#121212");
  EXPECT_EQ(option(pass.entry, "-insertbackground"), "white");
  EXPECT_EQ(option(pass.entry, "-highlightthickness"), "0");
  s.gui.settle();
  EXPECT_EQ(pass.entry.width(), 294);

  // One red picture for every frame of the form; loading it again on the next error gives the same photo.
  show_red_frames(sc, {user.frame, pass.frame}, "red.png");
  std::string red = sc.images.at("red.png").name();
  EXPECT_EQ(user.frame.image(), red);
  EXPECT_EQ(pass.frame.image(), red);
  // A second error in a row must leave the frames on a live picture: were the stored photo
  // replaced by a new one, a frame not updated with it would go blank.
  show_red_frames(sc, {user.frame, pass.frame}, "red.png");
  EXPECT_EQ(user.frame.image(), red);
  EXPECT_EQ(pass.frame.image(), red);
  show_normal_frame(sc, user.frame, "image_6.png");
  show_normal_frame(sc, pass.frame, "image_6.png");
  EXPECT_EQ(pass.frame.image(), sc.images.at("image_6.png").name());

  tk::CanvasText message = message_line(sc, 351, 469);
  EXPECT_EQ(message.text(), "");
  EXPECT_EQ(message.cget("-fill").str(), "#D03939");
  EXPECT_EQ(message.cget("-anchor").str(), "nw");
  // A negative font size in Tk is in pixels, so this is 12 px whatever the display's scaling. The
  // braces are Tcl's quoting of a family name that contains a space.
  EXPECT_EQ(message.cget("-font").str(), "{SFProDisplay Medium} -12");
}

TEST(Recipes, PlaceholderEntriesLookAtTheTextAlone) {
  Stage s;
  Screen& sc = *s.screen;
  tk::Entry e = field_entry(sc, {402, 306, 276, 54}, {.placeholder = true});
  tk::Entry other = field_entry(sc, {402, 406, 276, 54});
  make_placeholder(sc, e, "Username");
  EXPECT_EQ(e.get(), "Username");

  // These events are generated directly, so the bindings run without the keyboard focus moving and
  // each case can start from any text.
  auto focus_in = [&] { s.gui.event(e, "<FocusIn>"); };
  auto focus_out = [&] { s.gui.event(e, "<FocusOut>"); };
  struct Case {
    std::string before;
    std::function<void()> step;
    std::string text, fg;
  };
  // Focus in clears the entry only if its text equals the placeholder, and focus out fills it only
  // if it is empty. A single space is not empty, so it stays.
  const std::vector<Case> cases = {
      {"Username", focus_in, "", "white"},
      {"", focus_out, "Username", "gray"},
      {"alice", focus_out, "alice", "white"},
      {"alice", focus_in, "alice", "white"},
      {"Username", focus_in, "", "white"},  // typed text equal to the placeholder is taken for it
      {" ", focus_out, " ", "white"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    e.set(c.before);
    // Every case starts white, so a gray result can only come from the step itself.
    e.configure({{"-fg", "white"}});
    c.step();
    EXPECT_EQ(e.get(), c.text);
    EXPECT_EQ(option(e, "-fg"), c.fg);
  }
  // Real focus moves run the same bindings.
  e.set("");
  e.focus();
  // A plain focus request takes effect only once the application has the display's focus; -force
  // claims it, so that moving to the other entry really sends this one a focus-out.
  s.gui.tcl("focus", "-force", e.path());
  s.gui.settle();
  other.focus();
  s.gui.settle();
  EXPECT_EQ(e.get(), "Username");
}

TEST(Recipes, TheEyeButtonShowsAndMasksThePassword) {
  Stage s;
  Screen& sc = *s.screen;
  tk::Entry e = field_entry(sc, {353, 407, 294, 54}, {.password = true});
  e.set("hunter2");
  for (bool reload : {true, false}) {
    SCOPED_TRACE(reload);
    EyeIcons icons{.plain = "button_8.png", .masked = "button_2.png", .reload_masked = reload};
    // Declared before it is assigned because the click handler refers to the button it belongs to.
    // The handler runs only on a click, when the assignment is done.
    tk::Button eye;
    eye = eye_button(sc, icons, {675, 426, 18, 18}, [&] { toggle_masking(sc, e, eye, icons); });
    std::string masked_at_start = option(eye, "-image");

    s.gui.click(eye);
    EXPECT_EQ(option(e, "-show"), "");
    EXPECT_EQ(option(eye, "-image"), sc.images.at("button_8.png").name());
    s.gui.click(eye);
    EXPECT_EQ(option(e, "-show"), "*");
    EXPECT_EQ(option(eye, "-image"), sc.images.at("button_2.png").name());
    EXPECT_EQ(option(eye, "-image"), masked_at_start) << "loaded again or not, it is the one shared picture";

    s.gui.click(eye);
    // The entry is in clear at this point, so the first call has to mask it; the second one finds
    // it masked already.
    mask(sc, e, eye, icons);
    EXPECT_EQ(option(e, "-show"), "*");
    std::string now = option(eye, "-image");
    mask(sc, e, eye, icons);
    EXPECT_EQ(option(eye, "-image"), now) << "masking a masked entry changes nothing";
    EXPECT_EQ(e.get(), "hunter2");
    // The handler refers to this round's icons and button, so the widget is removed before they go
    // out of scope. The entry stays, masked, for the next round.
    eye.destroy();
  }
}

TEST(Recipes, InfoButtonsPrintAndCarryATooltip) {
  Stage s;
  Screen& sc = *s.screen;
  tk::Button info = info_button(sc, "button_1.png", {705, 426, 18, 18}, "Type your password");
  // The last argument turns the printing off, so of the two clicks below only the first leaves a
  // line: its file name without the extension.
  tk::Button mute = info_button(sc, "button_3.png", {705, 505, 18, 18}, "Re-enter your password", false);
  testing::internal::CaptureStdout();
  s.gui.click(info);
  s.gui.click(mute);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "button_1 clicked\n");

  // Leaving first makes the enter that follows a fresh one, whatever the click did to the hover
  // state.
  s.gui.leave(info);
  s.gui.enter(info);
  // A tip is recognised as a Toplevel window among the button's children. It opens after a delay,
  // so there is none right after the enter, and the event loop has to run until one appears.
  auto tips = [&] {
    for (const std::string& c : info.children()) {
      if (s.gui.tcl("winfo", "class", c).str() == "Toplevel") return true;
    }
    return false;
  };
  EXPECT_FALSE(tips());
  EXPECT_TRUE(s.gui.run_until(tips));
}

TEST(Recipes, NothingOfADestroyedScreenRunsOrShowsLater) {
  Stage s;
  // A signed-in screen with a pending tooltip and a pending timer, destroyed by log-out.
  int fired = 0;
  auto* victim = static_cast<FakeScreen*>(nullptr);
  ASSERT_TRUE(s.t.app.add_frames());
  // The cast holds because the stage's registry builds FakeScreen objects. The pointer is dead
  // once log_out below has destroyed the screen.
  victim = static_cast<FakeScreen*>(s.t.app.frame("MainWindowH"));
  s.t.app.show_frame("MainWindowH");
  // The screen takes ownership of the tooltip, so the tip's pending timer has to end with the
  // screen.
  victim->adopt(std::make_unique<app::LabelHovertip>(victim->log_out_button, "Log out", 1));
  s.gui.enter(victim->log_out_button);
  victim->after(0, [&] { ++fired; });
  s.gui.tcl("after", 5);  // both timers are due now, before the event loop runs again
  testing::internal::CaptureStderr();
  log_out(s.t.app);
  s.gui.run_for(60);
  EXPECT_EQ(fired, 0);
  // A timer script that outlived its screen would fail inside the event loop and be reported here,
  // even if it never reached the counter.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(s.gui.tcl("wm", "stackorder", ".").to_list().size(), 1u) << "no tip window anywhere";
}

TEST(Recipes, AWalletEntryThatFailsSaysSoOnItsOwnScreen) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    Stage s;
    // The probe is set before the entry starts, since the failure happens when that screen's turn
    // to be built comes, after the sign-in has already run.
    if (fails) s.probe.fail_key = "MainWindowSet2";
    s.t.app.show_frame("Window");
    tk::CanvasText message = message_line(*s.screen, 351, 469);
    std::vector<std::string> calls;
    testing::internal::CaptureStderr();
    bool opened = false;
    // The entry has to be claimed from the shell before open_wallet is called; the wait below ends
    // when the shell reports it over.
    ASSERT_TRUE(s.t.app.begin_entry());
    auto reads = std::make_shared<engine::WalletEntryReads>();
    reads->chain_id.set(1);  // a main-network node
    // The callbacks capture this round's locals and run from later passes of the event loop, so
    // the test must not leave the round until the entry has ended.
    open_wallet(
        *s.screen, reads, [&] { calls.push_back("sign in"); },
        [&] { calls.push_back("sign out"); }, message, [&] { opened = true; });
    // The screens are built one per pass of the event loop.
    EXPECT_TRUE(s.gui.run_until([&] { return !s.t.app.entry_under_way(); }, 120000));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, !fails);
    EXPECT_FALSE(s.t.app.building_frames());
    if (fails) {
      // A failure after signing in is undone by signing out, in that order and once each. On
      // success the second callback is not called.
      EXPECT_EQ(calls, (std::vector<std::string>{"sign in", "sign out"}));
      EXPECT_EQ(message.text(), "Could not open the wallet!");
      EXPECT_EQ(message.cget("-fill").str(), "#D03939");
      EXPECT_EQ(visible(s.gui, s.t.app), "Window");
      EXPECT_EQ(s.t.app.frame("MainWindow"), nullptr);
    } else {
      EXPECT_EQ(calls, (std::vector<std::string>{"sign in"}));
      EXPECT_EQ(message.text(), "");
      EXPECT_EQ(visible(s.gui, s.t.app), "MainWindow");
    }
  }
}

TEST(Chrome, TheSideBarLeadsToEverySectionButItsOwn) {
  Stage s;
  ASSERT_TRUE(s.t.app.add_frames());
  Screen& sc = *s.screen;
  // The signed-in screens were just built above the bare one in the stacking order, so it has to
  // be raised before its buttons can be clicked.
  sc.frame().raise();
  SideBarArt art{.log_out = "button_1.png", .foot = "image_5.png", .top = "image_6.png",
                 .dashboard = "button_2.png", .send = "button_3.png", .history = "button_4.png",
                 .settings = "button_5.png"};
  int own_history = 0;
  MenuCommands commands;
  // A command given here replaces the menu's default for that section. Those left empty show the
  // section's screen, as the clicks below check.
  commands.history = [&] { ++own_history; };
  SideBar bar = side_bar(sc, art, Section::Send, commands);
  Tabs tabs = tab_pair(sc, "button_8.png", [&] { s.t.app.show_frame("MainWindowSend"); }, "button_9.png", {}, 39);
  s.gui.settle();
  EXPECT_EQ(option(bar.menu.send, "-command"), "") << "the current section is inert";
  EXPECT_EQ(option(tabs.second, "-command"), "") << "the current tab is inert";
  EXPECT_EQ(tabs.second.height(), 39);

  const std::vector<std::pair<tk::Button, std::string>> targets = {
      {bar.menu.dashboard, "MainWindow"}, {bar.menu.settings, "MainWindowSet"}, {tabs.first, "MainWindowSend"}};
  for (const auto& [button, key] : targets) {
    SCOPED_TRACE(key);
    // The previous click brought another screen to the front, so the bare screen is raised again
    // for each target.
    sc.frame().raise();
    s.gui.click(button);
    EXPECT_EQ(visible(s.gui, s.t.app), key);
  }
  s.gui.click(bar.menu.history);
  EXPECT_EQ(own_history, 1);

  sc.frame().raise();
  s.gui.click(bar.log_out);
  // Log-out removes the signed-in screens but leaves MainWindowSend1 registered along with the
  // onboarding ones. The expected keys are sorted to match the order in which frames() yields
  // them.
  auto left = kOnboarding;
  left.push_back("MainWindowSend1");
  std::sort(left.begin(), left.end());
  std::vector<std::string> registered;
  for (const auto& [k, scr] : s.t.app.frames()) registered.push_back(k);
  EXPECT_EQ(registered, left);
  EXPECT_EQ(visible(s.gui, s.t.app), "Window");
}

}  // namespace
}  // namespace corvelle::test
