// The history screen: rows drawn from what the block explorer answers (sent and received, Ether and token,
// formats, order, nothing, failures), the striped list's scroll region and mouse wheel, and the refresh button
// with its cooldown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "gui/account_screens.h"
#include "tk/toolkit.h"

namespace corvelle::test {
namespace {

using nlohmann::json;
using screens::MainWindowH;

// Dates are local time: pin the zone so the expected texts hold on any machine.
class UtcZone : public ::testing::Environment {
 public:
  // Runs once before the first test. The 1 makes setenv replace a TZ already set on the machine,
  // and tzset makes the C library take it up; without both, 1700000000 would not read as
  // 14-11-2023, 22:13 everywhere.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
// The initializer runs before main, so the environment is registered by the time the tests start.
// googletest takes ownership of the object and deletes it, so nothing here may.
const auto* const utc = ::testing::AddGlobalTestEnvironment(new UtcZone);

// All lower case, and the rows are expected to show a counterpart in just this spelling, without
// checksum capitals.
const std::string kOwn = "0x9858effd232b4033e47d90003d41ec34ecaeda94";  // the user's address as the explorer writes it
const std::string kPeer = "0x70997970c51812dc3a010c7d01b50e0d17dc79c8";
// Two contracts whose transfers carry the same symbol, USDT; the tests give each its own reply,
// and the screen has to merge them into one list.
const std::string kUsdt = "0xdac17f958d2ee523a2206206994597c13d831ec7";
const std::string kUsdt2 = "0x0d44499364bb5a9710c79c5707025735b44ace51";

// `time` is Unix seconds and `wei` a whole number, both as decimal strings: "250000000000000000"
// is drawn as 0.250000 ETH. `function_name` stays empty for a plain payment and is filled for a
// contract call.
json ether_tx(const std::string& time, const std::string& from, const std::string& to, const std::string& wei,
              const std::string& function_name = "") {
  return {{"blockNumber", "1"}, {"timeStamp", time}, {"hash", "0x01"},   {"from", from},
          {"to", to},           {"value", wei},      {"isError", "0"},   {"input", "0x"},
          {"methodId", "0x"},   {"functionName", function_name}};
}
// `units` counts millionths because tokenDecimal is 6: "120500000" is drawn as 120.50 USDT.
json token_tx(const std::string& time, const std::string& from, const std::string& to, const std::string& units) {
  return {{"blockNumber", "1"}, {"timeStamp", time}, {"hash", "0x02"},       {"from", from},
          {"to", to},           {"value", units},    {"tokenSymbol", "USDT"}, {"tokenDecimal", "6"}};
}
// Wraps the rows in the explorer's success envelope with HTTP status 200. The failure cases build
// their replies by hand, since they need another status or body.
LoopbackReply listing(const std::vector<json>& rows) {
  json reply = {{"status", "1"}, {"message", "OK"}};
  reply["result"] = rows;
  return {200, reply.dump()};
}

// One drawn row, read back from the list canvas.
struct Row {
  // This order differs from the drawing order, where the counterpart comes before the amount;
  // drawn_rows does the mapping.
  std::string amount, counterpart, icon, date;
  bool operator==(const Row&) const = default;
};
// googletest finds this by argument-dependent lookup and uses it to print rows that differ;
// without it a failed comparison would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.amount << " | " << r.counterpart << " | " << r.icon << " | " << r.date << "}";
}

// The rows as drawn, checking on the way that each row's five items sit where and look as they should.
std::vector<Row> drawn_rows(MainWindowH& h) {
  std::vector<Row> rows;
  // Five canvas ids make one row: stripe, icon, counterpart, amount, date. A count that isn't a
  // multiple of five fails here, and the loop's bound then skips the incomplete tail instead of
  // reading past the end.
  EXPECT_EQ(h.elements.size() % 5, 0u);
  const tk::Canvas& c = h.inner_canvas;
  for (size_t i = 0; i + 4 < h.elements.size(); i += 5) {
    // Rows are 52 pixels high, so the second row (i = 5) has its top at 52 and its middle at 78.
    const double top = 52.0 * static_cast<double>(i / 5);
    const double middle = top + 26;
    const tk::CanvasItem stripe(c, h.elements[i]);
    const tk::CanvasImage icon(c, h.elements[i + 1]);
    const tk::CanvasText counterpart(c, h.elements[i + 2]), amount(c, h.elements[i + 3]), date(c, h.elements[i + 4]);
    EXPECT_EQ(stripe.coords(), (std::vector<double>{0, top, 740, top + 52}));
    EXPECT_EQ(stripe.cget("-fill").str(), (i / 5) % 2 == 0 ? "#171717" : "#121212");
    EXPECT_EQ(icon.coords(), (std::vector<double>{40, middle}));
    EXPECT_EQ(counterpart.coords(), (std::vector<double>{400, middle}));
    EXPECT_EQ(amount.coords(), (std::vector<double>{110, middle}));
    EXPECT_EQ(date.coords(), (std::vector<double>{679, middle}));
    EXPECT_EQ(counterpart.cget("-fill").str(), "white");
    EXPECT_EQ(amount.cget("-fill").str(), "white");
    EXPECT_EQ(date.cget("-fill").str(), "grey");
    // Every text fits the list and keeps clear of the icon.
    EXPECT_LE(c.bbox(date.id()).at(2), 740) << date.text();
    // The coordinates checked above fix only each item's anchor point, not how far a long text
    // reaches, so the edges come from bounding boxes, given as left, top, right, bottom.
    EXPECT_GE(c.bbox(amount.id()).at(0), c.bbox(icon.id()).at(2)) << amount.text();
    rows.push_back({amount.text(), counterpart.text(), picture_of(h, icon), date.text()});
  }
  return rows;
}

// Tk returns the region as a list of left, top, right and bottom. An unset region gives an empty
// vector, so check the size before using an index.
std::vector<double> scroll_region(MainWindowH& h) {
  std::vector<double> out;
  for (const tk::Obj& v : h.inner_canvas.cget("-scrollregion").to_list()) out.push_back(v.to_double());
  return out;
}

// The list coordinate at the top of the visible part.
double view_top(MainWindowH& h) { return h.inner_canvas.call("canvasy", 0).to_double(); }

TEST(HistoryScreen, DrawsOneRowPerTransferAsTheExplorerReportsThem) {
  struct Case {
    const char* name;
    // A source left out of the map keeps the test explorer's default reply, which must yield no
    // rows: the case with an empty map expects none.
    std::map<std::string, LoopbackReply> replies;  // "txlist", "tokentx" or a contract
    std::vector<Row> rows;
  };
  // Replies are listed out of order on purpose. In the third case three rows read 22:14, so their
  // order must come from the seconds (70, 60, 50), not the drawn text. Its newest entry, a
  // zero-value call of transfer, is expected to draw no Ether row. Small amounts still get one: 5
  // units show as 0.00 USDT and 1 wei as 0.000000 ETH.
  const std::vector<Case> cases = {
      {"Ether sent and received",
       {{"txlist", listing({ether_tx("1700000000", kOwn, kPeer, "250000000000000000"),
                            ether_tx("1700086400", kPeer, kOwn, "2500000000000000000")})}},
       {{"+ 2.500000 ETH", "From: " + kPeer, "image_9_2.png", "15-11-2023, 22:13"},
        {"- 0.250000 ETH", "To: " + kPeer, "image_9_2.png", "14-11-2023, 22:13"}}},
      {"token sent on one contract, received on the other",
       {{kUsdt, listing({token_tx("1700000100", kOwn, kPeer, "120500000")})},
        {kUsdt2, listing({token_tx("1700000200", kPeer, kOwn, "75000000")})}},
       {{"+ 75.00 USDT", "From: " + kPeer, "image_16.png", "14-11-2023, 22:16"},
        {"- 120.50 USDT", "To: " + kPeer, "image_16.png", "14-11-2023, 22:15"}}},
      {"newest first across Ether and tokens; contract calls and rounding",
       {{"txlist", listing({ether_tx("1700000300", kOwn, kUsdt, "0", "transfer(address _to, uint256 _value)"),
                            ether_tx("1600000000", kPeer, kOwn, "1"),
                            ether_tx("1700000050", kOwn, kPeer, "1234567890123456789012")})},
        {kUsdt2, listing({token_tx("1700000070", kPeer, kOwn, "12345670000")})},
        {kUsdt, listing({token_tx("1700000060", kPeer, kOwn, "5")})}},
       {{"+ 12345.67 USDT", "From: " + kPeer, "image_16.png", "14-11-2023, 22:14"},
        {"+ 0.00 USDT", "From: " + kPeer, "image_16.png", "14-11-2023, 22:14"},
        {"- 1234.567890 ETH", "To: " + kPeer, "image_9_2.png", "14-11-2023, 22:14"},
        {"+ 0.000000 ETH", "From: " + kPeer, "image_9_2.png", "13-09-2020, 12:26"}}},
      {"no transfers at all", {}, {}},
      {"the explorer fails, refuses or answers nonsense",
       {{"txlist", {500, "<html>down</html>", "text/html"}},
        {kUsdt, {200, R"({"status":"0","message":"NOTOK","result":"Invalid API Key"})"}},
        {kUsdt2, {200, "not json"}}},
       {}},
      {"one list fails, the others still show",
       {{"txlist", {200, "", "application/json", {}, LoopbackReply::Action::reset}},
        {kUsdt2, listing({token_tx("1700000200", kPeer, kOwn, "75000000")})}},
       {{"+ 75.00 USDT", "From: " + kPeer, "image_16.png", "14-11-2023, 22:16"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window and sign-in for each case, so no rows or replies carry over from the one
    // before.
    Gui gui;
    SignedIn t(gui);
    // The replies have to be in place before the screen is entered, because its first showing is
    // what reads them.
    for (const auto& [key, reply] : c.replies) {
      if (key.starts_with("0x")) t.explorer.set_contract(key, reply);
      else t.explorer.set(key, reply);
    }
    testing::internal::CaptureStdout();
    t.enter("MainWindowH");
    testing::internal::GetCapturedStdout();
    MainWindowH& h = t.history();
    EXPECT_EQ(drawn_rows(h), c.rows);
    // The scroll region covers the rows and at least the eleven background stripes.
    const double bottom = std::max<double>(572, 52.0 * static_cast<double>(c.rows.size()));
    const auto region = scroll_region(h);
    // Stops the test here if the region is unset or malformed, since the indexing below would
    // otherwise run past the end.
    ASSERT_EQ(region.size(), 4u);
    EXPECT_EQ(region[1], 0);
    EXPECT_EQ(region[3], bottom);
  }
}

TEST(HistoryScreen, IsBuiltWithItsListTitleRefreshButtonAndTheClamTheme) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  EXPECT_EQ(tk::theme_in_use(gui.interp()), "clam");
  EXPECT_EQ(placed(h.button_6), (std::vector<double>{1027, 78, 16, 16}));
  EXPECT_FALSE(h.button_disabled);
  EXPECT_TRUE(enabled(h.button_6));
  const tk::Widget outer(gui.interp(), h.inner_canvas.winfo("parent").str());
  // Sizes are only meaningful once Tk has done its pending layout, so this has to come before the
  // width and height are read.
  gui.settle();
  EXPECT_EQ(placed(outer), (std::vector<double>{320, 104, 0, 0}));
  EXPECT_EQ(h.inner_canvas.winfo("width").to_int(), 740);
  // The visible part is 550 high while the eleven stripes take 11 x 52 = 572, which leaves 22
  // pixels to scroll even with no rows.
  EXPECT_EQ(h.inner_canvas.winfo("height").to_int(), 550);
  // Tk's themed scroll bar would report the class TScrollbar.
  EXPECT_EQ(h.vertical_scrollbar.winfo("class").str(), "Scrollbar") << "the classic scroll bar, not a themed one";
  // Eleven background stripes, alternating from the striped colour, under an empty list.
  const std::string stripes = gui.tcl(h.inner_canvas.path(), "find", "all").str();
  EXPECT_EQ(tk::Obj(stripes).to_list().size(), 11u);
  // Tk lists overlapping items from the bottom of the stack to the top, so the last one is the
  // title lying over whatever is drawn behind it.
  const std::string title =
      gui.tcl(h.canvas().path(), "find", "overlapping", 351, 69, 352, 70).to_list().back().str();
  EXPECT_EQ(gui.tcl(h.canvas().path(), "itemcget", title, "-text").str(), "Transaction History");
}

TEST(HistoryScreen, TheWheelScrollsByTenthsOfTheListWithinItsRegion) {
  Gui gui;
  SignedIn t(gui);
  std::vector<json> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(ether_tx(std::to_string(1700000000 + i), kPeer, kOwn, "1"));
  t.explorer.set("txlist", listing(rows));
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  ASSERT_EQ(h.elements.size(), 150u);
  // 30 rows x 52 pixels; here the rows, not the stripes, set the height of the region.
  ASSERT_EQ(scroll_region(h).at(3), 1560);

  struct Wheel {
    int delta;
    double moved;  // list pixels the view moves down
  };
  // One scroll unit is a tenth of the 550 visible pixels, 55. The number of notches is delta / 120
  // rounded down, then negated: 60 gives 0 and no movement, while -60 gives -1 and so a full unit
  // down.
  for (const Wheel& w : std::vector<Wheel>{{120, -55}, {240, -110}, {-120, 55}, {-240, 110}, {60, 0}, {-60, 55}}) {
    SCOPED_TRACE(w.delta);
    h.inner_canvas.call("yview", "moveto", 0);
    // Starting 5 units (275 pixels) down leaves room for the largest upward move, 110, so the top
    // edge can't cut it short.
    h.inner_canvas.call("yview", "scroll", 5, "units");
    const double before = view_top(h);
    gui.event(h.inner_canvas, "<MouseWheel>", {{"-delta", w.delta}});
    EXPECT_EQ(view_top(h) - before, w.moved);
  }
  // X11's wheel buttons: 4 is a notch up, 5 a notch down.
  h.inner_canvas.call("yview", "moveto", 0);
  gui.event(h.inner_canvas, "<Button-5>");
  EXPECT_EQ(view_top(h), 55);
  gui.event(h.inner_canvas, "<Button-4>");
  EXPECT_EQ(view_top(h), 0);
  // At either end the view stays inside the region.
  gui.event(h.inner_canvas, "<Button-4>");
  EXPECT_EQ(view_top(h), 0);
  h.inner_canvas.call("yview", "moveto", 1);
  EXPECT_EQ(view_top(h), 1560 - 550);
  gui.event(h.inner_canvas, "<MouseWheel>", {{"-delta", -240}});
  EXPECT_EQ(view_top(h), 1560 - 550);
}

TEST(HistoryScreen, AnEmptyListStillScrollsByTheStripesBelowIt) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  EXPECT_TRUE(h.elements.empty());
  gui.event(h.inner_canvas, "<MouseWheel>", {{"-delta", -120}});
  // One notch asks for 55 pixels, but only 572 - 550 = 22 are left below the view.
  EXPECT_EQ(view_top(h), 22);
}

TEST(HistoryScreen, RefreshReadsAnewThenRestsForTheCooldown) {
  Gui gui;
  SignedIn t(gui);
  std::vector<json> many;
  for (int i = 0; i < 20; ++i) many.push_back(ether_tx(std::to_string(1700000000 + i), kPeer, kOwn, "1"));
  t.explorer.set("txlist", listing(many));
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  ASSERT_EQ(h.elements.size(), 100u);
  h.inner_canvas.call("yview", "moveto", 1);
  // 20 rows make 1040 pixels, so the lowest view starts at 490. The test needs a position that the
  // shorter list after the refresh can't hold.
  ASSERT_GT(view_top(h), 400);

  // Raising the screen again reads nothing.
  const size_t requests = t.explorer.request_count();
  t.app.show_frame("MainWindowSet");
  gui.click(history_button(t.change()));
  ASSERT_EQ(t.visible(), "MainWindowH");
  EXPECT_EQ(t.explorer.request_count(), requests);

  t.explorer.set("txlist", listing({ether_tx("1700000000", kOwn, kPeer, "1000000000000000000")}));
  gui.click(h.button_6);
  // The rows are compared only after the work started by the click has run its course.
  gui.drain();
  EXPECT_EQ(drawn_rows(h), (std::vector<Row>{{"- 1.000000 ETH", "To: " + kPeer, "image_9_2.png",
                                               "14-11-2023, 22:13"}}));
  EXPECT_EQ(scroll_region(h).at(3), 572);
  EXPECT_EQ(view_top(h), 22) << "the view is brought back into the smaller region";
  EXPECT_TRUE(h.button_disabled);
  EXPECT_FALSE(enabled(h.button_6));
  EXPECT_EQ(h.inner_canvas.call("find", "all").to_list().size(), 11u + 5u) << "the old rows are gone";

  // Within the cooldown a press does nothing.
  const size_t after_refresh = t.explorer.request_count();
  // Called directly because Tk ignores a click on a disabled button; this checks the guard inside
  // refresh itself.
  h.refresh();
  EXPECT_EQ(t.explorer.request_count(), after_refresh);
  // The expected count of 1 also shows that the ignored call above added no second cooldown timer.
  EXPECT_EQ(expire(gui, h, fast_timings().refresh_cooldown_ms), 1);
  EXPECT_TRUE(enabled(h.button_6));

  // Then it reads again; a failing explorer empties the list down to the stripes.
  t.explorer.set("txlist", {503, "busy", "text/plain"});
  testing::internal::CaptureStdout();
  gui.click(h.button_6);
  gui.drain();
  testing::internal::GetCapturedStdout();
  EXPECT_GT(t.explorer.request_count(), after_refresh);
  EXPECT_TRUE(h.elements.empty());
  EXPECT_EQ(h.inner_canvas.call("find", "all").to_list().size(), 11u);
  // The cooldown applies after a failed read as well, so a broken explorer can't be asked again at
  // once.
  EXPECT_TRUE(h.button_disabled);
}

TEST(HistoryScreen, ARefreshThatCannotReadTheUserEndsWithTheStripesAlone) {
  Gui gui;
  SignedIn t(gui);
  t.explorer.set("txlist", listing({ether_tx("1700000000", kPeer, kOwn, "1")}));
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  ASSERT_EQ(h.elements.size(), 5u);
  // The explorer still answers; what fails is reading the user's own data, which a refresh needs
  // before it can ask for transfers.
  std::filesystem::remove(t.data / "user_data.json");
  testing::internal::CaptureStderr();
  gui.click(h.button_6);
  gui.drain();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(err.empty()) << "the failure is reported, not swallowed";
  // The error text may describe the failure but must not contain the user's password.
  EXPECT_EQ(err.find(plain(kAlice.password)), std::string::npos);
  // The old row is already off the canvas when the read fails, so no outdated transfer stays on
  // view.
  EXPECT_EQ(h.inner_canvas.call("find", "all").to_list().size(), 11u);
  EXPECT_TRUE(h.button_disabled) << "the cooldown was armed before the read";
  // The next refresh deletes the same ids again, harmlessly, and draws what it reads.
  expire(gui, h, fast_timings().refresh_cooldown_ms);
  ASSERT_FALSE(h.button_disabled);
  // Puts the deleted user file back: the name, password and wallet are handed to the engine first,
  // since set_new_user builds from them the user that is then saved.
  t.engine.set_username(kUser);
  t.engine.set_password(kAlice.password);
  t.engine.set_pending_wallet(kAlice.mnemonic, kAlice.private_key, kAlice.address);
  t.engine.save_user_data(t.engine.set_new_user());
  gui.click(h.button_6);
  gui.drain();
  EXPECT_EQ(h.elements.size(), 5u);
}

TEST(HistoryScreen, ACooldownStillRunningAtLogOutEndsQuietly) {
  Gui gui;
  SignedIn t(gui, kAlice, short_timings());
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  // Log out while the cooldown waits. A machine slow enough to let its 50 ms pass within the click gets
  // another go once it is over.
  for (int tries = 0; tries < 50 && !waits(h, short_timings().refresh_cooldown_ms); ++tries) {
    ASSERT_TRUE(gui.run_until([&] { return !h.button_disabled; }));
    gui.click(h.button_6);
  }
  // The loop can also end by running out of tries, and then the log-out below would test nothing.
  ASSERT_TRUE(waits(h, short_timings().refresh_cooldown_ms));
  testing::internal::CaptureStderr();
  gui.click(log_out_button(h));
  // Waits past the moment the cooldown would have ended, so a callback that outlived the log-out
  // would run now and show up in stderr.
  gui.run_for(after_short_timers);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(t.visible(), "Window");
}

TEST(HistoryScreen, TheRefreshButtonSaysWhatItDoes) {
  Gui gui;
  SignedIn t(gui);
  t.enter("MainWindowH");
  MainWindowH& h = t.history();
  gui.enter(h.button_6);
  // The hint may appear only after a delay, so the search is repeated until it succeeds or times
  // out. It looks two levels down: a window that is a child of the button, then the label inside
  // it.
  EXPECT_TRUE(gui.run_until([&] {
    for (const std::string& child : h.button_6.children()) {
      for (const std::string& label : tk::Widget(gui.interp(), child).children()) {
        if (tk::Widget(gui.interp(), label).cget("-text").str() == "Refresh history") return true;
      }
    }
    return false;
  }));
}

constexpr int kShortCooldown = 100;
constexpr int kLongCooldown = 600000;  // ten minutes: never over while a test runs
struct CooldownLengths {
  int dashboard_ms, refresh_ms;
};
// Each pairing catches the mix-up differently: with a short dashboard length a wrong choice ends
// the rest too early, with a long one it never ends within the test.
constexpr CooldownLengths kCooldownsBothWays[] = {{kShortCooldown, kLongCooldown}, {kLongCooldown, kShortCooldown}};

// The history rests for the refresh cooldown (60 s in the program), not the dashboard's (30 s): lengths far
// apart, one way round and the other.
TEST(HistoryScreen, TheRefreshRestsForItsOwnCooldownNotTheDashboards) {
  for (const CooldownLengths& l : kCooldownsBothWays) {
    SCOPED_TRACE("dashboard " + std::to_string(l.dashboard_ms) + " ms, others " + std::to_string(l.refresh_ms));
    Gui gui;
    app::Timings timings = fast_timings();
    timings.dashboard_cooldown_ms = l.dashboard_ms;
    timings.refresh_cooldown_ms = l.refresh_ms;
    SignedIn t(gui, kAlice, timings);
    t.enter("MainWindowH");
    screens::MainWindowH& h = t.history();
    testing::internal::CaptureStdout();
    // The button is disabled as soon as refresh returns, before the queued work is drained, so the
    // rest starts with the press and not with the answer.
    h.refresh();
    ASSERT_TRUE(h.button_disabled);
    gui.drain();
    testing::internal::GetCapturedStdout();
    if (l.refresh_ms == kShortCooldown) {
      // The 60000 ms is only a limit for slow machines; the wait ends as soon as the button is
      // ready, normally after about 100 ms.
      EXPECT_TRUE(gui.run_until([&] { return !h.button_disabled; }, 60000));
    } else {
      // Several times the dashboard's length: a history that took it would be ready again by now.
      gui.run_for(kShortCooldown * 5);
      EXPECT_TRUE(h.button_disabled);
    }
  }
}

}  // namespace
}  // namespace corvelle::test
