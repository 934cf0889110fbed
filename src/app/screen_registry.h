#pragma once
// How the shell builds screens: a factory per screen key, in building order. A screen's key is its class name,
// taken from the class itself by CORVELLE_SCREEN. The program's own lists are in screens/registry.cpp.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tk/widget.h"

namespace corvelle::screens {
class Screen;
}

namespace corvelle::app {

class MainApplication;

using ScreenMaker =
    std::function<std::unique_ptr<screens::Screen>(const tk::Widget& parent, MainApplication& controller)>;

struct ScreenFactory {
  std::string key;
  ScreenMaker make;
};

struct ScreenRegistry {
  std::vector<ScreenFactory> onboarding;  // built once by the shell at start-up, in this order
  std::vector<ScreenFactory> signed_in;   // built by add_frames at every wallet entry, in this order
};

template <class T>
ScreenMaker make_screen() {
  return [](const tk::Widget& parent, MainApplication& controller) -> std::unique_ptr<screens::Screen> {
    return std::make_unique<T>(parent, controller);
  };
}

}  // namespace corvelle::app

// {"Window", make Window}: the key is the class's own name.
#define CORVELLE_SCREEN(Class) \
  ::corvelle::app::ScreenFactory { #Class, ::corvelle::app::make_screen<Class>() }
