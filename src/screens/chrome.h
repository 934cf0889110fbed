#pragma once
// The frame around every signed-in screen: the side bar (panel, log-out button, foot image, separator, top
// image, four menu buttons), the tab pairs at the top of the content panel, the content panel, and log-out.
// The menu button of the screen's own section is inert; the others show their section's screen unless the
// screen gives a command of its own (form screens that reset themselves when left).
#include <array>
#include <functional>
#include <string>

#include "screens/recipes.h"

namespace corvelle::app {
class MainApplication;
}

namespace corvelle::screens {

enum class Section { Dashboard, Send, History, Settings };

// The screen each menu button shows.
const char* section_key(Section section);

// The side bar's artwork files on one screen.
struct SideBarArt {
  std::string log_out;  // log-out button, 67x15 at (80, 633)
  std::string foot;     // foot image centred at (149, 688)
  std::string top;      // top image centred at (top_x, 70)
  std::string dashboard, send, history, settings;  // menu buttons
  double top_x = 148.96484375;
};

// Commands of the menu buttons; an empty one means the default (show the section, inert on the current one).
struct MenuCommands {
  std::function<void()> dashboard, send, history, settings;
};

struct MenuButtons {
  tk::Button dashboard, send, history, settings;
};

struct SideBar {
  tk::Button log_out;
  MenuButtons menu;
};

// The pieces, for screens that draw them in an order of their own.
tk::CanvasRectangle side_bar_panel(Screen& s);
// Log-out button (its command: log_out through the shell), foot image, separator line.
tk::Button side_bar_foot(Screen& s, const SideBarArt& art);
tk::CanvasImage side_bar_top(Screen& s, const SideBarArt& art);
MenuButtons menu_buttons(Screen& s, const SideBarArt& art, Section current, const MenuCommands& commands = {});
// The usual order: panel, log-out button, foot image, separator, top image, the four menu buttons.
SideBar side_bar(Screen& s, const SideBarArt& art, Section current, const MenuCommands& commands = {});

// The content panel (320, 48) to (1060, bottom).
tk::CanvasRectangle content_panel(Screen& s, double bottom);

// Tab pair: tab 1 at (334, 68) 350x37, tab 2 at (696, 68) 350 x second_height. An empty command is inert.
struct Tabs {
  tk::Button first, second;
};
Tabs tab_pair(Screen& s, const std::string& first_file, std::function<void()> first,
              const std::string& second_file, std::function<void()> second, double second_height = 37);

// The signed-in screens log-out destroys, in order (all but the token transfer screen).
inline constexpr std::array<const char*, 9> kLogOutKeys = {
    "MainWindow",    "MainWindowSet",  "MainWindowSet1",  "MainWindowH",  "MainWindowSet2",
    "MainWindowSend", "MainWindowSend2", "MainWindowSend3", "MainWindowSet3"};

// Log-out: destroys those screens, then shows "Window". It runs from a button of one of the screens it
// destroys, so it takes the shell, never the screen.
void log_out(app::MainApplication& shell);

}  // namespace corvelle::screens
