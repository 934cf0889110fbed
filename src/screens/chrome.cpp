/*
 * Builds the parts shared by the signed-in screens and ends a session. side_bar calls the piece
 * functions in the usual order, while a screen with another order can call them itself. Button
 * commands outlive these calls, so they capture the shell by reference and own their other data;
 * the shell must outlive the buttons. Navigation goes through the shell by frame key, and log_out
 * does too.
 */
#include "screens/chrome.h"

#include <stdexcept>

#include "screens/wallet/wallet_engine.h"

#include "app/main_application.h"

namespace corvelle::screens {

const char* section_key(Section section) {
  switch (section) {
    case Section::Dashboard: return "MainWindow";
    case Section::Send: return "MainWindowSend";
    case Section::History: return "MainWindowH";
    case Section::Settings: return "MainWindowSet";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

tk::CanvasRectangle side_bar_panel(Screen& s) { return filled_rect(s, 0, 0, 300, 720); }

tk::Button side_bar_foot(Screen& s, const SideBarArt& art) {
  app::MainApplication& shell = s.controller();
  tk::Button b = image_button(s, art.log_out, {80, 633, 67, 15}, [&shell] { log_out(shell); });
  canvas_image(s, art.foot, 149, 688);
  filled_rect(s, 53.5, 665.5, 245, 666, colour::kLabel);
  return b;
}

tk::CanvasImage side_bar_top(Screen& s, const SideBarArt& art) { return canvas_image(s, art.top, art.top_x, 70); }

MenuButtons menu_buttons(Screen& s, const SideBarArt& art, Section current, const MenuCommands& commands) {
  app::MainApplication& shell = s.controller();
  auto button = [&](const std::string& file, double x, double y, Section section,
                    const std::function<void()>& own) {
    std::function<void()> command;
    // The current section keeps an empty command even if the screen gave one: with current Send,
    // commands.send is ignored.
    if (section != current) {
      command = own ? own : [&shell, key = std::string(section_key(section))] { shell.show_frame(key); };
    }
    return image_button(s, file, {x, y, 106, 20}, std::move(command));
  };
  MenuButtons m;
  // The rows are 43 px apart: 236, 279, 322, 365.
  m.dashboard = button(art.dashboard, 78, 236, Section::Dashboard, commands.dashboard);
  m.send = button(art.send, 78, 279, Section::Send, commands.send);
  m.history = button(art.history, 79, 322, Section::History, commands.history);
  m.settings = button(art.settings, 78, 365, Section::Settings, commands.settings);
  return m;
}

SideBar side_bar(Screen& s, const SideBarArt& art, Section current, const MenuCommands& commands) {
  SideBar bar;
  // Later canvas items lie over earlier ones, so the panel must come before the images or it would
  // hide them.
  side_bar_panel(s);
  bar.log_out = side_bar_foot(s, art);
  side_bar_top(s, art);
  bar.menu = menu_buttons(s, art, current, commands);
  return bar;
}

tk::CanvasRectangle content_panel(Screen& s, double bottom) { return filled_rect(s, 320, 48, 1060, bottom); }

// The tabs sit evenly in the content panel: 334 + 350 = 684 leaves a gap of 12 before 696, and 696
// + 350 = 1046 leaves 14 at the right, as at the left.
Tabs tab_pair(Screen& s, const std::string& first_file, std::function<void()> first,
              const std::string& second_file, std::function<void()> second, double second_height) {
  Tabs t;
  t.first = image_button(s, first_file, {334, 68, 350, 37}, std::move(first));
  t.second = image_button(s, second_file, {696, 68, 350, second_height}, std::move(second));
  return t;
}

void log_out(app::MainApplication& shell) {
  // Whatever a screen still holds (the token form outlives the log-out), nothing more is signed for this entry.
  try {
    wallet_engine_for(shell)->end_entry();
  } catch (const std::logic_error&) {
    // A shell built without an engine (screen tests) has no entry to end.
  }
  // The button whose command is running may be gone after this loop, so the remaining steps use
  // only the shell.
  for (const char* key : kLogOutKeys) shell.destroy_window(key);
  // A phrase or key copied from the secrets screen is not left for whoever uses the display next.
  shell.secret_clipboard().take_back();
  shell.show_frame("Window");
}

}  // namespace corvelle::screens
